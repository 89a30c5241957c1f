// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include <QElapsedTimer>
#include <QThread>

using store::Status;

namespace {

// Moves as a show does, without a query.
QString titleAt(store::DataSource &ds, int position)
{
    auto &rs = ds.recordset();
    rs.moveFirst();
    rs.move(position);
    return rs.field(QStringLiteral("Title")).toString();
}

} // namespace

// The server stops under a running show: the show's source keeps what it
// read, answers at once, and reads afresh once the server is back, without
// being opened again.
TEST(ServerFaultTest, AShowRunsOnThroughAStoppedServerAndPicksUpAgain)
{
    QString why;
    if (!PgServer::available(&why))
        GTEST_SKIP() << why.toStdString();
    PgServer::Private server;
    ASSERT_TRUE(server.started());
    const QString db = server.connection();
    ASSERT_EQ(store::ensureSchema(db), Status::Ok);
    ASSERT_EQ(store::executeDirectAll(db,
                                      {"INSERT INTO Images (ID, Collection, [Order], Show, Title) VALUES"
                                       " (1, 1, 1, 1, 'Dawn'), (2, 1, 2, 1, 'Dusk')"}),
              Status::Ok);
    store::DataSource show(db, QStringLiteral("SELECT * From Images WHERE [Order] > 0 ORDER BY [ID]"));
    show.setReadOnly(true);
    ASSERT_EQ(show.refresh(), Status::Ok);
    EXPECT_EQ(titleAt(show, 0), QStringLiteral("Dawn"));

    ASSERT_TRUE(server.pause());
    QThread::msleep(2100); // past the time field values are kept
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(titleAt(show, i % 2), i % 2 ? QStringLiteral("Dusk") : QStringLiteral("Dawn"));
        QThread::msleep(50);
    }
    EXPECT_LT(t.elapsed(), 3000) << "reads on a lost server must not wait";
    // A shuffled show goes to its next picture by the row's ID.
    auto &rs = show.recordset();
    ASSERT_EQ(rs.findFirst(QStringLiteral("ID=2")), Status::Ok);
    EXPECT_FALSE(rs.noMatch());
    EXPECT_EQ(rs.field(QStringLiteral("Title")).toString(), QStringLiteral("Dusk"));
    ASSERT_EQ(rs.findFirst(QStringLiteral("ID=3")), Status::Ok);
    EXPECT_TRUE(rs.noMatch());
    // A write from an editor meanwhile fails plainly.
    EXPECT_EQ(store::executeDirect(db, QStringLiteral("UPDATE Images SET Title='Noon' WHERE [ID]=1")),
              Status::CannotOpen);

    ASSERT_TRUE(server.resume());
    t.restart();
    Status written = Status::CannotOpen;
    while (t.elapsed() < 10000
           && (written = store::executeDirect(db, QStringLiteral("UPDATE Images SET Title='Noon' WHERE [ID]=1")))
               != Status::Ok)
        QThread::msleep(200);
    ASSERT_EQ(written, Status::Ok);
    t.restart();
    QString seen;
    while (t.elapsed() < 40000 && (seen = titleAt(show, 0)) != QLatin1String("Noon"))
        QThread::msleep(200);
    EXPECT_EQ(seen, QStringLiteral("Noon"));
}

// A server out of reach is named in the message; a password never is.
TEST(ServerFaultTest, MessagesNameTheHostAndNeverThePassword)
{
    const QString db = QStringLiteral("postgresql://someone:s3cret@127.0.0.1:1/orvane?connect_timeout=2");
    EXPECT_EQ(store::openStatus(db), Status::CannotOpen);
    // Asked why right after a failed open (as the program does), while the
    // next try waits: the answer still names the host.
    const QString other = QStringLiteral("host=127.0.0.1 port=1 password=s3cret dbname=x");
    EXPECT_EQ(store::openStatus(other), Status::CannotOpen);
    const QString message = store::openError(other);
    EXPECT_TRUE(message.contains(QLatin1String("127.0.0.1"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("s3cret"))) << message.toStdString();

    const struct
    {
        const char *name, *shown;
    } cases[] = {
        {"postgresql://someone:s3cret@db.home/orvane", "postgresql://someone@db.home/orvane"},
        {"postgresql://db.home/orvane?password=s3cret&sslmode=require", "postgresql://db.home/orvane?sslmode=require"},
        {"host=db.home password='a s3cret' dbname=orvane", "host=db.home dbname=orvane"},
        {"host=db.home dbname=orvane password=s3cret", "host=db.home dbname=orvane"},
        {"/home/ann/ORV.MDB", "/home/ann/ORV.MDB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(store::displayName(QString::fromLatin1(c.name)), QString::fromLatin1(c.shown)) << c.name;
}

// A statement of an editor's change that fails leaves none of the change
// behind.
TEST_P(StoreTest, AFailedChangeLeavesNothingHalfWritten)
{
    const QString before = imagesState();
    EXPECT_NE(store::executeDirectAll(db,
                                      {QStringLiteral("UPDATE Images SET [Order]=0, [Show]=FALSE WHERE [ID]=1"),
                                       QStringLiteral("UPDATE Nowhere SET Nothing=1")}),
              Status::Ok);
    EXPECT_EQ(imagesState(), before);
}

// A database that a newer version of the program has marked is read, never
// written.
TEST_P(StoreTest, ADatabaseOfANewerVersionIsNotWritten)
{
    const QString mark = GetParam() == Backend::Sqlite ? QStringLiteral("PRAGMA user_version=99")
                                                       : QStringLiteral("UPDATE \"OrvaneLayout\" SET \"Version\"=99");
    ASSERT_EQ(store::executeDirect(db, mark), Status::Ok);
    const QString before = imagesState();
    store::DataSource ds(db, QStringLiteral("Images"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    auto &rs = ds.recordset();
    ASSERT_EQ(rs.edit(), Status::Ok);
    rs.setField(QStringLiteral("Title"), QStringLiteral("Changed"));
    EXPECT_EQ(rs.update(), Status::ReadOnly);
    EXPECT_EQ(store::executeDirect(db, QStringLiteral("UPDATE Images SET [Order]=0 WHERE [ID]=1")), Status::ReadOnly);
    EXPECT_EQ(imagesState(), before);
}
