// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NoPermissionOverride.h"
#include "TestEnv.h"
#include "folders/FolderCollections.h"
#include "folders/FolderScanner.h"
#include "store/Database.h"
#include "store/Session.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

// A small photo of one colour.
inline QByteArray jpegBytes(QColor colour = Qt::darkGreen, QSize size = {16, 12})
{
    // A single-colour RGB32 image, encoded as JPEG into memory through a QBuffer, so no temporary
    // file is needed.
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return bytes;
}

// A content database with a bundled collection and the private one, and a
// photo folder under the test's own folder.
class FolderTest : public ::testing::Test
{
protected:
    // The two collections (1 and 65000) each hold one image. Tests compare them against bundled
    // after scanning, to prove a scan never touches rows outside its own collection.
    void SetUp() override
    {
        db = env.path(QStringLiteral("ORV.MDB"));
        root = env.path(QStringLiteral("Photos"));
        QDir().mkpath(root);
        ASSERT_EQ(store::ensureSchema(db), store::Status::Ok);
        exec("INSERT INTO Collections VALUES (1, 'Landscapes'), (65000, 'Private Collection');"
             "INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title) VALUES"
             " (1, 1, 1, 1, '/p/a.jpg', 'Dawn'), (65000, 65000, 65000, 1, '/p/x.jpg', 'Mine')");
        bundled = rows("SELECT * FROM Images");
    }

    // Uses a raw sqlite3 connection, separate from store::Session, so that rows can be seeded
    // before any store code opens the file.
    void exec(const char *sql)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
        char *error = nullptr;
        const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &error);
        const QString text = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        // Closed before the assertion, because ASSERT_EQ returns from the function and would
        // otherwise leak the handle.
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK) << text.toStdString();
    }

    // Rows of a query, each as its columns joined by '|'.
    QStringList rows(const char *sql)
    {
        QStringList out;
        store::Session s;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(s.open(db), store::Status::Ok);
        store::Query q(s, sql);
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.columns(); ++i)
                cols << q.text(i);
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    void photo(const QString &relative, QColor colour = Qt::darkGreen)
    {
        writeFile(root + u'/' + relative, jpegBytes(colour));
    }

    // Fails the test unless the folder is newly added; the stored row comes back through the out
    // parameter, so it can be passed to scan.
    folders::FolderRow addRoot(bool subfolders = true)
    {
        folders::FolderRow row;
        EXPECT_EQ(folders::addFolder(db, root, subfolders, &row), folders::AddOutcome::Added);
        return row;
    }

    // Each scan opens its own session, so it reads whatever earlier calls committed.
    folders::ScanResult scan(const folders::FolderRow &row, const folders::ScanHooks &hooks = {})
    {
        store::Session s;
        EXPECT_EQ(s.open(db), store::Status::Ok);
        return folders::scanFolder(s, row, hooks);
    }

    // FileName -> ID of the collection's pictures.
    QMap<QString, qint64> pictures(int collection)
    {
        QMap<QString, qint64> out;
        store::Session s;
        EXPECT_EQ(s.open(db), store::Status::Ok);
        store::Query q(s, "SELECT FileName, ID FROM Images WHERE Collection = ?1");
        q.bind(1, collection);
        // Keyed by FileName in a QMap, so keys() comes out sorted by path, which the tests compare
        // against.
        while (q.next())
            out.insert(q.text(0), q.integer(1));
        return out;
    }

    // Tests should check this before calling exiftool, which fails the test if the tool cannot
    // run.
    static bool haveExiftool() { return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(); }

    // Writes tags into a file with exiftool ("-XMP-dc:Title=..." each).
    static void exiftool(const QString &file, const QStringList &tags)
    {
        QProcess p;
        p.start(QStringLiteral("exiftool"),
                QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + tags + QStringList{file});
        // Waits at most 30 seconds. A non-zero exit fails the test and prints exiftool's error
        // output.
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // Owns the test's folder; SetUp places the database and the photo folder inside it.
    TestEnv env;
    QString db;
    QString root;
    QStringList bundled;
};
