// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "platform/IniDocument.h"
#include "platform/Paths.h"
#include "platform/SettingsFile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty bytes.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// name becomes the test's suffix.
struct ValueCase
{
    const char *name;
    QString value;
};

class SettingsValueTest : public ::testing::TestWithParam<ValueCase>
{ };

} // namespace

TEST_P(SettingsValueTest, ComesBackExactlyAsWritten)
{
    TestEnv env;
    SettingsFile store;
    // A second key written after the value shows that a value with line breaks or control
    // characters does not spill into the next line.
    ASSERT_TRUE(store.setValue("Settings", "Value", GetParam().value));
    ASSERT_TRUE(store.setValue("Settings", "After", "next"));
    EXPECT_EQ(store.value("Settings", "Value"), GetParam().value);
    EXPECT_EQ(store.value("Settings", "After"), QString("next"));
    // A fresh reader of the file on disk sees the same.
    EXPECT_EQ(SettingsFile(Paths::userStoreFile()).value("settings", "value"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsValueTest,
    ::testing::Values(ValueCase{"Empty", QString("")}, ValueCase{"Blanks", QString("  padded both sides  ")},
                      ValueCase{"Quotes", QString("say \"hi\" and 'bye'")},
                      ValueCase{"LeadingQuote", QString("\"quoted\"")},
                      ValueCase{"WindowsPath", QString("C:\\PICS\\ORV.MDB")},
                      ValueCase{"Punctuation", QString("a,b;c=d[e]#f")},
                      ValueCase{"NonAscii", QString::fromUtf8("Größe – 日本 ✓")},
                      ValueCase{"LineBreaks", QString("one\r\ntwo\nthree\r")},
                      ValueCase{"ControlChars", QString("tab\there") + QChar(0) + QChar(7) + "\\n"},
                      ValueCase{"Hash", QString("$argon2id$v=19$m=65536,t=2,p=1$abc$def")}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(SettingsFile, SectionAndKeyNamesIgnoreCase)
{
    TestEnv env;
    SettingsFile store;
    ASSERT_TRUE(store.setValue("Settings", "Delay", "60"));
    // Writing with other case rewrites the same key instead of adding one.
    ASSERT_TRUE(store.setValue("SETTINGS", "delay", "90"));
    EXPECT_EQ(store.value("settings", "DELAY"), QString("90"));
    // Rewriting the key kept one line, spelled as first written.
    const QByteArray bytes = readBytes(store.path());
    EXPECT_EQ(bytes.count("Delay=90"), 1);
    EXPECT_EQ(bytes.count("[Settings]"), 1);
    // The key exists only in Settings, so the Other section gives an empty optional.
    EXPECT_FALSE(store.value("Other", "Delay"));
}

TEST(SettingsFile, RefusesNamesThatWouldNotReadBack)
{
    TestEnv env;
    SettingsFile store;
    for (const QString &bad :
         {QString(), QString(" lead"), QString("a=b"), QString("[x"), QString(";c"), QString("two\nlines")})
        EXPECT_FALSE(store.setValue("Settings", bad, "v")) << qPrintable(bad);
    EXPECT_FALSE(store.setValue("Sec]tion", "Key", "v"));
    // None of the refused writes created the file.
    EXPECT_FALSE(QFile::exists(store.path()));
}

// A damaged file reads as whatever parses; a file that still holds only
// settings lines stays writable, any other is left byte for byte.
TEST(SettingsFile, DamagedFilesReadWhatParsesAndAreWrittenOnlyWhileTheyHoldSettings)
{
    const QByteArray good = "[Settings]\nDelay=45\nMusic=True\n";
    // A fixed seed gives the same garbage bytes on every run.
    QRandomGenerator rng(7);
    QByteArray garbage(4096, '\0');
    for (char &c : garbage)
        c = char(rng.bounded(256));
    struct Case
    {
        QByteArray bytes;
        bool writable;
    };
    const Case cases[] = {
        {QByteArray(), true},
        {QByteArray("[Settings]\nName=\"unterminated\\\n"), true},
        {good.left(good.size() - 8), false}, // ends in "Mus": not a settings line
        {QByteArray("\xff\xfe\x00\x01[Sett\x00ings\n\x80\x81=\x82\n", 20) + good, false},
        {garbage, false},
    };
    TestEnv env;
    SettingsFile store;
    for (const Case &c : cases) {
        writeFile(store.path(), c.bytes);
        // Delay is checked only where the bytes hold that whole line: the cut file and the one
        // with the binary start.
        if (c.bytes.contains("Delay=45\n")) {
            EXPECT_EQ(store.value("Settings", "Delay"), QString("45"));
        }
        // The unterminated value of the second case never reads back as Name.
        EXPECT_FALSE(store.value("Settings", "Name"));
        // Preset to Ok so the check below shows that setValue set NotSettings itself.
        IniWrite result = IniWrite::Ok;
        EXPECT_EQ(store.setValue("Settings", "Written", "yes", &result), c.writable);
        if (c.writable) {
            EXPECT_EQ(store.value("Settings", "Written"), QString("yes"));
        } else {
            EXPECT_EQ(result, IniWrite::NotSettings);
            // A refused file keeps every byte it had.
            EXPECT_EQ(readBytes(store.path()), c.bytes);
        }
    }
}

struct KeptBytesCase
{
    const char *name;
    QByteArray before;
    const char *key;
    const char *value;
    QByteArray after;
};

class SettingsKeptBytes : public ::testing::TestWithParam<KeptBytesCase>
{ };

// Lines the program does not change keep their bytes, and the file its line
// ends and byte-order mark.
TEST_P(SettingsKeptBytes, LinesNotChangedAreWrittenBackByteForByte)
{
    const KeptBytesCase &c = GetParam();
    TestEnv env;
    SettingsFile store;
    writeFile(store.path(), c.before);
    ASSERT_TRUE(store.setValue("Settings", c.key, c.value));
    EXPECT_EQ(readBytes(store.path()), c.after);
    EXPECT_EQ(store.value("Settings", c.key), QString(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsKeptBytes,
    ::testing::Values(KeptBytesCase{"Latin1Line", "[Settings]\nTitle=caf\xe9\nDelay=5\n", "Delay", "9",
                                    "[Settings]\nTitle=caf\xe9\nDelay=9\n"},
                      KeptBytesCase{"CrLf", "[Settings]\r\nA=1\r\nDelay=5\r\n[Other]\r\nB=2\r\n", "New", "x",
                                    "[Settings]\r\nA=1\r\nDelay=5\r\nNew=x\r\n[Other]\r\nB=2\r\n"},
                      KeptBytesCase{"CrLfChanged", "[Settings]\r\nDelay=5\r\n", "Delay", "9",
                                    "[Settings]\r\nDelay=9\r\n"},
                      KeptBytesCase{"ByteOrderMark", "\xef\xbb\xbf[Settings]\nDelay=5\n", "Delay", "9",
                                    "\xef\xbb\xbf[Settings]\nDelay=9\n"},
                      KeptBytesCase{"NoFinalLineEnd", "[Settings]\nA=1", "Delay", "9", "[Settings]\nA=1\nDelay=9\n"},
                      KeptBytesCase{"CommentsAndBlanks", "; mine\n# also mine\n\n[Settings]\n  A = 1 \n", "Delay", "9",
                                    "; mine\n# also mine\n\n[Settings]\n  A = 1 \nDelay=9\n"}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(SettingsFile, ReadsALatin1LineAsText)
{
    TestEnv env;
    SettingsFile store;
    writeFile(store.path(), "[Settings]\nTitle=caf\xe9\n");
    // The byte 0xE9 is not valid UTF-8, so the line is read as Latin-1.
    EXPECT_EQ(store.value("Settings", "Title"), QString::fromUtf8("café"));
}

// A settings file kept in a dotfiles folder is a link: followed while it
// leads to a regular file of the user's inside the home folder, never
// elsewhere (with the program run as root, a link to the system's user list
// got a [Settings] section appended on every start).
TEST(SettingsFile, FollowsALinkOnlyToAFileOfTheUsersInsideHome)
{
    TestEnv env;
    const QString home = env.path("home");
    QDir().mkpath(home);
    // Restores HOME on every way out of the test, failed assertions included, since the
    // environment is shared by the whole process.
    struct HomeGuard
    {
        QByteArray saved = qgetenv("HOME");
        ~HomeGuard() { qputenv("HOME", saved); }
    } guard;
    qputenv("HOME", home.toLocal8Bit());

    SettingsFile store;
    // The settings path now lies under the test's home, whose folders do not exist yet.
    QDir().mkpath(QFileInfo(store.path()).absolutePath());
    const QByteArray userList = "root:x:0:0:root:/root:/bin/bash\n";
    const QString outside = env.path("etc/passwd");
    writeFile(outside, userList);
    ASSERT_TRUE(QFile::link(outside, store.path()));
    IniWrite result = IniWrite::Ok;
    EXPECT_FALSE(store.setValue("Settings", "Delay", "9", &result));
    EXPECT_EQ(result, IniWrite::NotOurs);
    EXPECT_EQ(readBytes(outside), userList);
    // The refused write leaves the link in place, not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(store.path()).isSymLink());

    const QString dotfile = home + "/dotfiles/Orvane.ini";
    writeFile(dotfile, "[Settings]\nDelay=5\n");
    QFile::remove(store.path());
    ASSERT_TRUE(QFile::link(dotfile, store.path()));
    // A link to a file inside home is followed: the target gets the new value and the link stays.
    EXPECT_TRUE(store.setValue("Settings", "Delay", "9", &result));
    EXPECT_EQ(readBytes(dotfile), "[Settings]\nDelay=9\n");
    EXPECT_TRUE(QFileInfo(store.path()).isSymLink());

    // Only root can hand the file to another owner, so this part runs only as root.
    if (geteuid() == 0) {
        // Inside home but another user's file.
        ASSERT_EQ(chown(QFile::encodeName(dotfile).constData(), 65534, 65534), 0);
        EXPECT_FALSE(store.setValue("Settings", "Delay", "7", &result));
        EXPECT_EQ(result, IniWrite::NotOurs);
        EXPECT_EQ(readBytes(dotfile), "[Settings]\nDelay=9\n");
    }
}

TEST(SettingsFile, TwoProcessesWritingDifferentKeysLoseNeither)
{
    TestEnv env;
    const int perProcess = 40;
    // Both processes run the same loop with their own key prefix; a key missing afterwards would
    // mean one writer overwrote the other's change.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const QString prefix = child == 0 ? "child" : "parent";
    bool allWritten = true;
    for (int i = 0; i < perProcess; ++i)
        allWritten &= SettingsFile().setValue("Settings", prefix + QString::number(i), QString::number(i));
    if (child == 0)
        _exit(allWritten ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(allWritten);
    SettingsFile store;
    for (int i = 0; i < perProcess; ++i) {
        EXPECT_EQ(store.value("Settings", "child" + QString::number(i)), QString::number(i));
        EXPECT_EQ(store.value("Settings", "parent" + QString::number(i)), QString::number(i));
    }
}

// A writer killed right after creating its lock leaves it empty, naming no
// process; that must not block every later write.
TEST(SettingsFile, EmptyLockLeftByAKilledWriterDoesNotBlockWrites)
{
    TestEnv env;
    SettingsFile store;
    ASSERT_TRUE(store.setValue("Settings", "Delay", "60"));
    // The write lock is the settings path with .lock added; it is created empty.
    QFile lock(store.path() + ".lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    // Reopened without truncation, since setFileTime needs an open file; the time is set ten
    // seconds back.
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    lock.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime);
    lock.close();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(store.setValue("Settings", "Delay", "90"));
    // The empty lock must be seen as stale quickly rather than blocking the write.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(store.value("Settings", "Delay").value_or(""), "90");
}

TEST(SettingsFile, KillDuringWritesNeverLeavesADamagedFile)
{
    TestEnv env;
    SettingsFile store;
    // Large values make each write long, so the kill often lands in the middle of one.
    const QString big(2000, QLatin1Char('x'));
    ASSERT_TRUE(store.setValue("Settings", "Counter", "0"));
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes until it is killed and never leaves this loop.
            for (int i = 1;; ++i) {
                SettingsFile().setValue("Settings", "Counter", QString::number(i));
                SettingsFile().setValue("Settings", "Filler" + QString::number(i % 50), big);
            }
        }
        // The wait grows by 17 ms each round, from 30 to 98 ms, so the kill falls at different
        // points of the writes.
        usleep(30000 + 17000 * round);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Whole lines only: the counter is a number and every filler is complete.
        bool ok = false;
        // The counter must still parse as a whole number.
        store.value("Settings", "Counter").value_or("").toInt(&ok);
        EXPECT_TRUE(ok) << "round " << round;
        const QList<QByteArray> lines = readBytes(store.path()).split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Filler")) {
                EXPECT_TRUE(line.endsWith(big.toLatin1())) << "round " << round;
            }
        }
        // The lock left by the killed writer does not block the next write.
        EXPECT_TRUE(store.setValue("Settings", "AfterKill", QString::number(round)));
    }
}

TEST(SettingsFile, SeveralKeysInOneWriteOrNoneWhenANameIsRefused)
{
    TestEnv env;
    SettingsFile store;
    // The Path value holds an equals sign, which is kept as part of the value.
    ASSERT_TRUE(store.setValues("Settings", {{"Delay", "45"}, {"Music", "True"}, {"Path", "C:\\x=y"}}));
    EXPECT_EQ(store.value("settings", "delay"), "45");
    EXPECT_EQ(store.value("Settings", "Music"), "True");
    EXPECT_EQ(store.value("Settings", "Path"), "C:\\x=y");
    // One refused name refuses the whole set, so Delay keeps 45.
    EXPECT_FALSE(store.setValues("Settings", {{"Delay", "60"}, {"Bad=Key", "1"}}));
    EXPECT_EQ(store.value("Settings", "Delay"), "45");
}

// The show saves its database path at every start: a value the file already
// holds leaves the file as it is, without taking the write lock.
TEST(SettingsFile, AValueTheFileAlreadyHoldsLeavesItUntouched)
{
    TestEnv env;
    SettingsFile store;
    ASSERT_TRUE(store.setValue("Settings", "DATABASE", "/home/me/ORV.MDB"));
    // The metadata change time moves on any write or rename of the file, so an unchanged time
    // proves it was not written.
    const qint64 changed = QFileInfo(store.path()).fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
    // Waits so that a rewrite would get a later time.
    QThread::msleep(20);
    EXPECT_TRUE(store.setValue("Settings", "DATABASE", "/home/me/ORV.MDB"));
    EXPECT_EQ(QFileInfo(store.path()).fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch(), changed)
        << "the file was written again";
    EXPECT_FALSE(QFileInfo::exists(store.path() + ".lock"));
    // A changed value is still written.
    EXPECT_TRUE(store.setValue("Settings", "DATABASE", "/home/me/Other.MDB"));
    EXPECT_EQ(store.value("Settings", "DATABASE").value_or(""), "/home/me/Other.MDB");
}
