// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeStage.h"
#include "TestEnv.h"

#include "app/AppContext.h"
#include "app/Password.h"
#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "show/frmSAVER.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The show window with the desktop lock on, fakes for the parts that would
// need a database, a decoder or sound, and scripted boxes.
class LockedShowWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(Paths::desktopFlagsFile(), "[Desktop]\nScreenSaveUsePassword=1\n");
        context.clock = &clock;
        context.random = &random;
        context.prompter = &prompter;
        context.cursor = &cursor;
        context.display = &display;
        context.settings = SaverSettings::defaults();
    }

    void open()
    {
        frmSAVER::Parts parts;
        parts.ticker = &ticker;
        parts.pictures = &pictures;
        parts.sound = &sound;
        window = std::make_unique<frmSAVER>(context, memory, parts);
        QObject::connect(window.get(), &frmSAVER::showEnded, [this] { ++ended; });
        window->show();
        QCoreApplication::processEvents();
    }

    TestEnv env;
    ManualClock clock;
    SeededRandomSource random{1};
    ScriptedPrompter prompter;
    FakeCursorControl cursor;
    FakeDisplayInfo display{QRect(0, 0, 800, 600)};
    AppContext context;
    show::ShowMemory memory;
    ManualTicker ticker;
    FakePictures pictures;
    FakeSound sound;
    std::unique_ptr<frmSAVER> window;
    int ended = 0;
};

} // namespace

// With the settings file not ours to write, the first password was accepted
// and nothing told that it was not kept.
TEST_F(LockedShowWindow, AFirstPasswordThatCannotBeSavedIsSaidSo)
{
    const QByteArray notes = "My own notes, not settings.\n";
    writeFile(Paths::userStoreFile(), notes);
    prompter.answer(QStringLiteral("Tulip"));
    open();
    window->controller()->keyPressed();
    ASSERT_EQ(prompter.boxes().size(), 2);
    EXPECT_EQ(prompter.boxes()[0].kind, ScriptedPrompter::Kind::Input);
    EXPECT_EQ(prompter.boxes()[1].kind, ScriptedPrompter::Kind::Critical);
    EXPECT_TRUE(prompter.boxes()[1].text.contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(readBytes(Paths::userStoreFile()), notes);
}

// Another client's close request (WM_DELETE_WINDOW) is no way around the lock.
TEST_F(LockedShowWindow, ACloseRequestIsRefusedWhileLocked)
{
    open();
    EXPECT_FALSE(window->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

// Another program of the same user changing the lock's own files while the
// show runs locked: neither turning the flag off nor removing the password
// line opens the lock; the password that held at the start still does.
TEST_F(LockedShowWindow, ChangesToTheLockFilesDuringTheShowDoNotOpenIt)
{
    const struct
    {
        const char *name;
        bool flagOff;
        bool passwordRemoved;
    } cases[] = {{"flag off", true, false}, {"password removed", false, true}, {"both", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(Paths::desktopFlagsFile(), "[Desktop]\nScreenSaveUsePassword=1\n");
        ASSERT_TRUE(ApplyNewPassword(QStringLiteral("Tulip"), QStringLiteral("Tulip")));
        ended = 0;
        open();
        if (c.flagOff)
            writeFile(Paths::desktopFlagsFile(), "[Desktop]\nScreenSaveUsePassword=0\n");
        if (c.passwordRemoved)
            writeFile(Paths::userStoreFile(), "[Settings]\n");
        ASSERT_TRUE(c.passwordRemoved == LoadPassword().isEmpty());

        prompter.answer(QStringLiteral("Rose"));
        window->controller()->keyPressed();
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 0) << "a wrong entry ended the show";
        EXPECT_TRUE(window->isVisible());

        clock.advance(60'000);
        prompter.answer(QStringLiteral("tulip"));
        window->controller()->keyPressed();
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 1) << "the password of the start did not end the show";
        window.reset();
    }
}

// The flag turned on while an unlocked show runs locks it from then on:
// keyboard and mouse are held and ending asks for the password.
TEST_F(LockedShowWindow, TheFlagTurnedOnDuringTheShowLocksAndHolds)
{
    writeFile(Paths::desktopFlagsFile(), "[Desktop]\nScreenSaveUsePassword=0\n");
    ASSERT_TRUE(ApplyNewPassword(QStringLiteral("Tulip"), QStringLiteral("Tulip")));
    open();
    EXPECT_NE(QWidget::keyboardGrabber(), window.get());

    writeFile(Paths::desktopFlagsFile(), "[Desktop]\nScreenSaveUsePassword=1\n");
    QElapsedTimer waited;
    waited.start();
    while (QWidget::keyboardGrabber() != window.get() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(QWidget::keyboardGrabber(), window.get()) << "the keyboard is not held";
    EXPECT_EQ(QWidget::mouseGrabber(), window.get()) << "the mouse is not held";

    prompter.answer(QStringLiteral("Rose"));
    window->controller()->keyPressed();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].kind, ScriptedPrompter::Kind::Input);
}

// A screen that comes while the show runs locked is covered at once.
TEST_F(LockedShowWindow, AScreenAddedDuringTheShowIsCovered)
{
    open();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), QRect(0, 0, 800, 600));
    display.setScreens({QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768)});
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->geometry().contains(QRect(800, 0, 1024, 768))) << window->geometry().width();
    EXPECT_TRUE(window->isVisible());
}
