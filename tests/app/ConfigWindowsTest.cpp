// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "app/ConfigWindows.h"
#include "app/Resources.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace config;

namespace {

struct Call
{
    HelpWindow window;
    int command;
    QVariant data;
};

class RecordingHelp final : public HelpService
{
public:
    void help(HelpWindow window, int command, const QVariant &data) override { calls.append({window, command, data}); }
    QList<Call> calls;
};

// Searches every QAction below the menu, including those inside submenus, because findChildren
// recurses by default. It returns the first action whose objectName matches, or null.
QAction *findAction(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->findChildren<QAction *>()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

// Lists only the menu's direct actions, with "-" standing for a separator, so a whole layout
// compares as one list, e.g. {"Collections", "-", "Windows"}.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Matches a direct action's text exactly and returns its submenu. The result is null when no text
// matches or the matching action has no menu.
QMenu *submenu(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a->menu();
    }
    return nullptr;
}

// Registers three windows under ids and one through registerOther, then shows the dialog. Every
// test starts from a visible dialog, and this registration order is the load order the tests
// expect.
class RegistryTest : public ::testing::Test
{
protected:
    RegistryTest()
    {
        ctx.windows = &registry;
        ctx.help = &help;
        registry.registerWindow(WindowId::Main, &dialog);
        registry.registerWindow(WindowId::Back, &back);
        registry.registerWindow(WindowId::Edit, &edit);
        registry.registerOther(&other);
        dialog.show();
    }
    // Members are destroyed in reverse order, so the widgets go before the registry and help
    // context that hold pointers to them.
    WindowRegistry registry;
    RecordingHelp help;
    HelpContext ctx;
    QWidget dialog, back, edit, other;
};

} // namespace

// The load order is the order of the register calls, with registerOther's window last. hideAll
// hides every listed window, including the two shown just before it.
TEST_F(RegistryTest, KeepsLoadOrderAndHidesEveryWindow)
{
    EXPECT_EQ(registry.loadOrder(), (QList<QWidget *>{&dialog, &back, &edit, &other}));
    edit.show();
    other.show();
    registry.hideAll();
    for (QWidget *w : registry.loadOrder())
        EXPECT_FALSE(w->isVisible());
}

// chooseWindowsEntry(from, target): opening the editor from the dialog shows the editor and flags
// the dialog minimised. Choosing Main from the editor clears the flag and leaves the dialog
// visible and not minimised.
TEST_F(RegistryTest, EditorFromDialogMinimisesItAndMainEntryRestoresIt)
{
    registry.chooseWindowsEntry(WindowId::Main, int(WindowId::Edit));
    EXPECT_TRUE(edit.isVisible());
    EXPECT_TRUE(registry.dialogMinimised());

    registry.chooseWindowsEntry(WindowId::Edit, int(WindowId::Main));
    EXPECT_FALSE(registry.dialogMinimised());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isMinimized());
}

// Time is never registered in this fixture, so choosing it must neither minimise nor hide the
// dialog.
TEST_F(RegistryTest, AnEditorOutsideTheBuildLeavesTheDialogAlone)
{
    registry.chooseWindowsEntry(WindowId::Main, int(WindowId::Time));
    EXPECT_FALSE(registry.dialogMinimised());
    EXPECT_TRUE(dialog.isVisible());
}

// editorClosed keeps the dialog minimised while any registered editor is still visible. Here Back
// stays up after Edit hides, and only hiding Back clears the flag.
TEST_F(RegistryTest, ClosingTheLastVisibleEditorBringsTheDialogBack)
{
    registry.chooseWindowsEntry(WindowId::Main, int(WindowId::Edit));
    registry.chooseWindowsEntry(WindowId::Edit, int(WindowId::Back));
    edit.hide();
    registry.editorClosed();
    EXPECT_TRUE(registry.dialogMinimised()) << "the Background Browser is still up";
    back.hide();
    registry.editorClosed();
    EXPECT_FALSE(registry.dialogMinimised());
}

// A close request from outside goes to each editor in turn. Edit has a child named cmdExit, and
// the close is expected to click it once. Back has no such child, so no click is counted, yet it
// must still hide. In both cases the dialog must come back.
TEST_F(RegistryTest, TheWindowManagersCloseOnAnEditorActsAsItsCloseButton)
{
    QPushButton *cmdExit = new QPushButton(QStringLiteral("&Close"), &edit);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    int clicks = 0;
    QObject::connect(cmdExit, &QPushButton::clicked, [&] {
        ++clicks;
        edit.hide();
        registry.editorClosed();
    });
    // Each case pairs an editor with the number of cmdExit clicks its close should cause.
    const struct
    {
        QWidget *editor;
        int clicks;
    } cases[] = {{&edit, 1}, {&back, 0}}; // the Background Browser here has no Close button
    for (const auto &c : cases) {
        // The click counter is captured by reference in the slot, so it is reset for each case.
        clicks = 0;
        registry.chooseWindowsEntry(WindowId::Main, int(c.editor == &edit ? WindowId::Edit : WindowId::Back));
        ASSERT_TRUE(c.editor->isVisible());
        // Hiding the dialog by hand leaves nothing on screen, so the test sees whether the
        // registry shows the dialog again.
        dialog.hide(); // as without a window manager
        ASSERT_TRUE(c.editor->windowHandle());
        c.editor->windowHandle()->close(); // a close request from outside
        // Lets events queued by the close run before the visibility checks.
        QApplication::processEvents();
        EXPECT_FALSE(c.editor->isVisible());
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_TRUE(dialog.isVisible()) << "no window would be left on screen";
        EXPECT_FALSE(registry.dialogMinimised());
    }
}

// closeOthers closes every window but the dialog, in reverse load order. The loaded order back,
// edit, other is therefore expected to close as other, edit, back.
TEST_F(RegistryTest, CloseOthersClosesAllButTheDialogLastLoadedFirst)
{
    QStringList closed;
    for (QWidget *w : {&back, &edit, &other})
        w->show();
    back.setObjectName("back");
    edit.setObjectName("edit");
    other.setObjectName("other");
    // Logs the object name of each Close event it sees. It returns false so the close still
    // reaches the widget.
    struct Spy : QObject
    {
        QStringList *log;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                *log << o->objectName();
            return false;
        }
    } spy;
    spy.log = &closed;
    for (QWidget *w : {&back, &edit, &other})
        w->installEventFilter(&spy);
    registry.closeOthers();
    EXPECT_EQ(closed, (QStringList{"other", "edit", "back"}));
    EXPECT_TRUE(dialog.isVisible());
}

// Expected texts for one popup kind. ownDisabled names the single "Windows" entry that must be
// disabled; every other entry there must be enabled.
struct MenuCase
{
    MenuKind kind;
    WindowId self;
    QString ownDisabled; // the window's own entry in "Windows" ("" none)
    QString background;  // entry 3 of "Windows"
    QString about;       // entry 1 of the help entries
    QString howDo;       // entry 3
    // When true, the help entries sit in the menu itself and no "Windows" submenu may exist.
    bool helpInline;
};

class PopupMenuTest : public ::testing::TestWithParam<MenuCase>
{ };

// Builds each kind's popup and checks the shared Help and Windows entries. It then triggers all
// four help entries and checks what reaches the help service.
TEST_P(PopupMenuTest, SharedEntriesFollowTheWindowsTexts)
{
    const MenuCase c = GetParam();
    WindowRegistry registry;
    RecordingHelp help;
    // Aggregate order: window registry, help service, then a third field that starts at 0.
    HelpContext ctx{&registry, &help, 0};
    QWidget owner;
    bool whatsThis = false;
    // The Windows slot is put in the layout only for kinds without inline help, matching the
    // expectation that inline kinds have no "Windows" submenu.
    const bool withWindows = !c.helpInline;
    QList<MenuEntry> layout;
    if (withWindows)
        layout << MenuEntry::windowsSlot() << MenuEntry::separator();
    layout << MenuEntry::command(
        "Test", [] {}, "mnuTest")
           << MenuEntry::helpSlot();
    // 1234 is the topic passed to the builder, and it must come back as ShowTopic's data. The
    // lambda stands in for What's This.
    QMenu *menu = buildPopupMenu(c.kind, &owner, ctx, c.self, 1234, layout, [&] { whatsThis = true; });

    QMenu *helpMenu = c.helpInline ? menu : submenu(menu, "Help");
    ASSERT_NE(helpMenu, nullptr);
    QStringList helpTexts = texts(helpMenu);
    // With inline help, the own entries come first, so the list is cut from "Table of Contents"
    // onwards.
    if (c.helpInline)
        helpTexts = helpTexts.mid(helpTexts.indexOf("Table of Contents"));
    EXPECT_EQ(helpTexts, (QStringList{"Table of Contents", c.about, "What's This ?", c.howDo}));

    if (withWindows) {
        QMenu *windows = submenu(menu, "Windows");
        ASSERT_NE(windows, nullptr);
        const QStringList w = texts(windows);
        // value(3) is the fourth text, counting separators as "-", and is empty when the submenu
        // has fewer entries.
        EXPECT_EQ(w.value(3), c.background);
        for (QAction *a : windows->actions())
            EXPECT_EQ(a->isEnabled(), a->text() != c.ownDisabled) << a->text().toStdString();
    } else {
        EXPECT_EQ(submenu(menu, "Windows"), nullptr);
    }

    // The four entries go by object name. mnuHow(2) is What's This and runs the callback instead
    // of the help service, so exactly three help calls are expected: Contents, then ShowTopic for
    // the main help window with 1234, then Keyword "How Do I".
    findAction(menu, "mnuHow(0)")->trigger();
    findAction(menu, "mnuHow(1)")->trigger();
    findAction(menu, "mnuHow(2)")->trigger();
    findAction(menu, "mnuHow(3)")->trigger();
    ASSERT_EQ(help.calls.size(), 3);
    EXPECT_EQ(help.calls[0].command, Contents);
    EXPECT_EQ(help.calls[1].window, HelpWindow::Main);
    EXPECT_EQ(help.calls[1].command, ShowTopic);
    EXPECT_EQ(help.calls[1].data.toInt(), 1234);
    EXPECT_EQ(help.calls[2].command, Keyword);
    EXPECT_EQ(help.calls[2].data.toString(), "How Do I");
    EXPECT_TRUE(whatsThis);
}

// Back's own disabled entry is "Background Editor", and its entry 3 reads the same text instead of
// "Background Browser".
const MenuCase kMenuCases[] = {
    {MenuKind::Main, WindowId::Main, "Orvane - Main", "Background Browser", "About this Form", "How Do I?", false},
    {MenuKind::Edit, WindowId::Edit, "Collection Editor", "Background Browser", "Help on this Form", "How do I?",
     false},
    {MenuKind::Back, WindowId::Back, "Background Editor", "Background Editor", "Help on this Form", "How Do I?", false},
    {MenuKind::Orv, WindowId::Play, "Playlist Editor", "Background Browser", "Help on this Form", "How do I?", false},
    {MenuKind::Time, WindowId::Time, "Timeline Editor", "Background Browser", "Help on this Form", "How do I?", false},
    {MenuKind::Marquee, WindowId::Main, "", "", "About this Form", "How Do I?", true},
    {MenuKind::Select, WindowId::Main, "", "", "Help on this Form", "How do I?", true},
};

// The array is indexed by int(kind), so its names follow the order of MenuKind's values used in
// the cases.
std::string menuCaseName(const ::testing::TestParamInfo<MenuCase> &info)
{
    static const char *const names[] = {"Main", "Edit", "Back", "Orv", "Time", "Marquee", "Select"};
    return names[int(info.param.kind)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, PopupMenuTest, ::testing::ValuesIn(kMenuCases), menuCaseName);

// Own commands, submenus and separators appear in layout order. The two slots become "Windows" and
// "Help" entries in place. An empty context, empty command handlers and an empty What's This
// callback are all accepted.
TEST(PopupMenu, OwnEntriesSubmenusAndSeparatorsKeepTheirOrder)
{
    HelpContext ctx;
    QWidget owner;
    int added = 0;
    QMenu *menu = buildPopupMenu(MenuKind::Time, &owner, ctx, WindowId::Time, 1075,
                                 {MenuEntry::submenu("Collections",
                                                     {MenuEntry::command(
                                                          "Add All", [&] { ++added; }, "mnuAdd"),
                                                      MenuEntry::command("Remove All", {}, "mnuRemove")},
                                                     "mnuCollection"),
                                  MenuEntry::separator(), MenuEntry::windowsSlot(), MenuEntry::separator(),
                                  MenuEntry::helpSlot(), MenuEntry::command("Test", {}, "mnuTest"),
                                  MenuEntry::command("Close", {}, "mnuExit")},
                                 {});
    EXPECT_EQ(texts(menu), (QStringList{"Collections", "-", "Windows", "-", "Help", "Test", "Close"}));
    // mnuAdd lives inside the Collections submenu and is reached through findAction's recursive
    // search. Triggering it runs its handler once.
    findAction(menu, "mnuAdd")->trigger();
    EXPECT_EQ(added, 1);
}

// A right press records the topic of the control under the cursor, or the default -1 for controls
// without one, and then shows the menu.
TEST(RightClick, RecordsTheControlsTopicThenPopsTheMenuUp)
{
    HelpContext ctx;
    QWidget window;
    auto *list = new QListWidget(&window);
    auto *label = new QLabel("Corner Disable", &window);
    auto *plain = new QPushButton("x", &window);
    QMenu *menu = new QMenu(&window);
    menu->addAction("entry");
    installRightClick(&window, menu, ctx, -1, {{list, 1004}, {label, 2004}});
    window.show();

    auto rightClick = [](QWidget *w) {
        // The press lands 2,2 inside the widget, with the global position mapped from it.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    // The press goes to the viewport, a child of the list, yet must record the list's topic.
    rightClick(list->viewport());
    EXPECT_EQ(ctx.whatsThisContext, 1004) << "a click on the list's viewport counts for the list";
    EXPECT_TRUE(menu->isVisible());
    // The menu is hidden so later presses start from a closed menu.
    menu->hide();
    rightClick(label);
    EXPECT_EQ(ctx.whatsThisContext, 2004);
    rightClick(plain);
    EXPECT_EQ(ctx.whatsThisContext, -1);

    QMouseEvent left(QEvent::MouseButtonPress, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &left);
    // The context was already -1, so this only shows the left press did not record the label's
    // 2004.
    EXPECT_EQ(ctx.whatsThisContext, -1) << "other buttons are not this handling's";
}

// From the keyboard: Shift+F10 and the menu key open the window's menu at
// the control that holds the keyboard, with that control's topic recorded.
TEST(RightClick, ShiftF10AndTheMenuKeyOpenTheMenuOfTheFocusedControl)
{
    // Each key sequence gets a fresh window, context and menu, so one run cannot leave state for
    // the other.
    for (const QKeySequence &keys : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        HelpContext ctx;
        QWidget window;
        auto *list = new QListWidget(&window);
        auto *plain = new QPushButton("x", &window);
        plain->move(0, 120);
        QMenu *menu = new QMenu(&window);
        menu->addAction("entry");
        installRightClick(&window, menu, ctx, -1, {{list, 1004}});
        window.show();
        window.activateWindow();
        // The window must be active before the key reaches the focused list.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        list->setFocus();
        QTest::keySequence(&window, keys);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(ctx.whatsThisContext, 1004);
        // The menu's position, mapped into the list's coordinates, must fall inside the list, so
        // the menu opens at the focused control.
        EXPECT_TRUE(list->rect().contains(list->mapFromGlobal(menu->pos())));
        menu->hide();
    }
}

// With kKeepTopic as the default and no controls registered, a right press must leave the earlier
// topic 1078 as it was. No menu is given here.
TEST(RightClick, KeepTopicLeavesThePreviousValue)
{
    HelpContext ctx;
    ctx.whatsThisContext = 1078;
    QWidget window;
    installRightClick(&window, nullptr, ctx, kKeepTopic, {});
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(ctx.whatsThisContext, 1078);
}

// Without its own topic, the button takes its frame's 1006 rather than the window's 2002. Its own
// 1007 then wins, and a null widget gives 0.
TEST(HelpTopics, AControlGivesItsOwnOrItsNearestParentsTopic)
{
    QWidget window;
    auto *frame = new QWidget(&window);
    auto *inner = new QPushButton(frame);
    setHelpTopic(&window, 2002);
    setHelpTopic(frame, 1006);
    EXPECT_EQ(helpTopicOf(inner), 1006);
    setHelpTopic(inner, 1007);
    EXPECT_EQ(helpTopicOf(inner), 1007);
    EXPECT_EQ(helpTopicOf(nullptr), 0);
}

// Each picture must exist and render at 32x32 for scale 1. At scale 2 it must render at 64x64
// device pixels while still reporting 32x32 device-independent size. It must draw some ink and
// give a non-null icon. An unknown name reports absent and a null icon.
TEST(Resources, EveryPictureIsCarriedAndDrawnSharpAtTwiceTheScale)
{
    for (const char *name :
         {"orvico", "earth", "ARROWNW", "ARROWNE", "ARROWSE", "ARROWSW", "playbtn", "pausebtn", "stopbtn", "blackbk"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(resources::has(name));
        const QPixmap one = resources::pixmap(name, QSize(32, 32), 1.0);
        const QPixmap two = resources::pixmap(name, QSize(32, 32), 2.0);
        EXPECT_EQ(one.size(), QSize(32, 32));
        EXPECT_EQ(two.size(), QSize(64, 64)) << "drawn at the device pixels, not scaled up";
        EXPECT_EQ(two.deviceIndependentSize(), QSizeF(32, 32));
        // Something is drawn: at least one pixel is not transparent.
        const QImage img = two.toImage();
        bool drawn = false;
        // Both loops stop at the first pixel with any alpha.
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x)
                drawn = qAlpha(img.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn);
        EXPECT_FALSE(resources::icon(name).isNull());
    }
    EXPECT_FALSE(resources::has("nosuch"));
    EXPECT_TRUE(resources::icon("nosuch").isNull());
}

// For each corner arrow, the quarter of a 64x64 image holding that corner must contain strictly
// more solid pixels than each of the other three quarters.
TEST(Resources, CornerArrowsPointToTheirCorners)
{
    // The arrow's tip sits in its corner: the quarter of the picture holding
    // the corner has the most ink.
    const struct
    {
        const char *name;
        int qx, qy;
    } cases[] = {{"ARROWNW", 0, 0}, {"ARROWNE", 1, 0}, {"ARROWSE", 1, 1}, {"ARROWSW", 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = resources::image(c.name, QSize(64, 64));
        // ink[qx][qy] counts pixels with alpha above 128 in each 32x32 quarter. x / 32 is 0 for 0
        // to 31 and 1 for 32 to 63.
        int ink[2][2] = {};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ink[x / 32][y / 32] += qAlpha(img.pixel(x, y)) > 128;
        for (int qx = 0; qx < 2; ++qx)
            for (int qy = 0; qy < 2; ++qy) {
                // Only the three other quarters are compared against the corner quarter.
                if (qx != c.qx || qy != c.qy) {
                    EXPECT_GT(ink[c.qx][c.qy], ink[qx][qy]);
                }
            }
    }
}
