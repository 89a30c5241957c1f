// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "platform/HelpViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

using help::HelpViewer;

namespace {

// Members are built before the constructor body runs, so the viewer already exists when these
// files are written; everything the tests expect from them is read when a window is shown.
class HelpViewerTest : public ::testing::Test
{
protected:
    HelpViewerTest()
    {
        // Topic 1004 links to 2002 by a relative name, which the link test follows.
        writeFile(env.path("help/topics/1004.html"),
                  "<html><head><title>Collection list</title></head><body><h1>Collection list</h1>"
                  "<a href=\"2002.html\">Settings</a></body></html>");
        writeFile(env.path("help/topics/2002.html"),
                  "<html><head><title>Settings dialog</title></head><body><h1>Settings dialog</h1></body></html>");
        writeFile(env.path("help/contents.html"), "<html><body><h1>Contents</h1></body></html>");
        // Each line is a keyword, a tab and comma-separated topic numbers: "How Do I" leads to two
        // topics, "Collections" to one.
        writeFile(env.path("help/keywords.txt"), "How Do I\t1004,2002\nCollections\t1004\n");
    }
    // Dereferences the window and its browser without a check, so call it only after that window
    // has been shown.
    QString text(HelpViewer::Window w) const { return viewer.window(w)->findChild<QTextBrowser *>()->toPlainText(); }
    TestEnv env;
    // Declared after env so the folder path exists when the viewer is built.
    HelpViewer viewer{env.path("help")};
};

} // namespace

TEST_F(HelpViewerTest, TopicsOpenInTheirOwnWindow)
{
    viewer.showTopic(HelpViewer::Window::Main, 2002);
    ASSERT_NE(viewer.window(HelpViewer::Window::Main), nullptr);
    EXPECT_EQ(viewer.window(HelpViewer::Window::Main)->objectName(), "Main");
    // Showing a topic in one window must not create the other.
    EXPECT_EQ(viewer.window(HelpViewer::Window::Proc), nullptr);
    EXPECT_EQ(viewer.currentTopic(HelpViewer::Window::Main), 2002);
    EXPECT_TRUE(text(HelpViewer::Window::Main).contains("Settings dialog"));

    viewer.showTopic(HelpViewer::Window::Proc, 1004);
    // Object names are compared exactly, including their case.
    EXPECT_EQ(viewer.window(HelpViewer::Window::Proc)->objectName(), "proc");
    EXPECT_TRUE(text(HelpViewer::Window::Proc).contains("Collection list"));
}

TEST_F(HelpViewerTest, RelativeLinksLeadToOtherTopics)
{
    viewer.showTopic(HelpViewer::Window::Proc, 1004);
    auto *browser = viewer.window(HelpViewer::Window::Proc)->findChild<QTextBrowser *>();
    // The browser is moved directly rather than through showTopic, and currentTopic still reports
    // the new page, so the topic follows the browser's source.
    browser->setSource(browser->source().resolved(QUrl("2002.html")));
    EXPECT_EQ(viewer.currentTopic(HelpViewer::Window::Proc), 2002);
}

TEST_F(HelpViewerTest, AMissingTopicSaysSo)
{
    viewer.showTopic(HelpViewer::Window::Main, 9999);
    // A topic with no page shows a message naming the number instead of an empty window.
    EXPECT_TRUE(text(HelpViewer::Window::Main).contains("no help page for topic 9999"));
}

TEST_F(HelpViewerTest, KeywordWithSeveralTopicsListsThemByTitleOneTopicOpensIt)
{
    viewer.showKeyword(HelpViewer::Window::Proc, "How Do I");
    const QString index = text(HelpViewer::Window::Proc);
    EXPECT_TRUE(index.contains("Collection list"));
    EXPECT_TRUE(index.contains("Settings dialog"));
    // A keyword with several topics shows a list built by the viewer, so no single topic is
    // current and -1 is reported.
    EXPECT_EQ(viewer.currentTopic(HelpViewer::Window::Proc), -1);

    // The lower-case "collections" finds "Collections", so keyword lookup ignores case, and its
    // single topic opens at once.
    viewer.showKeyword(HelpViewer::Window::Proc, "collections");
    EXPECT_EQ(viewer.currentTopic(HelpViewer::Window::Proc), 1004);
}

// A help window is closed from the keyboard (Esc) and by its own button.
TEST_F(HelpViewerTest, EscapeAndCloseEndTheWindow)
{
    // The same body runs twice on the Main window; the first pass must end with the window gone,
    // or the second would reuse it.
    for (const bool byKey : {true, false}) {
        viewer.showTopic(HelpViewer::Window::Main, 2002);
        QWidget *w = viewer.window(HelpViewer::Window::Main);
        ASSERT_NE(w, nullptr);
        // Activating the window and processing events lets it take focus before the key is sent.
        w->activateWindow();
        QApplication::processEvents();
        if (byKey) {
            QTest::keyClick(w->findChild<QTextBrowser *>(), Qt::Key_Escape);
        } else {
            auto *close = w->findChild<QPushButton *>(QStringLiteral("helpClose"));
            ASSERT_NE(close, nullptr);
            // The ampersand makes L the button's keyboard mnemonic.
            EXPECT_EQ(close->text(), QStringLiteral("C&lose"));
            close->click();
        }
        // Processing events lets the closing finish before window() is asked again.
        QApplication::processEvents();
        EXPECT_EQ(viewer.window(HelpViewer::Window::Main), nullptr) << (byKey ? "Esc" : "Close");
    }
}

// The keyword index is made by the viewer; it takes the pages' style.
TEST_F(HelpViewerTest, TheIndexLooksLikeThePages)
{
    // The style sheet is written after the viewer was built, so it is read when the index is made.
    writeFile(env.path("help/help.css"), "h2 { color: #1f3a70; }\n");
    viewer.showKeyword(HelpViewer::Window::Proc, QStringLiteral("How Do I"));
    const QString html = viewer.window(HelpViewer::Window::Proc)->findChild<QTextBrowser *>()->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("#1f3a70"))) << html.toStdString();
}

TEST_F(HelpViewerTest, QuitClosesBothWindows)
{
    viewer.showContents();
    viewer.showTopic(HelpViewer::Window::Main, 2002);
    // showContents puts the contents page in the Proc window.
    EXPECT_TRUE(text(HelpViewer::Window::Proc).contains("Contents"));
    viewer.quit();
    EXPECT_EQ(viewer.window(HelpViewer::Window::Proc), nullptr);
    EXPECT_EQ(viewer.window(HelpViewer::Window::Main), nullptr);
}

TEST(HelpKeywords, ParsesLinesAndSkipsWhatIsNotAKeywordLine)
{
    // Kept: "How Do I" with the blank after the comma and the CR dropped, and "Music" with only
    // 1019 since x is not a number; dropped: the empty line, a line without a tab, a line with an
    // empty keyword and one with no topics.
    const auto parsed = help::parseKeywords("How Do I\t1004, 2002\r\n\nno tab here\n\t1004\n"
                                            "Music\tx,1019\nEmpty\t\n");
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0].first, "How Do I");
    EXPECT_EQ(parsed[0].second, (QList<int>{1004, 2002}));
    EXPECT_EQ(parsed[1].first, "Music");
    EXPECT_EQ(parsed[1].second, (QList<int>{1019}));
}

TEST(HelpFolder, FollowsTheEnvironmentFirst)
{
    TestEnv env;
    // The environment is shared by the whole process, so the variable is unset again before the
    // test ends.
    qputenv("ORVANE_HELP_DIR", env.path("elsewhere").toUtf8());
    EXPECT_EQ(help::helpFolder(), env.path("elsewhere"));
    qunsetenv("ORVANE_HELP_DIR");
    EXPECT_TRUE(help::helpFolder().endsWith("/help"));
}
