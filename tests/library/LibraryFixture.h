// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestEnv.h"
#include "store/Database.h"
#include "store/DataSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QStringList>

#include <sqlite3.h>

// gtest looks up PrintTo for the argument's type, so with this a failing comparison of QStrings
// shows the text in quotes rather than raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace store {
// Declared inside store so argument-dependent lookup finds it for store::Status; a failure shows
// the numeric code followed by the status text.
inline void PrintTo(Status s, std::ostream *os)
{
    *os << code(s) << " (" << statusText(s).toStdString() << ")";
}
} // namespace store

// A fresh content database per test: collections 1 "Landscapes", 65000
// "Private Collection", 65001 "Private Collection II"; add pictures and
// backgrounds with the helpers.
class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database lives in the per-test folder of env, so each test starts from a new file.
        db = env.path(QStringLiteral("ORV.MDB"));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a file
        // without the schema.
        ASSERT_EQ(store::ensureSchema(db), store::Status::Ok);
        sql("INSERT INTO Collections VALUES (1, 'Landscapes'), (65000, 'Private Collection'),"
            " (65001, 'Private Collection II')");
    }

    // Opens its own connection for each call and closes it before asserting, so no handle stays
    // open while the code under test uses the same file.
    void sql(const QString &text)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
        char *err = nullptr;
        // sqlite3_exec runs each statement of text in turn and stops at the first error, whose
        // message lands in err.
        const int rc = sqlite3_exec(raw, text.toUtf8().constData(), nullptr, nullptr, &err);
        sqlite3_close(raw);
        // An ASSERT inside a helper only returns from the helper; the calling test goes on unless
        // it checks for a fatal failure.
        ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << text.toStdString();
    }

    // `count` pictures in `collection` numbered from `firstId`.
    void addPictures(int collection, int firstId, int count, const QString &file = QStringLiteral("/p/x.jpg"))
    {
        // The ID is also used as the Order value and in the title; addPictures(65000, 10, 2) gives
        // (10, 65000, 10, 1, '/p/x.jpg', 'T10', 5, 3, 0) and the same row for 11.
        QStringList rows;
        for (int i = 0; i < count; ++i)
            rows << QStringLiteral("(%1, %2, %1, 1, '%3', 'T%1', 5, 3, 0)").arg(firstId + i).arg(collection).arg(file);
        // A count of zero or less builds no rows and skips the INSERT, which would not parse with
        // an empty VALUES list.
        if (!rows.isEmpty())
            sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Effect,"
                               " FrameNum, Background) VALUES ")
                + rows.join(QLatin1Char(',')));
    }

    // Backgrounds 1..count, each a tiny blob naming its ID.
    void addBackgrounds(int count)
    {
        QStringList rows;
        for (int i = 1; i <= count; ++i)
            rows << QStringLiteral("(%1, x'%2')").arg(i).arg(QString::number(0x4200 + i, 16));
        if (!rows.isEmpty())
            sql(QStringLiteral("INSERT INTO Backgrounds VALUES ") + rows.join(QLatin1Char(',')));
    }

    // Returns the chosen column of every result row joined by single spaces, with NULL for SQL
    // NULL; rows 7 and 9 give "7 9", and a statement that fails to prepare gives an empty string.
    QString query(const QString &sqlText, int column = 0)
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(db).constData(), &raw);
        sqlite3_stmt *st = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(raw, sqlText.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto *t = sqlite3_column_text(st, column);
                out << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("NULL"));
            }
        }
        // sqlite3_finalize accepts a null statement, so this line also runs when prepare failed.
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return out.join(QLatin1Char(' '));
    }

    // A failed save is only a non-fatal failure, so the caller still gets the path and the test
    // goes on.
    QString writePicture(const QString &name, QSize size = QSize(64, 48), const char *format = "PNG")
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = env.path(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    TestEnv env;
    QString db;
};
