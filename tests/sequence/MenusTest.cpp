// SPDX-License-Identifier: GPL-3.0-or-later
// The two editors as the configuration mode loads them: registered, with
// their popup menus, right-click topics and Help.
#include "../store/StoreFixture.h"
#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "platform/Prompter.h"
#include "sequence/SequenceWindows.h"
#include "sequence/frmPlay.h"
#include "sequence/frmTime.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Keeps every help request as "window command data", with the window written as Main or proc, so a
// test can compare the whole sequence of calls.
class LoggingHelp final : public config::HelpService
{
public:
    QStringList calls;
    void help(config::HelpWindow window, int command, const QVariant &data) override
    {
        calls << QStringLiteral("%1 %2 %3")
                     .arg(window == config::HelpWindow::Main ? QStringLiteral("Main") : QStringLiteral("proc"))
                     .arg(command)
                     .arg(data.toString());
    }
};

// Sends only a right-button press at (2,2) in the widget's own coordinates, with no release; the
// editors record the control's topic in the help context on it.
void rightClick(QWidget *w)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Looks for the named action in the window's menus first and then among any actions the window
// owns; the first match wins, nullptr when none has that name.
QAction *action(QWidget *window, const QString &name)
{
    for (QMenu *menu : window->findChildren<QMenu *>())
        for (QAction *a : menu->findChildren<QAction *>(name))
            return a;
    for (QAction *a : window->findChildren<QAction *>(name))
        return a;
    return nullptr;
}

class MenuTest : public StoreBase
{
protected:
    // Each editor gets the fixture database, the fixture root as its working path and the scripted
    // prompter.
    void SetUp() override
    {
        StoreBase::SetUp();
        context.databaseName = db;
        context.workingPath = env.root();
        context.prompter = &prompter;
    }
    ScriptedPrompter prompter;
    AppContext context;
    config::WindowRegistry windows;
    LoggingHelp help;
    config::HelpContext ctx{&windows, &help, 0};
};

} // namespace

TEST_F(MenuTest, TimelineEditorRecordsItsTopicsAndAnswersHelp)
{
    std::unique_ptr<QWidget> owner(createTimelineEditor(context, ctx));
    auto *w = qobject_cast<frmTime *>(owner.get());
    ASSERT_TRUE(w);
    EXPECT_EQ(windows.window(config::WindowId::Time), w);
    EXPECT_FALSE(w->isVisible()) << "loaded hidden";

    // The slider sets topic 1077, the window background leaves it as it is, and the Remove button
    // replaces it with 1082.
    rightClick(w->hsbTimeline(0));
    EXPECT_EQ(ctx.whatsThisContext, 1077);
    rightClick(w); // the background keeps the topic
    EXPECT_EQ(ctx.whatsThisContext, 1077);
    rightClick(w->cmdRemove());
    EXPECT_EQ(ctx.whatsThisContext, 1082);

    QAction *whatsThis = action(w, QStringLiteral("mnuHow(2)"));
    ASSERT_TRUE(whatsThis);
    whatsThis->trigger();
    QAction *own = action(w, QStringLiteral("mnuHow(1)"));
    ASSERT_TRUE(own);
    own->trigger();
    w->cmdHelp()->click();
    // What's This sends the last recorded topic, 1082, to the proc window, while the editor's own
    // help item and the Help button both send its topic 1075 to Main.
    EXPECT_EQ(help.calls, QStringList({"proc 1 1082", "Main 1 1075", "Main 1 1075"}));

    QAction *self = action(w, QStringLiteral("mnuWindow(4)"));
    ASSERT_TRUE(self);
    // The Window menu item that names this editor is disabled while it is the open one.
    EXPECT_FALSE(self->isEnabled());
    ASSERT_TRUE(action(w, QStringLiteral("mnuRemove")));
    ASSERT_TRUE(action(w, QStringLiteral("mnuAdd")));
}

TEST_F(MenuTest, PlaylistEditorsWhatsThisGoesByTheFocusedControl)
{
    std::unique_ptr<QWidget> owner(createPlaylistEditor(context, ctx));
    auto *w = qobject_cast<frmPlay *>(owner.get());
    ASSERT_TRUE(w);
    EXPECT_EQ(windows.window(config::WindowId::Play), w);

    rightClick(w->cmdRename());
    EXPECT_EQ(ctx.whatsThisContext, 1064);
    rightClick(w);
    // Unlike the Timeline Editor, a right-click on this window's background resets the topic to
    // -1.
    EXPECT_EQ(ctx.whatsThisContext, -1);

    // The window is shown and activated so that setFocus takes effect; here What's This uses the
    // focused New button (1062), not the -1 left by the last right-click.
    w->show();
    w->activateWindow();
    w->cmdNew()->setFocus();
    QAction *whatsThis = action(w, QStringLiteral("mnuHow(2)"));
    ASSERT_TRUE(whatsThis);
    whatsThis->trigger();
    EXPECT_EQ(help.calls, QStringList({"proc 1 1062"}));
    QAction *self = action(w, QStringLiteral("mnuWin(2)"));
    ASSERT_TRUE(self);
    EXPECT_FALSE(self->isEnabled());
    w->close();
}
