// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ActivationRefresh.h"
#include "ThumbStrip.h"

#include "store/DataSource.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

class FxImage;
class QPushButton;
class QScrollBar;
class frmEdit;
struct AppContext;
namespace config {
struct HelpContext;
class PatientWriter;
} // namespace config

// The Background Browser: the stored backgrounds six at a time, scrolled by
// a slider. A click (or a drag onto another thumbnail) tries a background
// behind the Collection Editor's picture; Apply stores it in that picture,
// Reset gives the preview back the picture's own background; Add and
// Replace store pictures from files.
class frmBack : public QWidget
{
    Q_OBJECT
public:
    frmBack(AppContext &context, config::HelpContext &help, frmEdit *editor, QWidget *parent = nullptr);
    ~frmBack() override;

    store::DataSource dbBACKGROUNDS;

    static constexpr int WindowTopic = 1040;

    const library::ThumbStrip &strip() const { return m_strip; }
    // Step list of activation: recount, slider, refill.
    void activate();
    // A thumbnail dropped on thumbnail i (a click drops it on itself).
    void thumbDropped(int i);
    void Apply();
    void Reset();
    // Add and Replace from a file; the chooser is used when `path` is empty.
    // Both decode first and store only a real picture.
    void AddBackground(const QString &path = {});
    void ReplaceBackground(const QString &path = {});
    // Number of thumbnail pictures still being decoded.
    int pendingThumbnails() const;

Q_SIGNALS:
    // Every shown thumbnail has its picture.
    void thumbnailsReady();
    // An Add or Replace has finished (stored or refused).
    void fileStored(bool stored);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Unload (the settings dialog closes every window): the placement is kept.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void closeBrowser();
    void buildControls();
    void layOut();
    void connectSignals();
    void installHelp();
    void sliderMoved(int value);
    void fetch(const QList<int> &thumbs);
    void thumbLoaded(quint64 id, const QImage &image);
    void showSelection();
    QString choosePath();
    void storeFile(const QString &path, bool replace);
    void storeDecoded(const QImage &image);
    void showInPreview(const QByteArray &bytes);
    void showBusy();
    void fileDone(bool stored);
    QSize largestScreen() const;

    AppContext &m_ctx;
    config::HelpContext &m_help;
    QPointer<frmEdit> m_editor;
    library::ThumbStrip m_strip;
    config::PatientWriter *m_writer = nullptr;
    std::array<quint64, library::ThumbStrip::Count> m_requests{};
    quint64 m_resetRequest = 0;
    quint64 m_fileRequest = 0;
    bool m_fileReplace = false;
    qint64 m_fileTarget = 0;
    int m_lastSliderValue = 0;
    bool m_activating = false;
    bool m_pointerBusy = false;
    bool m_placed = false;
    library::ActivationRefresh m_refresh{[this] { activate(); }};

    std::array<FxImage *, library::ThumbStrip::Count> fxBack{};
    QScrollBar *hsbBack = nullptr;
    QPushButton *cmdAddBack = nullptr;
    QPushButton *cmdReplaceBack = nullptr;
    QPushButton *cmdReset = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdExit = nullptr;
};
