// SPDX-License-Identifier: GPL-3.0-or-later
#include "SequenceWindows.h"

#include "frmPlay.h"
#include "frmTime.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "kit/FxImage.h"
#include "kit/FxLabel.h"

#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using config::MenuEntry;

namespace {

constexpr int kTimeTopic = 1075;
constexpr int kPlayTopic = 1060;

// The popup's "Test" runs the settings dialog's Test, as its button does.
void runDialogTest(config::HelpContext &help)
{
    // Without a window registry there is no settings dialog to reach, so the popup's Test does
    // nothing.
    if (!help.windows)
        return;
    // The dialog is looked up by its window id and its button by the object name "cmdTest". If
    // either is not found, nothing happens; otherwise the button's own click handlers run.
    if (QWidget *dialog = help.windows->window(config::WindowId::Main))
        if (auto *test = dialog->findChild<QPushButton *>(QStringLiteral("cmdTest")))
            test->click();
}

// Each control keeps its topic for F1 and for "What's This ?" when nothing
// was right-clicked; right clicks record the same numbers.
void giveTopics(const QHash<QWidget *, qint32> &topics)
{
    // QHash holds one value per key, so a control inserted twice keeps only the topic it was given
    // last.
    for (auto it = topics.cbegin(); it != topics.cend(); ++it)
        config::setHelpTopic(it.key(), it.value());
}

qint32 focusedTopic(const QWidget *window, qint32 fallback)
{
    // A result of zero or less, as for a control never given a topic, gives the fallback. A
    // focused dblCollections gives 1078; a focused control with no topic gives the window's topic.
    const qint32 topic = config::helpTopicOf(window->focusWidget());
    return topic > 0 ? topic : fallback;
}

} // namespace

QWidget *createTimelineEditor(AppContext &context, config::HelpContext &help)
{
    auto *w = new frmTime(context);
    // The help context is handed over before load, so anything load does already sees it.
    w->setHelpContext(&help);
    w->load();

    QHash<QWidget *, qint32> topics;
    topics.insert(w->findChild<FxLabel *>(QStringLiteral("lblMisc(0)")), 1076);
    // The six timeline slots share the first label's topic.
    for (int n = 0; n < 6; ++n)
        topics.insert(w->fxPic(n), 1076);
    topics.insert(w->hsbTimeline(0), 1077);
    topics.insert(w->findChild<FxLabel *>(QStringLiteral("lblMisc(1)")), 1078);
    topics.insert(w->dblCollections(), 1078);
    topics.insert(w->findChild<FxLabel *>(QStringLiteral("lblMisc(2)")), 1079);
    for (int n = 0; n < 3; ++n)
        topics.insert(w->fxAvail(n), 1079);
    topics.insert(w->hsbTimeline(1), 1080);
    topics.insert(w->cmdAdd(), 1081);
    topics.insert(w->cmdRemove(), 1082);
    topics.insert(w->cmdExit(), 1083);
    // The controls get their topics first, then the window itself gets the topic used when no
    // control answers.
    giveTopics(topics);
    config::setHelpTopic(w, kTimeTopic);

    // The lambdas capture the window by pointer and the help context by reference, so `help` must
    // outlive the window and its menu.
    const QList<MenuEntry> entries{
        MenuEntry::submenu(QObject::tr("Collections"),
                           {MenuEntry::command(
                                QObject::tr("Add All"), [w] { w->addAll(); }, QStringLiteral("mnuAdd")),
                            MenuEntry::command(
                                QObject::tr("Remove All"), [w] { w->removeAll(); }, QStringLiteral("mnuRemove"))},
                           QStringLiteral("mnuCollection")),
        MenuEntry::separator(),
        MenuEntry::windowsSlot(),
        MenuEntry::separator(),
        MenuEntry::helpSlot(),
        MenuEntry::command(
            QObject::tr("Test"), [&help] { runDialogTest(help); }, QStringLiteral("mnuTest")),
        MenuEntry::command(
            QObject::tr("Close"), [w] { w->closeEditor(); }, QStringLiteral("mnuExit")),
    };
    // A right-click context above zero wins and opens in the Proc help window. Otherwise the
    // focused control's topic, or kTimeTopic, opens in the Main help window. Without a help object
    // nothing opens.
    auto whatsThis = [w, &help] {
        if (!help.help)
            return;
        if (help.whatsThisContext > 0)
            help.help->help(config::HelpWindow::Proc, config::ShowTopic, help.whatsThisContext);
        else
            help.help->help(config::HelpWindow::Main, config::ShowTopic, focusedTopic(w, kTimeTopic));
    };
    QMenu *menu = config::buildPopupMenu(config::MenuKind::Time, w, help, config::WindowId::Time, kTimeTopic, entries,
                                         whatsThis);
    // A right click on the window's own background keeps the topic it had.
    config::installRightClick(w, menu, help, config::kKeepTopic, topics);
    // F1 looks only at the focused control and never at the right-click context that What's This
    // checks first.
    config::installF1(w, [w, &help] {
        if (help.help)
            help.help->help(config::HelpWindow::Proc, config::ShowTopic, focusedTopic(w, kTimeTopic));
    });
    // The closed signal is connected before the window is registered. Without a registry the
    // window is still returned, only unregistered.
    if (help.windows) {
        QObject::connect(w, &frmTime::editorClosed, help.windows, &config::WindowRegistry::editorClosed);
        help.windows->registerWindow(config::WindowId::Time, w);
    }
    return w;
}

QWidget *createPlaylistEditor(AppContext &context, config::HelpContext &help)
{
    // These are the same steps as the timeline factory, with the playlist window's controls and
    // kPlayTopic.
    auto *w = new frmPlay(context);
    w->setHelpContext(&help);
    w->load();

    QHash<QWidget *, qint32> topics;
    topics.insert(w->findChild<FxLabel *>(QStringLiteral("FXLabel1")), 1061);
    topics.insert(w->dbcPlaylists(), 1061);
    topics.insert(w->cmdNew(), 1062);
    topics.insert(w->cmdDelete(), 1063);
    topics.insert(w->cmdRename(), 1064);
    topics.insert(w->dblSongs(), 1065);
    // Set 0 and set 1 are the two rows of Play, Pause and Stop buttons; each row's buttons get the
    // same three topics.
    for (int set = 0; set < 2; ++set) {
        topics.insert(w->button(set, sequence::Playlists::Play), 1066);
        topics.insert(w->button(set, sequence::Playlists::Pause), 1067);
        topics.insert(w->button(set, sequence::Playlists::Stop), 1067);
    }
    topics.insert(w->cmdExit(), 1069);
    topics.insert(w->findChild<FxLabel *>(QStringLiteral("FXLabel2")), 1070);
    topics.insert(w->dirMidi(), 1071);
    topics.insert(w->filMidi(), 1072);
    topics.insert(w->cmdAddSong(), 1073);
    topics.insert(w->cmdDelSong(), 1074);
    giveTopics(topics);
    config::setHelpTopic(w, kPlayTopic);

    const QList<MenuEntry> entries{
        MenuEntry::windowsSlot(),
        MenuEntry::separator(),
        MenuEntry::helpSlot(),
        MenuEntry::command(
            QObject::tr("Test"), [&help] { runDialogTest(help); }, QStringLiteral("mnuTest")),
        MenuEntry::command(
            QObject::tr("Close"), [w] { w->closeEditor(); }, QStringLiteral("mnuExit")),
    };
    // This window's "What's This ?" always goes by the focused control.
    auto focused = [w, &help] {
        if (help.help)
            help.help->help(config::HelpWindow::Proc, config::ShowTopic, focusedTopic(w, kPlayTopic));
    };
    // The menu is built with kind Orv, window id Play and kPlayTopic.
    QMenu *menu
        = config::buildPopupMenu(config::MenuKind::Orv, w, help, config::WindowId::Play, kPlayTopic, entries, focused);
    config::installRightClick(w, menu, help, -1, topics);
    // One lambda serves both What's This and F1, so both show the focused control's topic in the
    // Proc help window.
    config::installF1(w, focused);
    if (help.windows) {
        QObject::connect(w, &frmPlay::editorClosed, help.windows, &config::WindowRegistry::editorClosed);
        help.windows->registerWindow(config::WindowId::Play, w);
    }
    return w;
}
