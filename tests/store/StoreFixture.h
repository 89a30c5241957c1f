// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PgServer.h"
#include "TestEnv.h"
#include "store/Database.h"
#include "store/DataSource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <ostream>
#include <string>
#include <tuple>

namespace store {
inline void PrintTo(Status s, std::ostream *os)
{
    *os << code(s) << " (" << statusText(s).toStdString() << ")";
}
} // namespace store

enum class Backend { Sqlite, Postgres };

// A small content database made fresh for each test, in an SQLite file or
// on the test PostgreSQL server:
//   Collections 1 "Landscapes", 2 "Patterns", 65000 "Private Collection"
//   Images (ID:Order:Show) 1:3:1 2:0:0 3:1:1 (collection 1), 4:2:1 5:-1:0
//   (collection 2), 65000:65000:1 (collection 65000); 2 and 4 keep their
//   picture in `Image`
//   Backgrounds 1, 2; Playlists 1 "Calm", 2 "Lively"; Songs 1, 2 (list 1), 3 (list 2)
class StoreBase : public ::testing::Test
{
protected:
    virtual Backend backend() const { return Backend::Sqlite; }

    void SetUp() override
    {
        if (backend() == Backend::Postgres) {
            QString why;
            if (!PgServer::available(&why))
                GTEST_SKIP() << why.toStdString();
            db = PgServer::freshDatabase();
        } else {
            db = env.path(QStringLiteral("ORV.MDB"));
        }
        ASSERT_EQ(store::ensureSchema(db), store::Status::Ok) << store::openError(db).toStdString();
        // One transaction keeps the fixture quick.
        ASSERT_EQ(
            store::executeDirectAll(
                db,
                {"INSERT INTO Collections VALUES (1, 'Landscapes'), (2, 'Patterns'), (65000, 'Private Collection')",
                 "INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Background, Image) VALUES"
                 " (1, 1, 3, 1, '/p/a.jpg', 'Dawn', 2, NULL),"
                 " (2, 1, 0, 0, NULL, 'Stored', NULL, x'494D4732'),"
                 " (3, 1, 1, 1, '/p/c.png', NULL, 0, NULL),"
                 " (4, 2, 2, 1, '', 'Tiles', 7, x'494D4734'),"
                 " (5, 2, -1, 0, '/p/e.bmp', NULL, 1, NULL),"
                 " (65000, 65000, 65000, 1, '/p/x.jpg', 'Mine', NULL, NULL)",
                 "INSERT INTO Backgrounds VALUES (1, x'4247'), (2, x'42474B')",
                 "INSERT INTO Playlists VALUES (1, 'Calm'), (2, 'Lively')",
                 "INSERT INTO Songs VALUES (1, 1, '/m/a.mid'), (2, 1, '/m/b.wav'), (3, 2, '/m/c.mid')"}),
            store::Status::Ok);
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

// The same tests on both stores.
class StoreTest : public StoreBase, public ::testing::WithParamInterface<Backend>
{
protected:
    Backend backend() const override { return GetParam(); }
};

// A table of cases, each run on both stores.
template<typename Case>
class StoreCaseTest : public StoreBase, public ::testing::WithParamInterface<std::tuple<Backend, Case>>
{
protected:
    Backend backend() const override { return std::get<0>(this->GetParam()); }
    const Case &param() const { return std::get<1>(this->GetParam()); }
};

inline std::string storeName(Backend b)
{
    return b == Backend::Sqlite ? "Sqlite" : "Postgres";
}

#define ORVANE_BOTH_STORES ::testing::Values(Backend::Sqlite, Backend::Postgres)

// Tests of what only a database file has (locks, journal, file modes).
using FileStoreTest = StoreBase;
