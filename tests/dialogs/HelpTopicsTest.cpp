// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogFixture.h"

#include "app/Profile.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

using config::HelpWindow;

namespace {

// One control of the dialog: the tab it stands on; what F1 shows when it
// has the focus (0: it never takes the focus); what a right click records;
// the window "What's This ?" shows that topic in.
struct TopicCase
{
    const char *name;
    int tab;
    int f1;
    int rightClick;
    // Only the tab pages and the About labels use the main window here; every other row keeps this
    // default.
    HelpWindow whatsThisWindow = HelpWindow::Proc;
};

// Google Test uses this to print a parameter in failure messages, here by its control name only.
void PrintTo(const TopicCase &c, std::ostream *os)
{
    *os << c.name;
}

// Rows with `f1` 0 are frames and labels. Their right-click topic is one used by a neighbouring
// control, for example SSFrame2 and chkDisplay(0) both use 1006. The tab numbers 0 to 4 follow the
// page order General, Display, Effects, Music and About.
const TopicCase kCases[] = {
    {"chkOptions(0)", 0, 1001, 1001},
    {"chkOptions(1)", 0, 1002, 1002},
    {"cmdEditCollection", 0, 1003, 1003},
    {"dblCollections", 0, 1004, 1004},
    {"SSFrame1", 0, 0, 1001},
    {"lblMisc(2)", 0, 0, 2004},
    {"btnCorner(1)", 0, 2004, 2004},
    {"btnCorner(2)", 0, 2004, 2004},
    {"btnCorner(3)", 0, 2004, 2004},
    {"btnCorner(4)", 0, 2004, 2004},
    {"tabGeneral", 0, 0, 2003, HelpWindow::Main},
    {"lblMisc(0)", 1, 0, 1011},
    {"txtDelay", 1, 1011, 1011},
    {"lblMisc(1)", 1, 0, 1011},
    {"SSFrame2", 1, 0, 1006},
    {"chkDisplay(0)", 1, 1006, 1006},
    {"chkDisplay(1)", 1, 1007, 1007},
    {"chkDisplay(2)", 1, 1008, 1008},
    {"chkDisplay(3)", 1, 1009, 1009},
    {"SSFrame3", 1, 0, 1010},
    {"optSequence(0)", 1, 1010, 1010},
    {"optSequence(1)", 1, 1010, 1010},
    {"optSequence(2)", 1, 1010, 1010},
    {"cmdEditSequence", 1, 1010, 1010},
    {"tabDisplay", 1, 0, 2005, HelpWindow::Main},
    {"SSFrame4", 2, 0, 1012},
    {"cbBackEffect", 2, 1012, 1012},
    {"optBackEffect(0)", 2, 1012, 1012},
    {"optBackEffect(1)", 2, 1013, 1013},
    {"SSFrame5", 2, 0, 1015},
    {"optImageEffect(0)", 2, 1016, 1016},
    {"optImageEffect(1)", 2, 1015, 1015},
    {"optImageEffect(2)", 2, 1014, 1014},
    {"cmdEditEffects", 2, 1015, 1015},
    {"SSPanel1", 2, 0, 1017},
    {"FXLabel1", 2, 0, 1017},
    {"hsbSpeed", 2, 1017, 1017},
    {"FXLabel2", 2, 0, 1017},
    {"chkFLASHING", 2, 5005, 5005},
    {"tabEffects", 2, 0, 2006, HelpWindow::Main},
    {"SSFrame6", 3, 0, 1018},
    {"dbcPlaylist", 3, 1018, 1018},
    {"cmdEditPlaylist", 3, 1019, 1019},
    {"SSFrame7", 3, 0, 1020},
    {"optPlayOrder(0)", 3, 1020, 1020},
    {"optPlayOrder(1)", 3, 1020, 1020},
    {"chkLoop", 3, 1021, 1021},
    {"tabMusic", 3, 0, 2007, HelpWindow::Main},
    {"lblMisc(3)", 4, 0, 2008, HelpWindow::Main},
    {"lblMisc(4)", 4, 0, 2008, HelpWindow::Main},
    {"lblMisc(5)", 4, 0, 2008, HelpWindow::Main},
    {"cmdSystem", 4, 1022, 1022},
    {"cmdThemePack", 4, 1023, 1023},
    {"cmdWeb", 4, 1025, 1025},
    {"cmdTest", 0, 2009, 2009},
    {"cmdHelp", 0, 2009, 2009},
    {"cmdReset", 0, 2009, 2009},
    {"cmdApply", 0, 2009, 2009},
    {"cmdExit", 0, 2009, 2009},
};

// Each instance opens and shows the dialog on the row's tab. Every test therefore starts from a
// fresh database, profile and dialog.
class HelpTopicTest : public DialogTest, public ::testing::WithParamInterface<TopicCase>
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // " In Order", so "Play only one time" can take the focus.
        WriteINI(QStringLiteral("Settings"), QStringLiteral("PlayOrder"), 1);
        open();
        dialog->show();
        // The window is made active so that `setFocus` in the F1 tests takes effect and
        // `focusWidget()` reports it under the offscreen platform.
        QApplication::setActiveWindow(dialog.get());
        // Brings the row's tab to the front, so its controls are visible and can take the focus.
        control<QTabWidget>("tabORV95")->setCurrentIndex(GetParam().tab);
    }
    QWidget *target()
    {
        QWidget *w = dialog->findChild<QWidget *>(QLatin1String(GetParam().name));
        EXPECT_NE(w, nullptr) << GetParam().name;
        return w;
    }
    void runWhatsThis()
    {
        // Finds the "What's This ?" entry by its object name among the menu's actions. FAIL only
        // returns from this helper, so the test goes on to its own ASSERT on `help.calls`.
        for (QAction *a : control<QMenu>("MNU_MAIN")->findChildren<QAction *>()) {
            if (a->objectName() == QLatin1String("mnuHow(2)")) {
                a->trigger();
                return;
            }
        }
        FAIL() << "no What's This entry";
    }
};

} // namespace

TEST_P(HelpTopicTest, RightClickThenWhatsThisShowsTheControlsTopic)
{
    const TopicCase c = GetParam();
    QWidget *w = target();
    ASSERT_NE(w, nullptr);
    // A list takes its clicks on its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        w = area->viewport();
    // The press lands at local point (1,1), with the global point mapped from it. It is delivered
    // with `sendEvent`, so no real pointer or window manager is involved.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The right click itself records the topic in the help context, before anything is chosen from
    // the menu that it opens.
    EXPECT_EQ(helpCtx.whatsThisContext, c.rightClick);
    EXPECT_TRUE(control<QMenu>("MNU_MAIN")->isVisible());
    // The menu is hidden again before its entry is triggered directly.
    control<QMenu>("MNU_MAIN")->hide();

    runWhatsThis();
    ASSERT_FALSE(help.calls.isEmpty());
    // "What's This ?" sends ShowTopic with the topic that the right click recorded as its data.
    EXPECT_EQ(help.calls.last().command, config::ShowTopic);
    EXPECT_EQ(help.calls.last().data.toInt(), c.rightClick);
    EXPECT_EQ(help.calls.last().window, c.whatsThisWindow);
}

// The controls that take the focus.
static std::vector<TopicCase> focusable()
{
    // Keeps only the rows with a nonzero `f1`. Every row with `f1` 0 is a frame, label or tab
    // page.
    std::vector<TopicCase> out;
    for (const TopicCase &c : kCases) {
        if (c.f1 != 0)
            out.push_back(c);
    }
    return out;
}

class F1TopicTest : public HelpTopicTest
{ };

TEST_P(F1TopicTest, F1OnTheFocusedControlShowsItsTopic)
{
    const TopicCase c = GetParam();
    QWidget *w = target();
    ASSERT_NE(w, nullptr);
    // The ASSERT checks that the focus really landed on this widget; otherwise HelpKey would
    // report the topic of some other control.
    w->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w);
    // HelpKey is called directly instead of sending an F1 key event.
    dialog->HelpKey();
    ASSERT_FALSE(help.calls.isEmpty());
    EXPECT_EQ(help.calls.last().window, HelpWindow::Proc);
    EXPECT_EQ(help.calls.last().data.toInt(), c.f1);

    // Without a right click "What's This ?" follows the focus too.
    runWhatsThis();
    EXPECT_EQ(help.calls.last().data.toInt(), c.f1);
}

static std::string caseName(const ::testing::TestParamInfo<TopicCase> &info)
{
    // Google Test accepts only letters, digits and underscores in parameter names, so
    // "chkOptions(0)" becomes "chkOptions0".
    QString n = QLatin1String(info.param.name);
    n.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return n.toStdString();
}

// Both suites take the prefix Controls. The F1 suite gets only the rows that `focusable()` keeps.
INSTANTIATE_TEST_SUITE_P(Controls, HelpTopicTest, ::testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(Controls, F1TopicTest, ::testing::ValuesIn(focusable()), caseName);

TEST_F(DialogTest, TabBarFocusAndTheHelpButtonShowTheTabInFrontInTheMainWindow)
{
    open();
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    // Index 3 is the Music tab, whose page row in kCases has topic 2007. The Help button on the
    // About tab (index 4) gives 2008, the same topic as the About labels.
    control<QTabWidget>("tabORV95")->setCurrentIndex(3);
    control<QTabWidget>("tabORV95")->tabBar()->setFocus();
    dialog->HelpKey();
    ASSERT_FALSE(help.calls.isEmpty());
    EXPECT_EQ(help.calls.last().window, HelpWindow::Main);
    EXPECT_EQ(help.calls.last().data.toInt(), 2007);

    control<QTabWidget>("tabORV95")->setCurrentIndex(4);
    control<QPushButton>("cmdHelp")->click();
    EXPECT_EQ(help.calls.last().window, HelpWindow::Main);
    EXPECT_EQ(help.calls.last().data.toInt(), 2008);
}

TEST_F(DialogTest, RightClickOnTheBackgroundRecordsNoControl)
{
    open();
    dialog->show();
    // Preset to a control's topic, so the test can see the background click clear it to -1.
    helpCtx.whatsThisContext = 1004;
    // The point lies two pixels in from the bottom-left corner of the dialog, outside every
    // control. The global position plays no part in the check.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, dialog->height() - 2), QPointF(2, 2), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &press);
    EXPECT_EQ(helpCtx.whatsThisContext, -1);
}
