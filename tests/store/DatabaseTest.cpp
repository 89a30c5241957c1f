// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include "store/RecordSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <sqlite3.h>

#include <csignal>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using store::Status;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs statements on a plain SQLite connection, as another program would.
void rawExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

QSet<QString> tablesOf(const QString &path)
{
    QSet<QString> out;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QString integrityCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    QString result;
    if (sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

const QSet<QString> kOurTables{QStringLiteral("Collections"), QStringLiteral("Images"), QStringLiteral("Backgrounds"),
                               QStringLiteral("Playlists"), QStringLiteral("Songs")};

} // namespace

TEST(DatabaseFileTest, FilesThatAreNotOursAreLeftByteForByte)
{
    TestEnv env;
    std::mt19937 gen(3);
    QByteArray random(64 * 1024, '\0');
    for (char &c : random)
        c = char(gen());
    QByteArray damaged = QByteArray("SQLite format 3\0", 16) + random.left(8000);

    const QString foreign = env.path(QStringLiteral("contacts.db"));
    rawExec(foreign, "CREATE TABLE Contacts (Name TEXT); INSERT INTO Contacts VALUES ('Ann')");

    const struct
    {
        const char *name;
        QByteArray bytes; // empty: the file is already there
        bool sqliteHeader;
    } cases[] = {
        {"random.mdb", random, false},
        {"text.mdb", QByteArray("[Settings]\r\nDATABASE=C:\\ORV.MDB\r\n"), false},
        {"damaged.mdb", damaged, true},
        {"contacts.db", QByteArray(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = env.path(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty())
            writeAll(path, c.bytes);
        const QByteArray before = readAll(path);
        const QStringList filesBefore = QDir(env.root()).entryList(QDir::Files);

        EXPECT_EQ(store::isSqliteDatabase(path), c.sqliteHeader);
        EXPECT_EQ(store::openStatus(path), Status::NotADatabase);
        EXPECT_EQ(store::ensureSchema(path), Status::NotADatabase);
        EXPECT_EQ(store::executeDirect(path, QStringLiteral("CREATE TABLE Images (ID INTEGER)")), Status::NotADatabase);
        store::DataSource ds(path, QStringLiteral("Images"));
        EXPECT_EQ(ds.refresh(), Status::NotADatabase);
        EXPECT_EQ(ds.recordset().moveFirst(), Status::NoCurrentRecord);

        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(QDir(env.root()).entryList(QDir::Files), filesBefore); // no journal or log beside it
    }
}

TEST(DatabaseFileTest, NewOrEmptyFilesGetTheSchema)
{
    TestEnv env;
    const QString missing = env.path(QStringLiteral("missing.mdb"));
    EXPECT_EQ(store::openStatus(missing), Status::CannotOpen);
    EXPECT_FALSE(QFile::exists(missing));

    EXPECT_EQ(store::ensureSchema(missing), Status::Ok);
    EXPECT_EQ(tablesOf(missing), kOurTables);

    const QString empty = env.path(QStringLiteral("empty.mdb"));
    writeAll(empty, QByteArray());
    EXPECT_EQ(store::openStatus(empty), Status::Ok);
    EXPECT_EQ(tablesOf(empty), kOurTables);

    const QString noTables = env.path(QStringLiteral("notables.mdb"));
    rawExec(noTables, "PRAGMA user_version=1");
    EXPECT_EQ(store::openStatus(noTables), Status::Ok);
    EXPECT_EQ(tablesOf(noTables), kOurTables);

    // A database of ours from before playlists existed gets the missing tables.
    const QString older = env.path(QStringLiteral("older.mdb"));
    rawExec(older,
            "CREATE TABLE Collections (ID INTEGER PRIMARY KEY, Name VARCHAR(50));"
            "CREATE TABLE Images (ID INTEGER PRIMARY KEY, Collection INTEGER);"
            "INSERT INTO Collections VALUES (1, 'Kept')");
    EXPECT_EQ(store::openStatus(older), Status::Ok);
    EXPECT_EQ(tablesOf(older), kOurTables);
    store::DataSource ds(older, QStringLiteral("Collections"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    EXPECT_EQ(ds.recordset().field(QStringLiteral("Name")).toString(), QStringLiteral("Kept"));
}

TEST_F(FileStoreTest, AFileLockedByAnotherWriterGivesLockedNotAHang)
{
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO Playlists VALUES (9, 'Held')", nullptr, nullptr, nullptr),
        SQLITE_OK);

    store::DataSource ds(db, QStringLiteral("Playlists"));
    ASSERT_EQ(ds.refresh(), Status::Ok); // readers are not held up by a writer
    EXPECT_EQ(ds.recordset().recordCount(), 2);
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(ds.recordset().addNew(), Status::Ok);
    ds.recordset().setField(QStringLiteral("ID"), 3);
    EXPECT_EQ(ds.recordset().update(), Status::Locked);
    EXPECT_EQ(store::executeDirect(db, QStringLiteral("DELETE * from Songs WHERE [PlaylistID] =1")), Status::Locked);
    EXPECT_LT(t.elapsed(), 4 * store::BusyTimeoutMs);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(ds.recordset().update(), Status::Ok); // the add survived the refusal
}

TEST_F(FileStoreTest, KillDuringAddsLosesNoCommittedRow)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child adds songs until it is killed, reporting each committed ID.
        close(fds[0]);
        store::DataSource ds(db, QStringLiteral("Songs"));
        if (ds.refresh() != Status::Ok)
            _exit(2);
        store::RecordSet &rs = ds.recordset();
        for (qint32 id = 100;; ++id) {
            rs.addNew();
            rs.setField(QStringLiteral("ID"), id);
            rs.setField(QStringLiteral("PlaylistID"), 1);
            rs.setField(QStringLiteral("FileName"), QStringLiteral("/m/%1.mid").arg(id));
            if (rs.update() != Status::Ok)
                _exit(3);
            if (write(fds[1], &id, sizeof id) != sizeof id)
                _exit(4);
        }
    }
    close(fds[1]);
    QList<qint32> reported;
    auto readSome = [&](int timeoutMs) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        qint32 id;
        if (read(fds[0], &id, sizeof id) != sizeof id)
            return false;
        reported << id;
        return true;
    };
    while (reported.size() < 150 && readSome(20000)) { }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    while (readSome(0)) { }
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";
    ASSERT_GE(reported.size(), 150);

    EXPECT_EQ(integrityCheck(db), QStringLiteral("ok"));
    store::DataSource songs(db, QStringLiteral("Songs"));
    ASSERT_EQ(songs.refresh(), Status::Ok);
    for (qint32 id : std::as_const(reported)) {
        ASSERT_EQ(songs.recordset().findFirst(QStringLiteral("ID=%1").arg(id)), Status::Ok);
        EXPECT_FALSE(songs.recordset().noMatch()) << id;
    }
}

TEST_F(FileStoreTest, CheckingTheFileKeepsTheLocksOfOpenConnections)
{
    // A database in WAL mode (it keeps its mode: the program never switches
    // it), and a connection of this process reading and writing through the log.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    store::DataSource songs(db, QStringLiteral("Songs"));
    ASSERT_EQ(songs.refresh(), Status::Ok);
    // Every new connection checks the file first; that check must not drop
    // the locks the open connection holds...
    EXPECT_EQ(store::openStatus(db), Status::Ok);
    EXPECT_TRUE(store::isSqliteDatabase(db));
    // ...or another program that opens and closes the file takes it for
    // unused and deletes the log this connection writes to.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {db, QStringLiteral("SELECT count(*) FROM Songs")}), 0);
    EXPECT_TRUE(QFile::exists(db + QStringLiteral("-wal")));
    auto &rs = songs.recordset();
    ASSERT_EQ(rs.addNew(), Status::Ok);
    rs.setField(QStringLiteral("ID"), 9);
    rs.setField(QStringLiteral("PlaylistID"), 2);
    ASSERT_EQ(rs.update(), Status::Ok);
    EXPECT_EQ(ids(QStringLiteral("Songs")), QStringList({"1", "2", "3", "9"})) << "the new song is lost";
}

namespace {

QString journalMode(const QString &path)
{
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return mode;
}

} // namespace

// Opening a database once switched it to WAL for good, leaving -wal and -shm
// files that break reading it from a read-only medium.
TEST_F(FileStoreTest, OpeningLeavesTheJournalModeAsItWas)
{
    // Only these two are kept in the file; the others last one connection.
    for (const char *mode : {"delete", "wal"}) {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, (QByteArray("PRAGMA journal_mode=") + mode).constData(), nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        {
            store::DataSource pics(db, QStringLiteral("SELECT * From Images WHERE [Order] > 0"));
            pics.setReadOnly(true);
            ASSERT_EQ(pics.refresh(), Status::Ok) << mode;
            EXPECT_EQ(pics.recordset().recordCount(), 4);
            store::DataSource lists(db, QStringLiteral("Playlists"));
            ASSERT_EQ(lists.refresh(), Status::Ok);
            ASSERT_EQ(lists.recordset().addNew(), Status::Ok);
            lists.recordset().setField(QStringLiteral("ID"), 9);
            EXPECT_EQ(lists.recordset().update(), Status::Ok);
            EXPECT_EQ(store::executeDirect(db, QStringLiteral("DELETE * from Playlists WHERE [ID] = 9")), Status::Ok);
        }
        EXPECT_EQ(journalMode(db), QString(mode));
        if (QByteArray(mode) != "wal") {
            EXPECT_FALSE(QFile::exists(db + "-wal")) << mode;
            EXPECT_FALSE(QFile::exists(db + "-shm")) << mode;
        }
    }
}

// A database on a medium nothing may write to (here an immutable file, as
// root can set it) still opens for the show.
TEST_F(FileStoreTest, AReadOnlyCopyStillShows)
{
    if (geteuid() != 0 || QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), db}) != 0)
        GTEST_SKIP() << "needs root and chattr";
    struct Mutable
    {
        QString path;
        ~Mutable() { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path}); }
    } restore{db};
    EXPECT_EQ(store::openStatus(db), Status::Ok);
    store::DataSource pics(db, QStringLiteral("SELECT * From Images WHERE [Order] > 0 ORDER BY [ID]"));
    pics.setReadOnly(true);
    ASSERT_EQ(pics.refresh(), Status::Ok);
    EXPECT_EQ(pics.recordset().recordCount(), 4);
    EXPECT_EQ(pics.recordset().field(QStringLiteral("Title")).toString(), QStringLiteral("Dawn"));
    store::DataSource backs(db, QStringLiteral("Backgrounds"));
    backs.setReadOnly(true);
    ASSERT_EQ(backs.refresh(), Status::Ok);
    EXPECT_EQ(backs.recordset().blob(QStringLiteral("Background")), QByteArray("BG"));
}
