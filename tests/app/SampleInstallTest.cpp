// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "app/SampleInstall.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

namespace {

// Opens the database read-only and returns the first column of each row as text. If prepare fails,
// the list is empty. A NULL value comes back from sqlite3_column_text as a null pointer and ends
// up as an empty string.
QStringList column(const QString &database, const char *sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    // sqlite3_finalize accepts a null statement, so this runs even when prepare failed.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// An installed sample as the install step leaves it: its database names the
// folder it was installed to (`root`), its ORVANE.INI says so, and it lies in
// `dir` (a staging or unpacked copy of that folder).
void makeSample(const QString &dir, const QString &root)
{
    QDir().mkpath(dir + "/Pictures");
    writeFile(dir + "/Pictures/a.png", "picture");
    writeFile(dir + "/WEB/ORVANE.HTM", "<html></html>");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/ORV.MDB").toUtf8().constData(), &db), SQLITE_OK);
    // Rows that exercise the path rewrite. Row 1 lies under root; row 2 lies elsewhere; row 3 is
    // NULL. Row 4 starts with root's text but is in a sibling folder ("root-other"). The song lies
    // under root.
    const QString sql = QString("CREATE TABLE Images (ID INTEGER PRIMARY KEY, FileName TEXT);"
                                "CREATE TABLE Songs (ID INTEGER PRIMARY KEY, FileName TEXT);"
                                "INSERT INTO Images VALUES (1, '%1/Pictures/a.png');"
                                "INSERT INTO Images VALUES (2, '/usr/share/backgrounds/b.jpg');"
                                "INSERT INTO Images VALUES (3, NULL);"
                                "INSERT INTO Images VALUES (4, '%1-other/c.png');"
                                "INSERT INTO Songs VALUES (1, '%1/Music/s.mid');")
                            .arg(root);
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The sample's ORVANE.INI names the database at `root`; without this file CopySampleContent
    // reports NoSample.
    ASSERT_TRUE(writePrivateProfileString("Settings", "DATABASE", root + "/ORV.MDB", dir + "/ORVANE.INI"));
}

TEST(SampleInstall, FirstStartCopiesTheSampleAndPointsItsPathsAtTheCopy)
{
    TestEnv env;
    // The sample sits in an unpacked copy of the installed folder, so its installed place must
    // come from its ORVANE.INI, not from where it lies.
    const QString sample = env.path("unpacked/usr/share/orvane/sample");
    makeSample(sample, "/usr/share/orvane/sample");
    const QString data = env.dataDir() + "/orvane";

    QString message;
    ASSERT_EQ(CopySampleContent(sample, data, env.windowsDir(), &message), SampleCopy::Copied) << message.toStdString();

    EXPECT_TRUE(QFile::exists(data + "/Pictures/a.png"));
    EXPECT_TRUE(QFile::exists(data + "/WEB/ORVANE.HTM"));
    EXPECT_FALSE(QFile::exists(data + "/ORVANE.INI"));
    // Only paths inside root are moved to the data folder. The sibling "sample-other" path and the
    // outside path stay as they were, and the NULL row reads as empty.
    EXPECT_EQ(column(data + "/ORV.MDB", "SELECT FileName FROM Images ORDER BY ID"),
              QStringList({data + "/Pictures/a.png", "/usr/share/backgrounds/b.jpg", "",
                           "/usr/share/orvane/sample-other/c.png"}));
    EXPECT_EQ(column(data + "/ORV.MDB", "SELECT FileName FROM Songs"), QStringList({data + "/Music/s.mid"}));
    // The copy's database is named in the Windows-folder ORVANE.INI, while the sample's own
    // ORVANE.INI is not copied.
    EXPECT_EQ(getPrivateProfileString("Settings", "DATABASE", "", env.windowsDir() + "/ORVANE.INI"), data + "/ORV.MDB");
    // The installed copy is left as it was.
    EXPECT_EQ(column(sample + "/ORV.MDB", "SELECT FileName FROM Songs"),
              QStringList({"/usr/share/orvane/sample/Music/s.mid"}));
    // No hidden ".sample-*" folder may be left in the data folder after a successful copy.
    EXPECT_TRUE(QDir(data).entryList({".sample-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST(SampleInstall, WhatTheUserHasStaysAsItIs)
{
    TestEnv env;
    const QString sample = env.path("share/orvane/sample");
    makeSample(sample, "/usr/share/orvane/sample");
    const QString data = env.dataDir() + "/orvane";
    writeFile(data + "/Pictures/a.png", "the user's own");

    // A file the user already has at a sample path keeps its content.
    ASSERT_EQ(CopySampleContent(sample, data, env.windowsDir()), SampleCopy::Copied);
    QFile own(data + "/Pictures/a.png");
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("the user's own"));

    // A database already there is named again, never replaced.
    writeFile(data + "/ORV.MDB", "the user's database");
    QFile::remove(env.windowsDir() + "/ORVANE.INI");
    // With a database already present, the result is AlreadyThere; the file is untouched but the
    // removed ORVANE.INI entry is written again.
    EXPECT_EQ(CopySampleContent(sample, data, env.windowsDir()), SampleCopy::AlreadyThere);
    QFile db(data + "/ORV.MDB");
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("the user's database"));
    EXPECT_EQ(getPrivateProfileString("Settings", "DATABASE", "", env.windowsDir() + "/ORVANE.INI"), data + "/ORV.MDB");
}

TEST(SampleInstall, NoSampleWithoutDatabaseOrItsInstalledPlace)
{
    TestEnv env;
    const QString data = env.dataDir() + "/orvane";
    // A folder with no database, or a sample without its ORVANE.INI, gives NoSample and copies no
    // database.
    EXPECT_EQ(CopySampleContent(env.path("nothing"), data, env.windowsDir()), SampleCopy::NoSample);
    const QString sample = env.path("sample");
    makeSample(sample, "/usr/share/orvane/sample");
    QFile::remove(sample + "/ORVANE.INI");
    EXPECT_EQ(CopySampleContent(sample, data, env.windowsDir()), SampleCopy::NoSample);
    EXPECT_FALSE(QFile::exists(data + "/ORV.MDB"));
    // A program that is not installed has no sample beside it.
    EXPECT_TRUE(InstalledSampleDir().isEmpty());
}

} // namespace
