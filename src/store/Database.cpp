// SPDX-License-Identifier: GPL-3.0-or-later
#include "Database.h"

#include "Connection.h"
#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

namespace store {

namespace detail {

Status statusFromSqlite(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Status::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Status::Locked;
    case SQLITE_CONSTRAINT:
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_ROWID)
            return Status::DuplicateKey;
        return Status::SqlError;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Status::NotADatabase;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return Status::CannotOpen;
    case SQLITE_TOOBIG: return Status::FieldTooSmall;
    case SQLITE_MISMATCH: return Status::TypeMismatch;
    default: return Status::SqlError;
    }
}

bool onlyTrailingBlanks(const char *tail)
{
    for (; tail && *tail; ++tail) {
        const char c = *tail;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';')
            return false;
    }
    return true;
}

namespace {

enum class Kind { Missing, Empty, Foreign, Ours, OursIncomplete, NoTables };

struct Closer
{
    sqlite3 *db = nullptr;
    ~Closer() { sqlite3_close_v2(db); }
};

// Reads the first 16 bytes through SQLite's own handle on the file. A
// descriptor of our own, once closed, would drop every POSIX lock that this
// process's connections hold on the database; another process could then
// take the file for unused and delete the write-ahead log they write to.
// SQLite keeps such a descriptor open while its locks need it.
bool readHeader(const QString &path, QByteArray *head)
{
    Closer c;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE,
                        nullptr)
        != SQLITE_OK)
        return false;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(c.db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    char bytes[16] = {};
    const int rc = file->pMethods->xRead(file, bytes, int(sizeof bytes), 0);
    // A file shorter than the header reads as zero-filled: not SQLite.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return false;
    *head = QByteArray(bytes, int(sizeof bytes));
    return true;
}

// Looks at the file without writing to it: the header check keeps SQLite
// from ever opening a file that is not its own, and the table check runs on
// a read-only connection.
Kind classify(const QString &path, Status *status, int busyTimeoutMs)
{
    *status = Status::Ok;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        *status = Status::CannotOpen;
        return Kind::Missing;
    }
    if (!info.isReadable()) {
        *status = Status::CannotOpen;
        return Kind::Missing;
    }
    if (info.size() == 0)
        return Kind::Empty;
    QByteArray head;
    if (!readHeader(path, &head)) {
        *status = Status::CannotOpen;
        return Kind::Missing;
    }
    if (head != QByteArray("SQLite format 3\0", 16)) {
        *status = Status::NotADatabase;
        return Kind::Foreign;
    }

    Closer c;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
        *status = Status::CannotOpen;
        return Kind::Missing;
    }
    sqlite3_busy_timeout(c.db, busyTimeoutMs);
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(c.db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    QSet<QString> tables;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            tables.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower());
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        const Status s = statusFromSqlite(rc);
        *status = s == Status::Locked ? s : Status::NotADatabase;
        return Kind::Foreign;
    }
    if (tables.isEmpty())
        return Kind::NoTables;
    if (!tables.contains(QStringLiteral("collections")) || !tables.contains(QStringLiteral("images"))) {
        *status = Status::NotADatabase;
        return Kind::Foreign;
    }
    for (const QString &t : tableNames())
        if (!tables.contains(t.toLower()))
            return Kind::OursIncomplete;
    return Kind::Ours;
}

Status execAll(sqlite3 *db, const char *sql)
{
    return statusFromSqlite(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

Status openReadWrite(const QString &path, bool create, sqlite3 **out, int busyTimeoutMs = BusyTimeoutMs)
{
    // Each connection belongs to one thread, the user-interface thread.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return Status::CannotOpen;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // The file keeps the journal mode it has: switching it to WAL would leave
    // -wal and -shm files behind, break reading it from a read-only medium
    // and is unsafe on network file systems. A killed writer still loses
    // nothing it committed.
    execAll(db, "PRAGMA synchronous=FULL");
    *out = db;
    return Status::Ok;
}

Status createSchema(const QString &path, bool create)
{
    Closer c;
    Status s = openReadWrite(path, create, &c.db);
    if (!ok(s))
        return s;
    s = execAll(c.db, "BEGIN IMMEDIATE");
    if (!ok(s))
        return s;
    for (const char *sql : SchemaStatements) {
        s = execAll(c.db, sql);
        if (!ok(s)) {
            execAll(c.db, "ROLLBACK");
            return s;
        }
    }
    return execAll(c.db, "COMMIT");
}

} // namespace

Status checkFile(const QString &path, int busyTimeoutMs)
{
    Status s;
    switch (classify(path, &s, busyTimeoutMs)) {
    case Kind::Empty:
    case Kind::NoTables:
    case Kind::OursIncomplete: return createSchema(path, false);
    case Kind::Ours: return Status::Ok;
    case Kind::Missing:
    case Kind::Foreign: break;
    }
    return s;
}

Status openConnection(const QString &path, sqlite3 **db, int busyTimeoutMs)
{
    *db = nullptr;
    const Status s = checkFile(path, busyTimeoutMs);
    if (!ok(s))
        return s;
    return openReadWrite(path, false, db, busyTimeoutMs);
}

} // namespace detail

bool isSqliteDatabase(const QString &path)
{
    const QFileInfo info(path);
    QByteArray head;
    return info.isFile() && info.size() > 0 && detail::readHeader(path, &head)
        && head == QByteArray("SQLite format 3\0", 16);
}

Status openStatus(const QString &path)
{
    return detail::checkFile(path, BusyTimeoutMs);
}

Status ensureSchema(const QString &path)
{
    if (!QFileInfo::exists(path))
        return detail::createSchema(path, true);
    return openStatus(path);
}

Status executeDirect(const QString &databasePath, const QString &sql, int *changes, int busyTimeoutMs)
{
    if (changes)
        *changes = 0;
    detail::Closer c;
    Status s = detail::openConnection(databasePath, &c.db, busyTimeoutMs);
    if (!ok(s))
        return s;
    const QByteArray text = translateSql(sql).toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(c.db, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK)
        return detail::statusFromSqlite(rc);
    if (!st || !detail::onlyTrailingBlanks(tail)) {
        sqlite3_finalize(st);
        return Status::InvalidArgument;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) { }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return detail::statusFromSqlite(rc);
    if (changes)
        *changes = sqlite3_changes(c.db);
    return Status::Ok;
}

namespace {

Status runOne(sqlite3 *db, const QString &sql, int *changes)
{
    const QByteArray text = translateSql(sql).toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK)
        return detail::statusFromSqlite(rc);
    if (!st || !detail::onlyTrailingBlanks(tail)) {
        sqlite3_finalize(st);
        return Status::InvalidArgument;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) { }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return detail::statusFromSqlite(rc);
    if (changes)
        *changes += sqlite3_changes(db);
    return Status::Ok;
}

} // namespace

Status executeDirectAll(const QString &databasePath, const QStringList &statements, int *changes, int busyTimeoutMs)
{
    if (changes)
        *changes = 0;
    detail::Closer c;
    Status s = detail::openConnection(databasePath, &c.db, busyTimeoutMs);
    if (!ok(s))
        return s;
    // Room for every page a statement over a whole table touches, so none
    // is spilled to the log and read back before the commit (32 MB, freed
    // with the connection).
    sqlite3_exec(c.db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    // IMMEDIATE takes the write lock at once, so a busy file fails before
    // anything ran rather than in the middle.
    int rc = sqlite3_exec(c.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return detail::statusFromSqlite(rc);
    int total = 0;
    for (const QString &sql : statements) {
        s = runOne(c.db, sql, &total);
        if (!ok(s))
            break;
    }
    if (ok(s)) {
        rc = sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            s = detail::statusFromSqlite(rc);
    }
    if (!ok(s)) {
        sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return s;
    }
    if (changes)
        *changes = total;
    return Status::Ok;
}

QString translateSql(const QString &sql)
{
    // Jet allowed a column list in DELETE; SQLite reads none.
    static const QRegularExpression deleteStar(QStringLiteral("^(\\s*DELETE)\\s+\\*\\s+(FROM\\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStar, QStringLiteral("\\1 \\2"));
    return out;
}

std::optional<qint64> parseWholeNumber(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("\\A-?[0-9]+\\z"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool good = false;
    const qint64 v = text.toLongLong(&good);
    if (!good)
        return std::nullopt;
    return v;
}

SqlText &SqlText::append(const QString &literal)
{
    m_text += literal;
    return *this;
}

SqlText &SqlText::number(qint64 value)
{
    m_text += QString::number(value);
    return *this;
}

SqlText &SqlText::number(const QString &value)
{
    if (const auto v = parseWholeNumber(value))
        m_text += QString::number(*v);
    else
        m_ok = false;
    return *this;
}

std::optional<QString> SqlText::text() const
{
    if (!m_ok)
        return std::nullopt;
    return m_text;
}

} // namespace store
