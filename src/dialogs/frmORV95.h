// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ConfigWindows.h"
#include "store/BoundListModel.h"
#include "store/DataSource.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

struct AppContext;
struct SaverSettings;
class AboutTab;
class DisplayTab;
class EffectsTab;
class FolderPanel;
class GeneralTab;
class MusicTab;
class QMenu;
class QPushButton;
class QTabWidget;
class frmSystem;

// The delay bounds: the text the box shows afterwards and the Delay it
// gives. Below 30 (and text that is not a number) gives "30", above 300
// gives "300"; a number in between keeps its text.
struct BoundedDelay
{
    QString text;
    qint16 delay;
};
BoundedDelay boundDelay(const QString &text);

// The settings dialog: the settings record on five tabs, Apply, Test, the
// editors, the system information and the local web page.
class frmORV95 : public QWidget
{
    Q_OBJECT
public:
    frmORV95(AppContext &context, config::HelpContext &help, const config::ConfigFactories &factories,
             QWidget *parent = nullptr);
    ~frmORV95() override;

    // The tab topics by tab index; the window's own topic.
    static constexpr int kTabTopics[5] = {2003, 2005, 2006, 2007, 2008};
    static constexpr int kWindowTopic = 2002;

    void Reset();
    void Apply();
    void Test();
    void Exit();
    void Activate();
    // txtDelay lost the focus: bounds and Delay at once.
    void DelayBounds();
    // The "What's This ?" entry of the popup menu and F1.
    void WhatsThis();
    void HelpKey();
    void HelpButton();
    void OpenWebPage();
    void ShowSystem(int mode);
    void OpenEditor(config::WindowId editor);

    // Controls from the record (Reset's step 2) and back (Apply's steps 1-12).
    void setControls(const SaverSettings &s);
    void readControls(SaverSettings &s);

    // Refreshes the two data sources and re-reads the lists.
    void refreshSources();
    // Configuration start: adds "Private Collection" 65000 when Collections
    // is empty, then chooses the last collection and the playlist of the
    // settings.
    void prepareLists();

    // Opens a local file with the desktop's handler (QDesktopServices);
    // tests put a stand-in here.
    std::function<bool(const QUrl &)> openDocument;

    store::DataSource dbCOLLECTIONS;
    store::DataSource dbPLAYLIST;
    store::BoundListModel *collections = nullptr;
    store::BoundListModel *playlists = nullptr;
    QPointer<frmSystem> systemWindow;
    // Folder collections beside the collection list.
    FolderPanel *folderPanel = nullptr;

Q_SIGNALS:
    // The dialog has unloaded every window: the program ends.
    void unloaded();
    // A test show has ended and the dialog is back.
    void testEnded();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void layOut();
    void bindLists();
    void connectSignals();
    void build();
    void wireHelp();
    void setPlayOrderEnabling();
    void syncViews();

    AppContext &m_ctx;
    config::HelpContext &m_help;
    const config::ConfigFactories &m_factories;
    bool m_unloaded = false;
    bool m_syncing = false; // the lists are being set by code, not chosen

    QTabWidget *tabORV95 = nullptr;
    GeneralTab *general = nullptr;
    DisplayTab *display = nullptr;
    EffectsTab *effects = nullptr;
    MusicTab *music = nullptr;
    AboutTab *about = nullptr;
    QPushButton *cmdTest = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdReset = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdExit = nullptr;
    QMenu *MNU_MAIN = nullptr;
};
