// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeStage.h"
#include "TestEnv.h"

#include "app/AppContext.h"
#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "show/frmSAVER.h"

#include <QCoreApplication>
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
