// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestEnv.h"
#include "store/Database.h"
#include "store/DataSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <ostream>

namespace store {
inline void PrintTo(Status s, std::ostream *os)
{
    *os << code(s) << " (" << statusText(s).toStdString() << ")";
}
} // namespace store

// A small content database made fresh for each test:
//   Collections 1 "Landscapes", 2 "Patterns", 65000 "Private Collection"
//   Images (ID:Order:Show) 1:3:1 2:0:0 3:1:1 (collection 1), 4:2:1 5:-1:0
//   (collection 2), 65000:65000:1 (collection 65000); 2 and 4 keep their
//   picture in `Image`
//   Backgrounds 1, 2; Playlists 1 "Calm", 2 "Lively"; Songs 1, 2 (list 1), 3 (list 2)
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = env.path(QStringLiteral("ORV.MDB"));
        ASSERT_EQ(store::ensureSchema(db), store::Status::Ok);
        // One transaction on a plain connection keeps the fixture quick.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
        const int rc = sqlite3_exec(
            raw,
            "BEGIN;"
            "INSERT INTO Collections VALUES (1, 'Landscapes'), (2, 'Patterns'), (65000, 'Private Collection');"
            "INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Background, Image) VALUES"
            " (1, 1, 3, 1, '/p/a.jpg', 'Dawn', 2, NULL),"
            " (2, 1, 0, 0, NULL, 'Stored', NULL, x'494D4732'),"
            " (3, 1, 1, 1, '/p/c.png', NULL, 0, NULL),"
            " (4, 2, 2, 1, '', 'Tiles', 7, x'494D4734'),"
            " (5, 2, -1, 0, '/p/e.bmp', NULL, 1, NULL),"
            " (65000, 65000, 65000, 1, '/p/x.jpg', 'Mine', NULL, NULL);"
            "INSERT INTO Backgrounds VALUES (1, x'4247'), (2, x'42474B');"
            "INSERT INTO Playlists VALUES (1, 'Calm'), (2, 'Lively');"
            "INSERT INTO Songs VALUES (1, 1, '/m/a.mid'), (2, 1, '/m/b.wav'), (3, 2, '/m/c.mid');"
            "COMMIT",
            nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK);
    }

    // IDs of a record source in the order the record set walks them.
    QStringList ids(const QString &source)
    {
        store::DataSource ds(db, source);
        EXPECT_EQ(ds.refresh(), store::Status::Ok) << source.toStdString();
        QStringList out;
        auto &rs = ds.recordset();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.field(QStringLiteral("ID")).toString();
        return out;
    }

    // "ID:Order:Show" of every picture, in ID order.
    QString imagesState()
    {
        store::DataSource ds(db, QStringLiteral("Images"));
        EXPECT_EQ(ds.refresh(), store::Status::Ok);
        QStringList out;
        auto &rs = ds.recordset();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1:%2:%3")
                       .arg(rs.field(QStringLiteral("ID")).toString(), rs.field(QStringLiteral("Order")).toString(),
                            rs.field(QStringLiteral("Show")).toString());
        return out.join(QLatin1Char(' '));
    }

    TestEnv env;
    QString db;
};
