// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "platform/CursorControl.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/SingleInstance.h"
#include "platform/Unattended.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(Paths, FollowTheEnvironment)
{
    TestEnv env;
    // Every path is built from the folders that TestEnv sets up for this test.
    EXPECT_EQ(Paths::configDir(), env.configDir() + "/orvane");
    EXPECT_EQ(Paths::userStoreFile(), env.configDir() + "/orvane/Orvane.ini");
    EXPECT_EQ(Paths::dataDir(), env.dataDir() + "/orvane");
    EXPECT_EQ(Paths::windowsDir(), env.windowsDir());
    EXPECT_EQ(Paths::desktopFlagsFile(), env.configDir() + "/orvane/Desktop.ini");
    // Unsetting ORVANE_WINDIR moves windowsDir to a Windows folder under the data folder, so the
    // value matched above came from that variable.
    qunsetenv("ORVANE_WINDIR");
    EXPECT_EQ(Paths::windowsDir(), env.dataDir() + "/orvane/Windows");
}

// The runtime folder holds the instance and music locks: a folder that is
// not this user's own and private never counts, and the stand-in is never
// the shared temporary folder.
TEST(Paths, RuntimeFolderIsPrivate)
{
    TestEnv env;
    const QString own = env.dataDir() + "/own-run";
    const QString shared = env.dataDir() + "/shared-run";
    QDir().mkpath(own);
    QDir().mkpath(shared);
    // Owner read, write and search only: the kind of folder runtimeDir accepts.
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    // The folder expected whenever XDG_RUNTIME_DIR is refused: orvane/run under the cache folder.
    const QString standIn = qEnvironmentVariable("XDG_CACHE_HOME") + "/orvane/run";
    const struct
    {
        const char *value;
        QString expected;
    } cases[] = {{nullptr, standIn}, {"relative/run", standIn}, {"/no/such/folder", standIn}};
    for (const auto &c : cases) {
        if (c.value)
            qputenv("XDG_RUNTIME_DIR", c.value);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(Paths::runtimeDir(), c.expected) << (c.value ? c.value : "unset");
    }
    qputenv("XDG_RUNTIME_DIR", own.toLocal8Bit());
    EXPECT_EQ(Paths::runtimeDir(), own);
    qputenv("XDG_RUNTIME_DIR", shared.toLocal8Bit());
    EXPECT_EQ(Paths::runtimeDir(), standIn);
    const QFileInfo made(standIn);
    EXPECT_TRUE(made.isDir());
    // The fallback is created by runtimeDir itself, with no group write and no read or write for
    // others.
    EXPECT_EQ(made.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther), 0);
    EXPECT_FALSE(Paths::runtimeDir().startsWith(QDir::tempPath()));
}

TEST(SingleInstance, SecondHolderFailsUntilTheFirstIsKilled)
{
    TestEnv env;
    const QString lock = env.path("instance.lock");
    // The pipe lets the child report its result; the parent's read blocks until the child holds
    // the lock, so the second attempt below happens while it is held.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        SingleInstance holder(lock);
        const char ok = holder.tryAcquire() ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        // pause waits for a signal; SIGKILL ends the child here, so the holder never releases the
        // lock itself.
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    {
        SingleInstance second(lock);
        EXPECT_FALSE(second.tryAcquire());
    }
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    SingleInstance third(lock);
    // Acquiring again in the same holder reports success, not a clash with itself.
    EXPECT_TRUE(third.tryAcquire()); // the lock of the killed instance is stale
    EXPECT_TRUE(third.tryAcquire()); // and stays ours
    close(ready[0]);
    close(ready[1]);
}

TEST(QtCursorControl, HideAndShowStayBalanced)
{
    // No override cursor may remain from an earlier test, or the checks below would see it.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        QtCursorControl cursor;
        // Each hide subtracts one and each show adds one, returning the new count; the blank
        // override is present only while the count is negative: -1, -2, -1 hidden, then 0, 1, 0
        // visible.
        EXPECT_EQ(cursor.showCursor(false), -1);
        EXPECT_EQ(cursor.showCursor(false), -2);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        EXPECT_EQ(cursor.showCursor(true), -1);
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(cursor.showCursor(true), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(cursor.showCursor(true), 1);
        EXPECT_EQ(cursor.showCursor(false), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Leaves the count at -1, hidden, for the destructor.
        cursor.showCursor(false);
    }
    // Destroyed while hidden: the override goes with it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Only boxes that open as windows need the show to let input through.
TEST(Prompters, OnlyTheWindowedOneShowsOnScreen)
{
    QtPrompter windows;
    ScriptedPrompter scripted;
    StderrPrompter terminal;
    EXPECT_TRUE(windows.showsOnScreen());
    EXPECT_FALSE(scripted.showsOnScreen());
    EXPECT_FALSE(terminal.showsOnScreen());
}

TEST(QtPrompter, PasswordBoxEchoesStarsAndGivesTheEntry)
{
    QtPrompter prompter;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString sheet;
    // A zero timer fires inside the dialog's own modal event loop, so the lambda finds the dialog
    // as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString("Password"));
        // The carriage returns passed in are shown as line feeds.
        EXPECT_EQ(dialog->labelText(), QString("Enter your password\n\n"));
        auto *edit = dialog->findChild<QLineEdit *>();
        echo = edit->echoMode();
        sheet = dialog->styleSheet();
        dialog->setTextValue("s3cret");
        dialog->accept();
    });
    // The last argument asks for a password box.
    EXPECT_EQ(prompter.inputBox("Password", "Enter your password\r\r", "", true), QString("s3cret"));
    EXPECT_EQ(echo, QLineEdit::Password);
    // The dialog's style sheet must carry the password-character rule.
    EXPECT_TRUE(sheet.contains("lineedit-password-character: 42"));

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // Closing the dialog without accepting gives an empty optional, not the default text.
    EXPECT_EQ(prompter.inputBox("Error", "x", "default"), std::nullopt);
}

TEST(QtPrompter, ALongPathInABoxWrapsInsteadOfRunningOffItsEdge)
{
    // 7 + 244 + 4 = 255 characters in one unbroken word, wider than any box can be.
    const QString path = "/tmp/x/" + QString(244, QChar('p')) + ".bmp";
    const QString text
        = "The file name\r\n" + path + "\r\nis longer than the 255 characters a picture's name can hold.";
    QtPrompter prompter;
    int width = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        box->accept();
    });
    prompter.infoBox("Add Image", text);
    EXPECT_GT(width, 0);
    // A width under 700 shows the path wrapped instead of widening the box.
    EXPECT_LT(width, 700);
    // The break chances are invisible: the text reads as it was composed.
    EXPECT_EQ(QtPrompter::boxText(text).remove(QChar(0x200B)), QtPrompter::displayText(text));
}
