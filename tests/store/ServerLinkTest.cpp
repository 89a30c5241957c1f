// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include "store/Engine.h"

#include <QCoreApplication>

#include <libpq-fe.h>

using store::Status;

namespace {

// A test database whose links the server can count: they carry a name of
// their own.
class ServerLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!PgServer::available(&why))
            GTEST_SKIP() << why.toStdString();
        // Tests run side by side on one server: each counts its own links.
        static int counter = 0;
        appName = QStringLiteral("linktest_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        db = PgServer::freshDatabase() + QStringLiteral(" application_name=") + appName;
        ASSERT_EQ(store::ensureSchema(db), Status::Ok) << store::openError(db).toStdString();
        ASSERT_EQ(store::executeDirectAll(db,
                                          {"INSERT INTO Images (ID, Collection, [Order], Show, Title) VALUES"
                                           " (1, 1, 1, 1, 'Dawn'), (2, 1, 2, 1, 'Dusk')",
                                           "INSERT INTO Backgrounds VALUES (1, x'4247'), (2, x'42474B')",
                                           "INSERT INTO Songs VALUES (1, 1, '/m/a.mid')"}),
                  Status::Ok);
    }

    // Server processes serving this test's links.
    int serverProcesses() const
    {
        PGconn *conn = PQconnectdb(PgServer::adminConnection().toUtf8().constData());
        const QByteArray name = appName.toUtf8();
        const char *values[] = {name.constData()};
        PGresult *res = PQexecParams(conn, "SELECT count(*) FROM pg_stat_activity WHERE application_name = $1", 1,
                                     nullptr, values, nullptr, nullptr, 0);
        const int n = PQresultStatus(res) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(res, 0, 0)).toInt() : -1;
        PQclear(res);
        PQfinish(conn);
        return n;
    }

    QString appName;
    QString db;
};

} // namespace

// A show reads its pictures, backgrounds and songs over one server
// process; an editor's source has its own, and every source reads its own
// rows.
TEST_F(ServerLinkTest, AShowsSourcesShareOneServerProcessAndAnEditorKeepsItsOwn)
{
    store::DataSource pics(db, QStringLiteral("SELECT * FROM Images WHERE [Order] > 0 ORDER BY [Order]"));
    store::DataSource backs(db, QStringLiteral("Backgrounds"));
    store::DataSource songs(db, QStringLiteral("Songs"));
    for (store::DataSource *ds : {&pics, &backs, &songs}) {
        ds->setReadOnly(true);
        ASSERT_EQ(ds->refresh(), Status::Ok);
    }
    EXPECT_EQ(serverProcesses(), 1);

    pics.recordset().moveLast();
    backs.recordset().moveLast();
    songs.recordset().moveFirst();
    EXPECT_EQ(pics.recordset().field(QStringLiteral("Title")).toString(), QStringLiteral("Dusk"));
    EXPECT_EQ(backs.recordset().field(QStringLiteral("Background")).toByteArray(), QByteArray("BGK"));
    EXPECT_EQ(songs.recordset().field(QStringLiteral("FileName")).toString(), QStringLiteral("/m/a.mid"));

    store::DataSource editor(db, QStringLiteral("Images"));
    ASSERT_EQ(editor.refresh(), Status::Ok);
    EXPECT_EQ(serverProcesses(), 2);
    // A change made over the editor's link reaches the show at its refresh.
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("UPDATE Images SET Title = 'Noon' WHERE ID = 2")), Status::Ok);
    ASSERT_EQ(pics.refresh(), Status::Ok);
    pics.recordset().moveLast();
    EXPECT_EQ(pics.recordset().field(QStringLiteral("Title")).toString(), QStringLiteral("Noon"));
}

// A connection that begins a transaction on a shared link moves to a link
// of its own first: what the others write is not undone with it.
TEST_F(ServerLinkTest, ATransactionNeverTakesInTheStatementsOfTheLinksOtherUsers)
{
    using store::detail::Sharing;
    Status s;
    auto writer = store::detail::connect(db, 1000, &s, nullptr, Sharing::ReadOnlyShared);
    ASSERT_TRUE(writer) << int(s);
    auto other = store::detail::connect(db, 1000, &s, nullptr, Sharing::ReadOnlyShared);
    ASSERT_TRUE(other) << int(s);
    EXPECT_EQ(serverProcesses(), 1);

    ASSERT_EQ(writer->begin(), Status::Ok);
    EXPECT_EQ(serverProcesses(), 2);
    ASSERT_EQ(writer->run("INSERT INTO Playlists VALUES (8, 'Undone')"), Status::Ok);
    ASSERT_EQ(other->run("INSERT INTO Playlists VALUES (9, 'Kept')"), Status::Ok);
    writer->rollback();

    store::detail::Rows rows;
    ASSERT_EQ(other->run("SELECT ID FROM Playlists ORDER BY ID", {}, &rows), Status::Ok);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.at(0, 0).toInt(), 9);
}
