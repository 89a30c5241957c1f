// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Timeline.h"

#include <QHash>
#include <QListView>
#include <QPair>
#include <QWidget>

#include <array>

struct AppContext;
class FxImage;
class FxLabel;
class QImage;
class QPushButton;
class QScrollBar;

namespace config {
struct HelpContext;
class PatientWriter;
} // namespace config
namespace store {
class BoundListModel;
}

namespace sequence {

// The collection list of the Timeline Editor: a picture slot dropped on it
// moves that picture's whole collection.
class CollectionList : public QListView
{
    Q_OBJECT
public:
    using QListView::QListView;

Q_SIGNALS:
    void pictureDropped(const QString &sourceName, int sourceIndex);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace sequence

// The Timeline Editor: which pictures the show presents, in which order.
// Loaded once, hidden; Close hides it, closing the window (program end)
// stores its placement.
class frmTime : public QWidget, private sequence::TimelineView
{
    Q_OBJECT
public:
    explicit frmTime(AppContext &context, QWidget *parent = nullptr);
    ~frmTime() override;

    // The steps of loading the window: placement, current folder, the data
    // sources. A stored folder that is gone falls back to the working folder.
    void load();
    // Help button and what's-this recording; may be null (tests).
    void setHelpContext(config::HelpContext *help) { m_help = help; }

    sequence::Timeline &timeline() { return m_timeline; }
    FxImage *fxPic(int n) const { return m_fxPic[size_t(n)]; }
    FxImage *fxAvail(int n) const { return m_fxAvail[size_t(n)]; }
    QScrollBar *hsbTimeline(int row) const { return m_hsb[size_t(row)]; }
    sequence::CollectionList *dblCollections() const { return m_collections; }
    QPushButton *cmdAdd() const { return m_cmdAdd; }
    QPushButton *cmdRemove() const { return m_cmdRemove; }
    QPushButton *cmdHelp() const { return m_cmdHelp; }
    QPushButton *cmdExit() const { return m_cmdExit; }
    // Slot pictures still being decoded.
    int pendingPictures() const { return int(m_pending.size()); }

    // Activate: the rows come back where the user left them, with what the
    // database holds now.
    void activate();
    void closeEditor(); // cmdExit
    void addAll();
    void removeAll();

Q_SIGNALS:
    // Close hid the window (the registry then brings the dialog back).
    void editorClosed();
    // Activation has refilled both rows (their pictures may still be loading).
    void activated();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void layOut();
    void connectSignals();
    void setUpKeyboard();
    // TimelineView
    void showSlotFile(int row, int slot, const QString &path) override;
    void showSlotBytes(int row, int slot, const QByteArray &bytes) override;
    void clearSlot(int row, int slot) override;
    void copySlot(int row, int from, int to) override;
    int sliderPosition(int row) const override;
    void setSliderMaximum(int row, int maximum) override;
    void setSliderPosition(int row, int position) override;
    void setBusy(bool busy) override;

    FxImage *slot(int row, int n) const;
    QSize slotDeviceSize(int row, int n) const;
    void cancelLoad(int row, int n);
    void track(int row, int n, quint64 request);
    void pictureLoaded(quint64 request, const QImage &image);
    void collectionClicked(const QModelIndex &index);
    void scheduleActivate();
    void showBusy();

    AppContext &m_context;
    config::HelpContext *m_help = nullptr;
    sequence::Timeline m_timeline;
    store::BoundListModel *m_collectionModel = nullptr;

    FxLabel *m_lblMisc[3] = {};
    std::array<FxImage *, 6> m_fxPic{};
    std::array<FxImage *, 3> m_fxAvail{};
    std::array<QScrollBar *, 2> m_hsb{};
    sequence::CollectionList *m_collections = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QPushButton *m_cmdRemove = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QPushButton *m_cmdExit = nullptr;

    config::PatientWriter *m_writer = nullptr;
    std::array<std::array<quint64, 6>, 2> m_request{};
    QHash<quint64, QPair<int, int>> m_pending;
    bool m_activatePending = false;
    bool m_pointerBusy = false;
};
