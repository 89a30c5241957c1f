// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmORV95.h"

#include "FolderPanel.h"
#include "SettingsTabs.h"
#include "SystemInfo.h"
#include "frmSystem.h"

#include "app/AppContext.h"
#include "app/EditorKeys.h"
#include "app/Resources.h"
#include "app/SaverSettings.h"
#include "app/Startup.h"
#include "app/WindowPlacement.h"
#include "folders/Indexing.h"
#include "platform/Prompter.h"
#include "store/Schema.h"
#include "kit/WindowLook.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using config::HelpWindow;
using config::WindowId;

namespace {

// The window's object name, and the section under which its placement and folder are saved and
// restored.
const QString kSection = QStringLiteral("frmORV95");

} // namespace

// Parses the trimmed text as a number. Text that is not a number, or is infinite, NaN or below 30,
// becomes "30"; above 300 becomes "300". Otherwise the typed text is kept untouched and nearbyint
// rounds the delay, so "45.5" keeps its text and stores 46 under the default round-to-even mode.
BoundedDelay boundDelay(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 30)
        return {QStringLiteral("30"), 30};
    if (v > 300)
        return {QStringLiteral("300"), 300};
    return {text, qint16(std::nearbyint(v))};
}

// The flags give a title bar with a system menu and minimise and close buttons, but no maximise
// button.
frmORV95::frmORV95(AppContext &context, config::HelpContext &help, const config::ConfigFactories &factories,
                   QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_ctx(context)
    , m_help(help)
    , m_factories(factories)
{
    // OpenWebPage opens the page only through this member; a false return from it is taken to mean
    // there is no browser.
    openDocument = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // build must run first, because wireHelp and the folder panel below use the tabs, buttons and
    // list models it creates.
    build();
    wireHelp();

    // Load: placement, then the two data sources on the database.
    LoadPlacement(this, kSection, m_ctx.workingPath);
    // Both sources share the context's database: one reads the Collections table, the other the
    // Playlists table.
    dbCOLLECTIONS.setDatabaseName(m_ctx.databaseName);
    dbCOLLECTIONS.setRecordSource(QStringLiteral("Collections"));
    dbPLAYLIST.setDatabaseName(m_ctx.databaseName);
    dbPLAYLIST.setRecordSource(QStringLiteral("Playlists"));

    // The panel works on the General tab and the collections model. When it changes collections,
    // both sources are read again, and a collection it names is made current and shown.
    folderPanel = new FolderPanel(m_ctx, *general, *collections, this, folders::Indexing::shared());
    connect(folderPanel, &FolderPanel::collectionsChanged, this, [this](const QString &choose) {
        refreshSources();
        if (!choose.isEmpty()) {
            collections->setBoundValue(choose);
            syncViews();
        }
    });
    // A folder collection added while no show ran, or put straight into
    // the table, is read now.
    folderPanel->readAll();
    // The dialog is registered as the main window only when there is a window manager; menus,
    // editors and Test use that manager when it exists.
    if (m_help.windows)
        m_help.windows->registerWindow(WindowId::Main, this);
}

frmORV95::~frmORV95() = default;

void frmORV95::build()
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("  Orvane 2.0"));
    setWindowIcon(resources::icon(QStringLiteral("orvico")));
    look::applyWindowLook(this, look::EditorFont | look::GreyButtons);

    // The order matters: layOut places the controls that buildControls made, bindLists sets models
    // on the General and Music views, and connectSignals connects those views.
    buildControls();
    layOut();
    bindLists();
    connectSignals();
    // The size is fixed at the layout's size hint, at least 560 pixels wide, so the dialog cannot
    // be resized.
    setFixedSize(sizeHint().expandedTo(QSize(560, 0)));
}

void frmORV95::buildControls()
{
    tabORV95 = new QTabWidget(this);
    tabORV95->setObjectName(QStringLiteral("tabORV95"));
    general = new GeneralTab;
    display = new DisplayTab;
    effects = new EffectsTab;
    music = new MusicTab;
    about = new AboutTab;
    // The ampersands give Alt mnemonics; tab indices 0 to 4 are the ones HelpButton uses to look
    // up kTabTopics.
    tabORV95->addTab(general, QStringLiteral("&General"));
    tabORV95->addTab(display, QStringLiteral("&Display"));
    tabORV95->addTab(effects, QStringLiteral("&Effects"));
    tabORV95->addTab(music, QStringLiteral("&Music"));
    tabORV95->addTab(about, QStringLiteral("A&bout"));

    // Each command button is a child of the dialog and carries an object name.
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cmdTest = button(QStringLiteral("&Test"), "cmdTest");
    cmdHelp = button(QStringLiteral("&Help"), "cmdHelp");
    cmdReset = button(QStringLiteral("&Reset"), "cmdReset");
    cmdApply = button(QStringLiteral("&Apply"), "cmdApply");
    cmdExit = button(QStringLiteral("E&xit"), "cmdExit");
}

void frmORV95::layOut()
{
    auto *buttons = new QHBoxLayout;
    // The five commands sit in one row under the tabs, and the tabs take all the extra height.
    for (QPushButton *b : {cmdTest, cmdHelp, cmdReset, cmdApply, cmdExit})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabORV95, 1);
    layout->addLayout(buttons);
}

void frmORV95::bindLists()
{
    // The two bound lists.
    collections = new store::BoundListModel(&dbCOLLECTIONS, this);
    playlists = new store::BoundListModel(&dbPLAYLIST, this);
    // setModel creates the selection model, so the connection below must come after it. A user's
    // choice goes into the model's current row, and an invalid index becomes -1; while m_syncing
    // is set, view changes made by syncViews or refreshSources are not written back.
    general->dblCollections->setModel(collections);
    music->dbcPlaylist->setModel(playlists);
    connect(general->dblCollections->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!m_syncing)
                    collections->setCurrentRow(current.isValid() ? current.row() : -1);
            });
    // Works the same way for the playlist combo box, where -1 from a cleared combo also reaches
    // setCurrentRow.
    connect(music->dbcPlaylist, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!m_syncing)
            playlists->setCurrentRow(row);
    });
}

void frmORV95::connectSignals()
{
    // Commands.
    connect(cmdTest, &QPushButton::clicked, this, &frmORV95::Test);
    connect(cmdHelp, &QPushButton::clicked, this, &frmORV95::HelpButton);
    connect(cmdReset, &QPushButton::clicked, this, &frmORV95::Reset);
    connect(cmdApply, &QPushButton::clicked, this, &frmORV95::Apply);
    connect(cmdExit, &QPushButton::clicked, this, &frmORV95::Exit);
    // Three routes open the Edit editor: the button on General, the button on Effects, and a
    // double click on a collection.
    connect(general->cmdEditCollection, &QPushButton::clicked, this, [this] { OpenEditor(WindowId::Edit); });
    connect(effects->cmdEditEffects, &QPushButton::clicked, this, [this] { OpenEditor(WindowId::Edit); });
    connect(general->dblCollections, &QListView::doubleClicked, this, [this] { OpenEditor(WindowId::Edit); });
    connect(display->cmdEditSequence, &QPushButton::clicked, this, [this] { OpenEditor(WindowId::Time); });
    connect(music->cmdEditPlaylist, &QPushButton::clicked, this, [this] { OpenEditor(WindowId::Play); });
    // The system button opens the information window in mode 0, and the theme pack button opens it
    // in mode 1.
    connect(about->cmdSystem, &QPushButton::clicked, this, [this] { ShowSystem(0); });
    connect(about->cmdThemePack, &QPushButton::clicked, this, [this] { ShowSystem(1); });
    connect(about->cmdWeb, &QPushButton::clicked, this, &frmORV95::OpenWebPage);
    // clicked comes only from user action, so setControls calls setPlayOrderEnabling itself after
    // setting these buttons.
    connect(music->optPlayOrder[0], &QRadioButton::clicked, this, &frmORV95::setPlayOrderEnabling);
    connect(music->optPlayOrder[1], &QRadioButton::clicked, this, &frmORV95::setPlayOrderEnabling);
    // Lets eventFilter bound the delay when the box loses focus.
    display->txtDelay->installEventFilter(this);
}

void frmORV95::wireHelp()
{
    using config::MenuEntry;
    // The popup holds the windows entry, command entries for Reset, Apply, Test and Exit, and
    // help; its last argument handles "What's This ?".
    MNU_MAIN = config::buildPopupMenu(config::MenuKind::Main, this, m_help, WindowId::Main, kWindowTopic,
                                      {MenuEntry::windowsSlot(), MenuEntry::separator(),
                                       MenuEntry::command(
                                           QStringLiteral("Reset"), [this] { Reset(); }, QStringLiteral("mnuReset")),
                                       MenuEntry::command(
                                           QStringLiteral("Apply"), [this] { Apply(); }, QStringLiteral("mnuApply")),
                                       MenuEntry::command(
                                           QStringLiteral("Test"), [this] { Test(); }, QStringLiteral("mnuTest")),
                                       MenuEntry::helpSlot(),
                                       MenuEntry::command(
                                           QStringLiteral("Exit"), [this] { Exit(); }, QStringLiteral("mnuExit"))},
                                      [this] { WhatsThis(); });

    // Each control's own topic (F1, and "What's This ?" without a right click).
    QHash<QWidget *, qint32> own{{general->chkOptions[0], 1001},
                                 {general->chkOptions[1], 1002},
                                 {general->cmdEditCollection, 1003},
                                 {general->dblCollections, 1004},
                                 {display->chkDisplay[0], 1006},
                                 {display->chkDisplay[1], 1007},
                                 {display->chkDisplay[2], 1008},
                                 {display->chkDisplay[3], 1009},
                                 {display->optSequence[0], 1010},
                                 {display->optSequence[1], 1010},
                                 {display->optSequence[2], 1010},
                                 {display->cmdEditSequence, 1010},
                                 {display->txtDelay, 1011},
                                 {effects->optBackEffect[0], 1012},
                                 {effects->optBackEffect[1], 1013},
                                 {effects->optImageEffect[2], 1014},
                                 {effects->optImageEffect[1], 1015},
                                 {effects->cmdEditEffects, 1015},
                                 {effects->optImageEffect[0], 1016},
                                 {effects->hsbSpeed, 1017},
                                 {music->cmdEditPlaylist, 1019},
                                 {music->optPlayOrder[0], 1020},
                                 {music->optPlayOrder[1], 1020},
                                 {music->chkLoop, 1021},
                                 {about->cmdSystem, 1022},
                                 {about->cmdThemePack, 1023},
                                 {about->cmdWeb, 1025},
                                 {effects->chkFLASHING, 5005},
                                 {general->SSFrame1, 1001},
                                 {display->SSFrame2, 1006},
                                 {display->SSFrame3, 1010},
                                 {effects->SSFrame4, 1012},
                                 {effects->SSFrame5, 1015},
                                 {music->SSFrame6, 1018},
                                 {music->SSFrame7, 1020},
                                 {effects->SSPanel1, 1017},
                                 {general->cmdAddFolder, 1004},
                                 {general->cmdRemoveFolder, 1004},
                                 {general->chkSubfolders, 1004},
                                 {general->cmdCancelReading, 1004}};
    // The corner buttons 1 to 4 share topic 2004, and the five command buttons share topic 2009.
    for (int i = 1; i <= 4; ++i)
        own.insert(general->btnCorner[i], 2004);
    for (QPushButton *b : {cmdTest, cmdHelp, cmdReset, cmdApply, cmdExit})
        own.insert(b, 2009);
    // Each control in the map gets its topic. The window gets kWindowTopic, and the tab widget
    // gets its current tab's topic, which is updated on every tab change.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        config::setHelpTopic(it.key(), it.value());
    config::setHelpTopic(this, kWindowTopic);
    config::setHelpTopic(tabORV95, kTabTopics[0]);
    connect(tabORV95, &QTabWidget::currentChanged, this, [this](int index) {
        // Skips -1, when no tab is current, and any index past the first five tabs.
        if (index >= 0 && index < 5)
            config::setHelpTopic(tabORV95, kTabTopics[index]);
    });

    // What a right click records: the controls' topics and the places
    // that give another control's topic.
    QHash<QWidget *, qint32> rightClick = own;
    rightClick.insert(tabORV95, config::kTopicOfControl);
    rightClick.insert(general->lblCorner, 2004);
    rightClick.insert(display->lblWait, 1011);
    rightClick.insert(display->lblSeconds, 1011);
    rightClick.insert(effects->FXLabel1, 1017);
    rightClick.insert(effects->FXLabel2, 1017);
    for (QLabel *l : about->lblMisc)
        rightClick.insert(l, 2008);
    config::installRightClick(this, MNU_MAIN, m_help, -1, rightClick);
    config::installEnterPresses(this);
    // F1 goes to HelpKey.
    config::installF1(this, [this] { HelpKey(); });
}

// ---- Reset and Apply ------------------------------------------------------

void frmORV95::setControls(const SaverSettings &s)
{
    general->chkOptions[0]->setChecked(s.Effects);
    general->chkOptions[1]->setChecked(s.Music);
    // btnCorner(1) goes down first; a value without a button leaves it so.
    general->btnCorner[1]->setChecked(true);
    // An exclusive button group will not uncheck its checked button, so exclusivity is switched
    // off to clear button 1 when the value is 0 or below, leaving no corner chosen.
    if (s.CornerDisable <= 0) {
        general->cornerGroup->setExclusive(false);
        general->btnCorner[1]->setChecked(false);
        general->cornerGroup->setExclusive(true);
    } else if (s.CornerDisable <= 4) {
        general->btnCorner[s.CornerDisable]->setChecked(true);
    }
    display->chkDisplay[0]->setChecked(s.Backgrounds);
    display->chkDisplay[1]->setChecked(s.Marquee);
    display->chkDisplay[2]->setChecked(s.Frames);
    display->chkDisplay[3]->setChecked(s.ScreenFrame);
    effects->chkFLASHING->setChecked(s.Flashing);
    // A stored value out of range leaves its control as it was.
    if (s.DisplaySequence >= 0 && s.DisplaySequence <= 2)
        display->optSequence[s.DisplaySequence]->setChecked(true);
    display->txtDelay->setText(QString::number(s.Delay));
    if (s.BackEffect >= 0 && s.BackEffect < effects->cbBackEffect->count())
        effects->cbBackEffect->setCurrentIndex(s.BackEffect);
    if (s.BackSequence >= 0 && s.BackSequence <= 1)
        effects->optBackEffect[s.BackSequence]->setChecked(true);
    if (s.EffectFactor >= effects->hsbSpeed->minimum() && s.EffectFactor <= effects->hsbSpeed->maximum())
        effects->hsbSpeed->setValue(s.EffectFactor);
    if (s.EffectSequence >= 0 && s.EffectSequence <= 2)
        effects->optImageEffect[s.EffectSequence]->setChecked(true);
    // Picks the playlist by its stored number; syncViews then moves the combo box to it.
    playlists->setBoundValue(QString::number(s.Playlist));
    syncViews();
    if (s.PlayOrder >= 0 && s.PlayOrder <= 1) {
        music->optPlayOrder[s.PlayOrder]->setChecked(true);
        // setChecked does not emit clicked, so the loop box's enabling is updated here.
        setPlayOrderEnabling();
    }
    music->chkLoop->setChecked(s.PlayOnce);
}

void frmORV95::readControls(SaverSettings &s)
{
    s.Effects = general->chkOptions[0]->isChecked();
    s.Music = general->chkOptions[1]->isChecked();
    // The lowest checked corner button gives 1 to 4; if none is checked, the value is 0.
    s.CornerDisable = 0;
    for (int i = 1; i <= 4; ++i) {
        if (general->btnCorner[i]->isChecked()) {
            s.CornerDisable = qint16(i);
            break;
        }
    }
    s.Backgrounds = display->chkDisplay[0]->isChecked();
    s.Marquee = display->chkDisplay[1]->isChecked();
    s.Frames = display->chkDisplay[2]->isChecked();
    s.ScreenFrame = display->chkDisplay[3]->isChecked();
    s.Flashing = effects->chkFLASHING->isChecked();
    // When neither of the first two options is checked, the third is assumed; EffectSequence uses
    // the same fallback.
    s.DisplaySequence = display->optSequence[0]->isChecked() ? 0 : display->optSequence[1]->isChecked() ? 1 : 2;
    // The bounds run here too: a number typed and applied without leaving
    // the box (menu, keyboard) must not store 10 or overflow the field.
    const BoundedDelay d = boundDelay(display->txtDelay->text());
    // The box is rewritten only when bounding changed its text, so it shows what is stored.
    if (d.text != display->txtDelay->text())
        display->txtDelay->setText(d.text);
    s.Delay = d.delay;
    s.BackEffect = effects->cbBackEffect->currentIndex();
    s.BackSequence = effects->optBackEffect[0]->isChecked() ? 0 : 1;
    s.EffectFactor = qint16(effects->hsbSpeed->value());
    s.EffectSequence = effects->optImageEffect[0]->isChecked() ? 0 : effects->optImageEffect[1]->isChecked() ? 1 : 2;
    bool ok = false;
    const qint32 playlist = playlists->boundValue().toInt(&ok);
    // If the bound value is not a number, the stored playlist stays as it was.
    if (ok)
        s.Playlist = playlist;
    s.PlayOrder = music->optPlayOrder[0]->isChecked() ? 0 : 1;
    s.PlayOnce = music->chkLoop->isChecked();
}

void frmORV95::Reset()
{
    // Drops the controls' state: the settings are read back from storage and shown again.
    LoadSettings(m_ctx.settings);
    setControls(m_ctx.settings);
}

void frmORV95::Apply()
{
    // The controls go into the shared settings before they are saved, so what is saved is what the
    // dialog shows.
    readControls(m_ctx.settings);
    SaveSettings(m_ctx.settings);
}

void frmORV95::DelayBounds()
{
    const BoundedDelay d = boundDelay(display->txtDelay->text());
    if (d.text != display->txtDelay->text())
        display->txtDelay->setText(d.text);
    // Only the in-memory setting changes here; nothing is saved until Apply.
    m_ctx.settings.Delay = d.delay;
}

void frmORV95::setPlayOrderEnabling()
{
    // The loop box is enabled only when the second play order is chosen.
    music->chkLoop->setEnabled(music->optPlayOrder[1]->isChecked());
}

// ---- lists ------------------------------------------------------------

void frmORV95::syncViews()
{
    // m_syncing stops the views' signals from writing back into the models while the views follow
    // them. A collection row of -1 clears the list's current index; a playlist row of -1 leaves
    // the combo box with no item.
    m_syncing = true;
    const int c = collections->currentRow();
    if (c >= 0)
        general->dblCollections->setCurrentIndex(collections->index(c));
    else
        general->dblCollections->selectionModel()->clearCurrentIndex();
    music->dbcPlaylist->setCurrentIndex(playlists->currentRow());
    m_syncing = false;
}

void frmORV95::refreshSources()
{
    // The models are reloaded under m_syncing so the view resets do not move their current rows;
    // syncViews then shows those rows.
    m_syncing = true;
    dbCOLLECTIONS.refresh();
    dbPLAYLIST.refresh();
    collections->reload();
    playlists->reload();
    m_syncing = false;
    syncViews();
    // Skipped while there is no folder panel.
    if (folderPanel)
        folderPanel->reload();
}

void frmORV95::prepareLists()
{
    store::RecordSet &rs = dbCOLLECTIONS.recordset();
    // An open record set at both BOF and EOF has no rows; a Private Collection row is then added
    // so the list has an entry, and if saving it fails, the pending record is cancelled.
    if (rs.isOpen() && rs.bof() && rs.eof()) {
        if (store::ok(rs.addNew())) {
            rs.setField(QStringLiteral("ID"), store::PrivateCollectionID);
            rs.setField(QStringLiteral("Name"), QStringLiteral("Private Collection"));
            if (!store::ok(rs.update()))
                rs.cancelUpdate();
        }
        // Reads the source and model again to show the new row, with m_syncing set so the views do
        // not write back.
        dbCOLLECTIONS.refresh();
        m_syncing = true;
        collections->reload();
        m_syncing = false;
    }
    // The last collection record becomes current, and the playlist comes from the settings.
    if (rs.isOpen() && store::ok(rs.moveLast()))
        collections->setBoundValue(rs.field(QStringLiteral("ID")).toString());
    playlists->setBoundValue(QString::number(m_ctx.settings.Playlist));
    syncViews();
    folderPanel->reload();
}

// ---- activation, unload -----------------------------------------------

void frmORV95::Activate()
{
    // Each activation repaints, restores the saved folder and reads both tables again, so rows
    // changed in the meantime appear.
    update();
    RestoreFolder(kSection, m_ctx.workingPath);
    refreshSources();
}

void frmORV95::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Activate runs on each activation change that leaves this window active, but never after
    // unload.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_unloaded)
        Activate();
}

bool frmORV95::eventFilter(QObject *watched, QEvent *event)
{
    // A popup menu takes the focus for a moment; the box has not been left.
    if (watched == display->txtDelay && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        DelayBounds();
    // The event is passed on, not consumed, so the box still handles its own focus-out.
    return QWidget::eventFilter(watched, event);
}

void frmORV95::Exit()
{
    // With no prompter, nothing is saved; close then leads to closeEvent.
    if (m_ctx.prompter && m_ctx.prompter->yesNoBox(QStringLiteral("Settings"), QStringLiteral("Save Settings? [Y/N]")))
        Apply();
    close();
}

void frmORV95::closeEvent(QCloseEvent *event)
{
    // m_unloaded makes this teardown run once even if close is called again, and it also stops
    // Activate and the Test callback; the event is always accepted.
    if (!m_unloaded) {
        m_unloaded = true;
        if (m_help.windows)
            m_help.windows->closeOthers();
        UnloadPlacement(this, kSection);
        if (m_help.help)
            m_help.help->help(HelpWindow::Proc, config::Quit);
        Q_EMIT unloaded();
    }
    event->accept();
}

// ---- Test -------------------------------------------------------------

void frmORV95::Test()
{
    // The dialog, or with a window manager every window, is hidden while the show runs, and help
    // is told to quit.
    if (m_help.windows)
        m_help.windows->hideAll();
    else
        hide();
    if (m_help.help)
        m_help.help->help(HelpWindow::Proc, config::Quit);
    // The callback may run after the dialog is destroyed or unloaded; then the QPointer is null or
    // m_unloaded is set, and it does nothing.
    QPointer<frmORV95> self(this);
    auto back = [self] {
        if (!self || self->m_unloaded)
            return;
        if (self->m_help.windows)
            self->m_help.windows->restoreDialog();
        else
            self->showNormal();
        Q_EMIT self->testEnded();
    };
    // A show that cannot start brings the dialog straight back: nothing
    // else would.
    if (!m_factories.runTestShow || !m_factories.runTestShow(m_ctx, back))
        back();
}

// ---- editors, system information, web page ------------------------------

void frmORV95::OpenEditor(WindowId editor)
{
    // With no window manager, no editor opens.
    if (m_help.windows)
        m_help.windows->chooseWindowsEntry(WindowId::Main, int(editor));
}

void frmORV95::ShowSystem(int mode)
{
    // The window is made once as the dialog's child, registered and centred over the dialog's
    // frame; later calls only refill it and bring it to the front.
    if (!systemWindow) {
        systemWindow = new frmSystem(m_ctx.workingPath, this);
        if (m_help.windows)
            m_help.windows->registerOther(systemWindow);
        // Over the dialog, where the user is looking.
        const QRect dialog = frameGeometry();
        systemWindow->move(dialog.center() - QPoint(systemWindow->width() / 2, systemWindow->height() / 2));
    }
    // Mode 0 fills in the system report; mode 1 fills in the catalogue.
    systemWindow->FillSystemInfo(mode);
    systemWindow->show();
    systemWindow->raise();
    systemWindow->activateWindow();
}

void frmORV95::OpenWebPage()
{
    // WEB\ORVANE.HTM under the working folder, the names in any letter case.
    QString folder;
    const QDir work(m_ctx.workingPath);
    if (!m_ctx.workingPath.isEmpty()) {
        // A folder named exactly WEB ends the search; otherwise the last case-insensitive match in
        // the listing is kept. With no working path, the folder stays empty and the page is
        // reported as absent.
        for (const QString &entry : work.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.compare(QLatin1String("WEB"), Qt::CaseInsensitive) == 0) {
                folder = work.filePath(entry);
                if (entry == QLatin1String("WEB"))
                    break;
            }
        }
    }
    const QString page = sysinfo::findFileNoCase(folder, QStringLiteral("ORVANE.HTM"));
    // The message names the expected path under the working folder, whatever case the real names
    // use.
    const QString expected = QDir::toNativeSeparators(work.filePath(QStringLiteral("WEB/ORVANE.HTM")));

    auto offerHelp = [this](const QString &text) {
        // When the error box returns true, help opens topic 1025, which is the web button's topic.
        if (m_ctx.prompter && m_ctx.prompter->errorHelpBox(QStringLiteral("ERROR"), text) && m_help.help)
            m_help.help->help(HelpWindow::Proc, config::ShowTopic, 1025);
    };
    if (page.isEmpty() || !FileExists(page)) {
        offerHelp(QStringLiteral("The web page") + QStringLiteral("\r\n") + expected + QStringLiteral("\r\n")
                  + QStringLiteral("is missing.") + QStringLiteral("\r\r") + QStringLiteral("Press [F1] for Help"));
        return;
    }
    if (!openDocument || !openDocument(QUrl::fromLocalFile(page))) {
        offerHelp(QStringLiteral("You do not have a browser associated with HTML files") + QStringLiteral("\r\r")
                  + QStringLiteral("Press [F1] for Help"));
        return;
    }
    // Once the page has opened, the window manager minimises the dialog.
    if (m_help.windows)
        m_help.windows->minimiseDialog();
}

// ---- help -------------------------------------------------------------

namespace {

QWidget *focusedIn(QWidget *window)
{
    // The application's focus widget counts only if it lies in this window; otherwise the window's
    // own last focus widget is used, as when the window is inactive.
    QWidget *f = QApplication::focusWidget();
    if (f && f->window() == window)
        return f;
    return window->focusWidget();
}

} // namespace

void frmORV95::HelpButton()
{
    // The tab index is clamped to 0..4, so -1 with no current tab gives the first tab's topic.
    if (m_help.help)
        m_help.help->help(HelpWindow::Main, config::ShowTopic, kTabTopics[qBound(0, tabORV95->currentIndex(), 4)]);
}

void frmORV95::HelpKey()
{
    if (!m_help.help)
        return;
    QWidget *focus = focusedIn(this);
    // Focus on the tab bar or the tab widget gives the current tab's topic in the Main help
    // window.
    if (focus == tabORV95->tabBar() || focus == tabORV95) {
        m_help.help->help(HelpWindow::Main, config::ShowTopic, kTabTopics[qBound(0, tabORV95->currentIndex(), 4)]);
        return;
    }
    // A control with no topic, or no focus at all, falls back to kWindowTopic in the Proc help
    // window.
    const qint32 topic = focus ? config::helpTopicOf(focus) : 0;
    m_help.help->help(HelpWindow::Proc, config::ShowTopic, topic > 0 ? topic : kWindowTopic);
}

void frmORV95::WhatsThis()
{
    if (!m_help.help)
        return;
    // whatsThisContext is the topic a right click recorded. A tab topic opens in the Main help
    // window and any other in Proc; with none (0 or less), HelpKey decides.
    const qint32 ctx = m_help.whatsThisContext;
    if (ctx > 0) {
        const bool tabTopic = std::find(std::begin(kTabTopics), std::end(kTabTopics), ctx) != std::end(kTabTopics);
        m_help.help->help(tabTopic ? HelpWindow::Main : HelpWindow::Proc, config::ShowTopic, ctx);
        return;
    }
    HelpKey();
}
