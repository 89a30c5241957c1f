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
#include <QRandomGenerator>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ValueCase {
    const char *name;
    QString value;
};

class SettingsValueTest : public ::testing::TestWithParam<ValueCase>
{
};

} // namespace

TEST_P(SettingsValueTest, ComesBackExactlyAsWritten)
{
    TestEnv env;
    SettingsFile store;
    ASSERT_TRUE(store.setValue("Settings", "Value", GetParam().value));
    ASSERT_TRUE(store.setValue("Settings", "After", "next"));
    EXPECT_EQ(store.value("Settings", "Value"), GetParam().value);
    EXPECT_EQ(store.value("Settings", "After"), QString("next"));
    // A fresh reader of the file on disk sees the same.
    EXPECT_EQ(SettingsFile(Paths::userStoreFile()).value("settings", "value"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsValueTest,
    ::testing::Values(ValueCase{"Empty", QString("")},
                      ValueCase{"Blanks", QString("  padded both sides  ")},
                      ValueCase{"Quotes", QString("say \"hi\" and 'bye'")},
                      ValueCase{"LeadingQuote", QString("\"quoted\"")},
                      ValueCase{"WindowsPath", QString("C:\\PICS\\ORV.MDB")},
                      ValueCase{"Punctuation", QString("a,b;c=d[e]#f")},
                      ValueCase{"NonAscii", QString::fromUtf8("Größe – 日本 ✓")},
                      ValueCase{"LineBreaks", QString("one\r\ntwo\nthree\r")},
                      ValueCase{"ControlChars", QString("tab\there") + QChar(0) + QChar(7) + "\\n"},
                      ValueCase{"Hash", QString("$argon2id$v=19$m=65536,t=2,p=1$abc$def")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsFile, SectionAndKeyNamesIgnoreCase)
{
    TestEnv env;
    SettingsFile store;
    ASSERT_TRUE(store.setValue("Settings", "Delay", "60"));
    ASSERT_TRUE(store.setValue("SETTINGS", "delay", "90"));
    EXPECT_EQ(store.value("settings", "DELAY"), QString("90"));
    // Rewriting the key kept one line, spelled as first written.
    const QByteArray bytes = readBytes(store.path());
    EXPECT_EQ(bytes.count("Delay=90"), 1);
    EXPECT_EQ(bytes.count("[Settings]"), 1);
    EXPECT_FALSE(store.value("Other", "Delay"));
}

TEST(SettingsFile, RefusesNamesThatWouldNotReadBack)
{
    TestEnv env;
    SettingsFile store;
    for (const QString &bad : {QString(), QString(" lead"), QString("a=b"), QString("[x"),
                               QString(";c"), QString("two\nlines")})
        EXPECT_FALSE(store.setValue("Settings", bad, "v")) << qPrintable(bad);
    EXPECT_FALSE(store.setValue("Sec]tion", "Key", "v"));
    EXPECT_FALSE(QFile::exists(store.path()));
}

TEST(SettingsFile, DamagedFilesReadWhatParsesAndStayWritable)
{
    const QByteArray good = "[Settings]\nDelay=45\nMusic=True\n";
    const QByteArray cases[] = {
        QByteArray(),
        good.left(good.size() - 4),  // truncated in the last value
        QByteArray("\xff\xfe\x00\x01[Sett\x00ings\n\x80\x81=\x82\n", 20) + good,
        QByteArray("[Settings]\nName=\"unterminated\\\n"),
    };
    QRandomGenerator rng(7);
    QByteArray garbage(4096, '\0');
    for (char &c : garbage)
        c = char(rng.bounded(256));
    TestEnv env;
    SettingsFile store;
    for (const QByteArray &bytes : {cases[0], cases[1], cases[2], cases[3], garbage}) {
        writeFile(store.path(), bytes);
        const auto delay = store.value("Settings", "Delay");
        if (bytes.contains("Delay=45\n")) {
            EXPECT_EQ(delay, QString("45"));
        }
        EXPECT_FALSE(store.value("Settings", "Name"));
        ASSERT_TRUE(store.setValue("Settings", "Written", "yes"));
        EXPECT_EQ(store.value("Settings", "Written"), QString("yes"));
    }
}

TEST(SettingsFile, TwoProcessesWritingDifferentKeysLoseNeither)
{
    TestEnv env;
    const int perProcess = 40;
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
    QFile lock(store.path() + ".lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    lock.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime);
    lock.close();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(store.setValue("Settings", "Delay", "90"));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(store.value("Settings", "Delay").value_or(""), "90");
}

TEST(SettingsFile, KillDuringWritesNeverLeavesADamagedFile)
{
    TestEnv env;
    SettingsFile store;
    const QString big(2000, QLatin1Char('x'));
    ASSERT_TRUE(store.setValue("Settings", "Counter", "0"));
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 1;; ++i) {
                SettingsFile().setValue("Settings", "Counter", QString::number(i));
                SettingsFile().setValue("Settings", "Filler" + QString::number(i % 50), big);
            }
        }
        usleep(30000 + 17000 * round);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Whole lines only: the counter is a number and every filler is complete.
        bool ok = false;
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
    ASSERT_TRUE(store.setValues("Settings", {{"Delay", "45"}, {"Music", "True"}, {"Path", "C:\\x=y"}}));
    EXPECT_EQ(store.value("settings", "delay"), "45");
    EXPECT_EQ(store.value("Settings", "Music"), "True");
    EXPECT_EQ(store.value("Settings", "Path"), "C:\\x=y");
    EXPECT_FALSE(store.setValues("Settings", {{"Delay", "60"}, {"Bad=Key", "1"}}));
    EXPECT_EQ(store.value("Settings", "Delay"), "45");
}
