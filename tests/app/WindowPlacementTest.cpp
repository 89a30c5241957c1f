// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "TestEnv.h"

#include "app/Profile.h"
#include "app/WindowPlacement.h"
#include "app/frmSplash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace {

// Each test gets a 300x200 window and a TestEnv holding "work" and "other" folders; the destructor
// puts back the process's working folder, since the tests change it with QDir::setCurrent.
class PlacementTest : public ::testing::Test
{
protected:
    PlacementTest()
        : m_cwd(QDir::currentPath())
    {
        window.resize(300, 200);
        QDir(env.root()).mkpath("work");
        QDir(env.root()).mkpath("other");
    }
    ~PlacementTest() override { QDir::setCurrent(m_cwd); }

    // The position expected when nothing is stored: the window's frame centred on the primary
    // screen, halves rounded down by integer division; e.g. a 1920x1080 screen at 0,0 and a
    // 300x200 frame give (810, 440).
    QPoint centred() const
    {
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        const QSize w = window.frameGeometry().size();
        return {s.x() + (s.width() - w.width()) / 2, s.y() + (s.height() - w.height()) / 2};
    }

    TestEnv env;
    QWidget window;

private:
    QString m_cwd;
};

} // namespace

// No stored values, or X and Y both "0", centre the window; otherwise twips are divided by 15, so
// "1500","3000" gives (100,200), a lone zero still counts ("0","750" gives (0,50)), and "15.0" is
// read as 1 pixel.
TEST_F(PlacementTest, StoredPositionInTwipsOrCentredWhenBothAreZero)
{
    struct Case
    {
        const char *x;
        const char *y;
        std::optional<QPoint> expected; // none: centred
    } cases[] = {
        {nullptr, nullptr, std::nullopt}, {"0", "0", std::nullopt},    {"1500", "3000", QPoint(100, 200)},
        {"0", "750", QPoint(0, 50)},      {"15.0", "0", QPoint(1, 0)},
    };
    for (const Case &c : cases) {
        // A new TestEnv per case starts it with no stored settings; its destructor puts back the
        // fixture's environment for the next case.
        TestEnv fresh;
        if (c.x) {
            WriteINI("frmEdit", "X", c.x);
            WriteINI("frmEdit", "Y", c.y);
        }
        // Moving away first makes a case that leaves the position untouched fail visibly.
        window.move(7, 7);
        LoadPlacement(&window, "frmEdit", env.path("work"));
        EXPECT_EQ(window.pos(), c.expected.value_or(centred())) << (c.x ? c.x : "none");
    }
    WriteINI("frmEdit", "X", "left");
    window.move(7, 7);
    LoadPlacement(&window, "frmEdit", env.path("work"));
    EXPECT_EQ(window.pos(), QPoint(7, 7)); // a position that does not convert is skipped
}

// Positions are stored as twips text (40 and 60 pixels become "600" and "900"); PATH is the
// current folder unless a folder is passed.
TEST_F(PlacementTest, UnloadStoresTwipsAndTheCurrentFolder)
{
    QDir::setCurrent(env.path("other"));
    window.move(40, 60);
    UnloadPlacement(&window, "frmBack");
    EXPECT_EQ(ReadINI("frmBack", "X", 0), QVariant("600"));
    EXPECT_EQ(ReadINI("frmBack", "Y", 0), QVariant("900"));
    EXPECT_EQ(ReadINI("frmBack", "PATH", QString()), QVariant(env.path("other")));
    UnloadPlacement(&window, "frmPlay", env.path("work"));
    EXPECT_EQ(ReadINI("frmPlay", "PATH", QString()), QVariant(env.path("work")));
    // Stored and restored, the window comes back where it was.
    window.move(0, 0);
    // An empty working path still restores the stored position: 600/900 twips back to (40,60).
    LoadPlacement(&window, "frmBack", QString());
    EXPECT_EQ(window.pos(), QPoint(40, 60));
}

// Per window: which section PATH lives in (frmORV95 uses Settings, frmTime uses frmTIME), whether
// the working path is written back over a stale PATH, and whether LoadPlacement still returns true
// when the stored folder cannot be entered.
TEST_F(PlacementTest, FolderStepPerWindow)
{
    struct Case
    {
        const char *window;
        const char *section; // where PATH is read and stored back
        bool storesBack;
        bool failureSkipped;
    } cases[] = {
        {"frmEdit", "frmEdit", true, true},       {"frmSelect", "frmSelect", true, true},
        {"frmMarquee", "frmMarquee", true, true}, {"frmBack", "frmBack", true, true},
        {"frmORV95", "Settings", true, true},     {"frmPlay", "frmPlay", false, true},
        {"frmTime", "frmTIME", false, false},
    };
    for (const Case &c : cases) {
        TestEnv fresh;
        QDir(fresh.root()).mkpath("kept");
        const QString kept = fresh.path("kept");
        // No PATH stored: the working path becomes current.
        QDir::setCurrent(env.root());
        EXPECT_TRUE(LoadPlacement(&window, c.window, kept)) << c.window;
        EXPECT_EQ(QDir::currentPath(), kept) << c.window;
        // A stored folder that has been deleted leaves the current folder.
        WriteINI(c.section, "PATH", fresh.path("deleted"));
        EXPECT_EQ(LoadPlacement(&window, c.window, kept), c.failureSkipped) << c.window;
        EXPECT_EQ(QDir::currentPath(), kept) << c.window;
        EXPECT_EQ(ReadINI(c.section, "PATH", QString()), QVariant(c.storesBack ? kept : fresh.path("deleted")))
            << c.window;
    }
}

// 15 twips per pixel, rounded to nearest: 1507/15 is about 100.47 and gives 100, 1508/15 is about
// 100.53 and gives 101; negatives convert too.
TEST(Twips, FifteenPerPixel)
{
    EXPECT_EQ(pixelsToTwips(100), 1500);
    EXPECT_EQ(twipsToPixels(1500), 100);
    EXPECT_EQ(twipsToPixels(1507), 100);
    EXPECT_EQ(twipsToPixels(1508), 101);
    EXPECT_EQ(twipsToPixels(-150), -10);
}

// The revision is dropped when it is zero or negative (2,0,0 gives "2.0"; 1,10,-1 gives "1.10"),
// and numbers are not padded.
TEST(frmSplash, ShowsVersionAndTextsCentred)
{
    struct Case
    {
        int major, minor, revision;
        const char *text;
    } cases[] = {{2, 0, 3, "2.0.3"}, {2, 0, 0, "2.0"}, {1, 10, -1, "1.10"}, {10, 2, 12, "10.2.12"}};
    for (const Case &c : cases)
        EXPECT_EQ(VersionNumberText(c.major, c.minor, c.revision), QString(c.text));

    frmSplash splash;
    // Null entries are labels whose text is only required to be non-empty.
    const char *const texts[] = {nullptr,
                                 "Presents ...",
                                 "Orvane",
                                 "Version 2.0.3",
                                 nullptr,
                                 "32-Bit Screen Saver, for Windows '95,",
                                 "Windows NT 3.51, and above"};
    for (int i = 0; i < 7; ++i) {
        auto *label = splash.findChild<QLabel *>(QString("fxMisc(%1)").arg(i));
        ASSERT_NE(label, nullptr);
        if (texts[i])
            EXPECT_EQ(label->text(), QString(texts[i]));
        else
            EXPECT_FALSE(label->text().isEmpty());
    }
    EXPECT_FALSE(control<QLabel>(splash, "FXImage1")->pixmap().isNull());
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    // The screen's x and y are not added here, unlike centred(), so this expects centring measured
    // from the origin.
    EXPECT_EQ(splash.pos(), QPoint((s.width() - splash.width()) / 2, (s.height() - splash.height()) / 2));
}
