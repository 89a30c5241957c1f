// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite store: a database file on a local or shared disk.
#include "Database.h"
#include "Engine.h"
#include "Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>
#include <sys/stat.h>

#include <unordered_map>

namespace store::detail {

namespace {

// Lets a unique_ptr own a connection. sqlite3_close_v2 still completes when prepared statements
// remain; the handle is closed once the last of them is finalized.
struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Only the low byte, the primary code, picks the case, so every extended code lands in its family.
// Constraint failures alone look at the full code: SQLITE_CONSTRAINT_UNIQUE (19 | 8<<8 = 2067)
// gives DuplicateKey, while SQLITE_CONSTRAINT_NOTNULL gives SqlError.
Status statusFromSqlite(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    // sqlite3_step reports success as ROW or DONE, so both count as Ok.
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

// True when the text after a prepared statement holds only whitespace and semicolons, or is null.
// "SELECT 1;;\n" passes; "SELECT 1; SELECT 2" does not.
bool onlyTrailingBlanks(const char *tail)
{
    for (; tail && *tail; ++tail) {
        const char c = *tail;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';')
            return false;
    }
    return true;
}

// Extended result codes are turned on here so statusFromSqlite can tell a unique-key clash from
// other constraint failures. sqlite3_open_v2 may hand back a handle even when it fails. Wrapping
// that handle first lets reset close it, so a failure yields an empty Db.
Db openFile(const QString &path, int flags)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK)
        db.reset();
    return db;
}

// Prepares only the first statement of sql and puts the result code in rc. When `single` is given,
// it is true only if a statement was made and nothing but blanks follows it. A text of only blanks
// gives a null statement together with SQLITE_OK, and therefore single is false.
Statement prepare(sqlite3 *db, const QByteArray &sql, int *rc, bool *single = nullptr)
{
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    *rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, &tail);
    Statement st(raw);
    if (single)
        *single = st && onlyTrailingBlanks(tail);
    return st;
}

// Missing covers a path that is unreadable or cannot be opened. Foreign is a non-SQLite file, or
// an SQLite file lacking collections or images. OursIncomplete has both of those tables but lacks
// another name from tableNames.
enum class Kind { Missing, Empty, Foreign, Ours, OursIncomplete, NoTables };

// Reads the first 16 bytes through SQLite's own handle on the file. A
// descriptor of our own, once closed, would drop every POSIX lock that this
// process's connections hold on the database; another process could then
// take the file for unused and delete the write-ahead log they write to.
// SQLite keeps such a descriptor open while its locks need it.
bool readHeader(const QString &path, QByteArray *head)
{
    const Db db = openFile(path, SQLITE_OPEN_READONLY);
    if (!db)
        return false;
    sqlite3_file *file = nullptr;
    // SQLITE_FCNTL_FILE_POINTER hands back SQLite's own sqlite3_file for the main database. Its
    // xRead reads through the descriptor SQLite already holds.
    if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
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
    // A directory or an unreadable file is reported as CannotOpen before SQLite touches it.
    if (!info.exists() || !info.isFile() || !info.isReadable()) {
        *status = Status::CannotOpen;
        return Kind::Missing;
    }
    // A zero-length file counts as a new database, and checkFile gives it the schema.
    if (info.size() == 0)
        return Kind::Empty;
    QByteArray head;
    if (!readHeader(path, &head)) {
        *status = Status::CannotOpen;
        return Kind::Missing;
    }
    // Compares all 16 header bytes, including the final NUL. A zero-filled short read never
    // matches.
    if (head != QByteArray("SQLite format 3\0", 16)) {
        *status = Status::NotADatabase;
        return Kind::Foreign;
    }

    const Db db = openFile(path, SQLITE_OPEN_READONLY);
    if (!db) {
        *status = Status::CannotOpen;
        return Kind::Missing;
    }
    // If another process holds the lock, the table query waits up to busyTimeoutMs before failing
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    int rc = SQLITE_OK;
    const Statement st = prepare(db.get(), "SELECT name FROM sqlite_master WHERE type='table'", &rc);
    QSet<QString> tables;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            tables.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0))).toLower());
    // When prepare fails, rc is still its error code and lands here. A busy or locked file stays
    // Locked so the caller can try again. Any other failure, such as a damaged schema, marks the
    // file foreign.
    if (rc != SQLITE_DONE) {
        const Status s = statusFromSqlite(rc);
        *status = s == Status::Locked ? s : Status::NotADatabase;
        return Kind::Foreign;
    }
    if (tables.isEmpty())
        return Kind::NoTables;
    // The names were lowered as they were read, so "Images" and "IMAGES" both match.
    if (!tables.contains(QStringLiteral("collections")) || !tables.contains(QStringLiteral("images"))) {
        *status = Status::NotADatabase;
        return Kind::Foreign;
    }
    // Once collections and images are present, a missing name from tableNames means the file is
    // completed rather than refused.
    for (const QString &t : tableNames())
        if (!tables.contains(t.toLower()))
            return Kind::OursIncomplete;
    return Kind::Ours;
}

// sqlite3_exec runs every statement in sql in turn and discards rows. Only the code is kept, so
// SQLite's message text is not recorded anywhere.
Status execAll(sqlite3 *db, const char *sql)
{
    return statusFromSqlite(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// Without `create`, a missing file fails to open instead of being made empty.
Db openReadWrite(const QString &path, bool create, int busyTimeoutMs)
{
    // Each connection belongs to one thread, the user-interface thread.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    Db db = openFile(path, flags);
    if (!db)
        return db;
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    // The file keeps the journal mode it has: switching it to WAL would leave
    // -wal and -shm files behind, break reading it from a read-only medium
    // and is unsafe on network file systems. A killed writer still loses
    // nothing it committed.
    execAll(db.get(), "PRAGMA synchronous=FULL");
    return db;
}

// The device and inode pair names the file itself, not its path. A replaced or renamed file gives
// a different pair, and a deleted one makes stat fail.
bool fileIdentity(const QString &path, dev_t *device, ino_t *inode)
{
    struct stat st
    { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

// A file that is empty, has no tables, or lacks some of the program's tables is given the schema
// on the existing file (create is false). A missing or foreign file passes classify's status
// through.
Status checkFile(const QString &path, int busyTimeoutMs)
{
    Status s;
    switch (classify(path, &s, busyTimeoutMs)) {
    case Kind::Empty:
    case Kind::NoTables:
    case Kind::OursIncomplete: return createSqliteSchema(path, false);
    case Kind::Ours: return Status::Ok;
    case Kind::Missing:
    case Kind::Foreign: break;
    }
    return s;
}

// One SQLite handle, used by one thread. Statements are translated, prepared once and cached by
// their program text. Each run binds ?1..?n, steps to the end, then resets the statement for the
// next run.
class SqliteConnection final : public Connection
{
public:
    SqliteConnection(Db db, const QString &path)
        : m_db(std::move(db))
        , m_path(QFileInfo(path).absoluteFilePath())
    {
        fileIdentity(m_path, &m_device, &m_inode);
        Rows rows;
        if (ok(run("PRAGMA user_version", {}, &rows)) && rows.count() == 1)
            m_writable = rows.at(0, 0).toLongLong() <= LayoutVersion;
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    // Rows are stored flat, one row after another, with `columns` values per row. Reset and
    // clear_bindings follow every step loop, failed or not, so the cached statement keeps no
    // values from this call.
    Status run(const QByteArray &sql, const std::vector<QVariant> &params = {}, Rows *rows = nullptr,
               qint64 *changes = nullptr) override
    {
        sqlite3_stmt *st = statement(sql);
        if (!st)
            return m_prepareStatus;
        for (size_t i = 0; i < params.size(); ++i)
            bind(st, int(i) + 1, params[i]);
        if (rows) {
            rows->columns = sqlite3_column_count(st);
            rows->values.clear();
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (rows)
                for (int c = 0; c < rows->columns; ++c)
                    rows->values.push_back(value(st, c));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE)
            return fail(rc);
        // sqlite3_changes64 counts rows of the last INSERT, UPDATE or DELETE. After a SELECT it
        // still gives the earlier count.
        if (changes)
            *changes = sqlite3_changes64(m_db.get());
        return Status::Ok;
    }

    // The key column name is ignored because SQLite always knows the rowid of the row just
    // inserted. newKey is only written on success.
    Status insert(const QByteArray &sql, const std::vector<QVariant> &params, const QByteArray &,
                  qint64 *newKey) override
    {
        const Status s = run(sql, params, nullptr, nullptr);
        if (ok(s))
            *newKey = sqlite3_last_insert_rowid(m_db.get());
        return s;
    }

    // IMMEDIATE takes the write lock at once. A second writer therefore waits the busy timeout
    // here instead of failing at its first write inside the transaction.
    Status begin() override { return plain("BEGIN IMMEDIATE"); }
    Status commit() override { return plain("COMMIT"); }
    // ROLLBACK outside a transaction is an error, and it would overwrite lastError with a
    // misleading message.
    void rollback() override
    {
        if (inTransaction())
            plain("ROLLBACK");
    }
    // SQLite leaves autocommit mode exactly while a transaction is open.
    bool inTransaction() const override { return !sqlite3_get_autocommit(m_db.get()); }

    // Finds the table ignoring case and returns it as the file spells it; for example, "images"
    // finds "Images".
    std::optional<QString> tableName(const QString &name) override
    {
        Rows rows;
        run("SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", {name}, &rows);
        if (rows.count() == 0)
            return std::nullopt;
        return rows.at(0, 0).toString();
    }

    // In table_info, column 1 is the name, column 2 the declared type, and column 5 the column's
    // place in the primary key (0 when outside it). Double quotes inside the table name are
    // doubled, so any name reads as one identifier.
    std::vector<ColumnInfo> columns(const QString &table) override
    {
        std::vector<ColumnInfo> out;
        Rows rows;
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        run("PRAGMA table_info(\"" + quoted.toUtf8() + "\")", {}, &rows);
        int pkCount = 0;
        for (int r = 0; r < rows.count(); ++r) {
            ColumnInfo c;
            c.name = rows.at(r, 1).toString();
            const QString type = rows.at(r, 2).toString().toUpper();
            const int pk = rows.at(r, 5).toInt();
            pkCount += pk > 0;
            // SQLite's own affinity rules decide what a declared type holds.
            const bool integer = type.contains(QLatin1String("INT"));
            const bool text = !integer
                && (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
                    || type.contains(QLatin1String("TEXT")));
            const bool blob = !integer && !text && (type.isEmpty() || type.contains(QLatin1String("BLOB")));
            c.kind = integer ? ColumnInfo::Integer
                : text       ? ColumnInfo::Text
                : blob       ? ColumnInfo::Blob
                             : ColumnInfo::Real;
            // Only a single INTEGER primary key aliases rowid. "INT PRIMARY KEY" does not, so the
            // type must be exactly INTEGER.
            c.key = pk == 1 && type == QLatin1String("INTEGER");
            static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
            // "VARCHAR(40)" gives size 40. A number in a non-text type such as "DECIMAL(10)" is
            // matched but not used.
            if (const auto m = sizeRe.match(type); text && m.hasMatch())
                c.size = m.captured(1).toInt();
            out.push_back(c);
        }
        // In a composite key the columns number 1, 2 and so on. The column numbered 1 is then not
        // a key by itself, so every mark is cleared.
        if (pkCount != 1)
            for (ColumnInfo &c : out)
                c.key = false;
        return out;
    }

    // Every ordinary table has a rowid, whatever key it declares.
    QByteArray keyColumn(const std::vector<ColumnInfo> &) const override { return "rowid"; }
    qint64 lastInsertId() override { return sqlite3_last_insert_rowid(m_db.get()); }
    void setBusyTimeout(int ms) override { sqlite3_busy_timeout(m_db.get(), ms); }

    // False once the path names another file, or no file at all, compared with what the
    // constructor recorded.
    bool stillCurrent() const override
    {
        dev_t device = 0;
        ino_t inode = 0;
        return fileIdentity(m_path, &device, &inode) && device == m_device && inode == m_inode;
    }

private:
    // Prepared statements are kept by their text: a record set asks the same
    // few questions again and again.
    sqlite3_stmt *statement(const QByteArray &sql)
    {
        // The cache is keyed by the untranslated program text, so a hit skips both translation and
        // preparation.
        if (const auto it = m_statements.find(sql); it != m_statements.end())
            return it->second.get();
        // For example, "DELETE * FROM Images" is rewritten to "DELETE FROM Images" before SQLite
        // sees it.
        const QByteArray text = translateSql(QString::fromUtf8(sql)).toUtf8();
        int rc = SQLITE_OK;
        bool single = false;
        Statement st = prepare(m_db.get(), text, &rc, &single);
        // The function returns only a pointer, so the reason for a failure is kept for run to
        // return.
        if (rc != SQLITE_OK) {
            m_prepareStatus = fail(rc);
            return nullptr;
        }
        // A text holding a second statement is refused, rather than running its first part alone.
        if (!single) {
            m_prepareStatus = Status::InvalidArgument;
            m_lastError = QStringLiteral("one statement at a time");
            return nullptr;
        }
        // Past 64 entries the whole cache is dropped and every statement finalized, instead of
        // evicting just one.
        if (m_statements.size() > 64)
            m_statements.clear();
        return m_statements.emplace(sql, std::move(st)).first->second.get();
    }

    Status plain(const char *sql)
    {
        const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? Status::Ok : fail(rc);
    }

    // Keeps SQLite's message for lastError, then converts the code.
    Status fail(int rc)
    {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
        return statusFromSqlite(rc);
    }

    // A null or invalid variant binds NULL. Bool and the 32- and 64-bit integer types bind as
    // 64-bit integers (true becomes 1), and double binds as REAL. Every other type binds as its
    // text form.
    static void bind(sqlite3_stmt *st, int i, const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(st, i);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since b (and t below) go away when
            // bind returns.
            sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            return;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong: sqlite3_bind_int64(st, i, v.toLongLong()); return;
        case QMetaType::Double: sqlite3_bind_double(st, i, v.toDouble()); return;
        default: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text64(st, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            return;
        }
        }
    }

    // Converts by the type stored in each value, not the declared column type. One column can
    // therefore yield different variant types from row to row, and SQL NULL gives an invalid
    // QVariant.
    static QVariant value(sqlite3_stmt *st, int i)
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
        case SQLITE_TEXT:
            // The explicit byte count keeps text containing a NUL from being cut short.
            return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                              sqlite3_column_bytes(st, i)));
        case SQLITE_BLOB: {
            const auto *p = static_cast<const char *>(sqlite3_column_blob(st, i));
            const int n = sqlite3_column_bytes(st, i);
            noteBlobBytes(n);
            return QVariant(QByteArray(p, n));
        }
        default: return QVariant();
        }
    }

    Db m_db;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // Declared after m_db, so it is destroyed first: every cached statement is finalized before
    // the handle closes.
    std::unordered_map<QByteArray, Statement> m_statements;
    // Why statement() last returned null; run returns it.
    Status m_prepareStatus = Status::Ok;
};

} // namespace

// Adds the schema in one IMMEDIATE transaction. Any failing statement rolls the whole transaction
// back, so the file never holds part of the schema.
Status createSqliteSchema(const QString &path, bool create)
{
    const Db db = openReadWrite(path, create, BusyTimeoutMs);
    if (!db)
        return Status::CannotOpen;
    Status s = execAll(db.get(), "BEGIN IMMEDIATE");
    if (!ok(s))
        return s;
    for (const char *sql : SchemaStatements) {
        s = execAll(db.get(), sql);
        if (!ok(s)) {
            // The rollback result is ignored so that the failing statement's status is what
            // returns.
            execAll(db.get(), "ROLLBACK");
            return s;
        }
    }
    // A file made by an older build carries no mark; it gets this one.
    const QByteArray mark = "PRAGMA user_version=" + QByteArray::number(LayoutVersion);
    {
        int rc = SQLITE_OK;
        const Statement st = prepare(db.get(), "PRAGMA user_version", &rc);
        // The mark is only raised, so a file marked by a newer layout keeps its higher number.
        if (st && sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) < LayoutVersion)
            execAll(db.get(), mark.constData());
    }
    // A failing COMMIT, for example Locked, is returned as the result of the whole call.
    return execAll(db.get(), "COMMIT");
}

// The file is checked and completed on short-lived connections first; then the kept connection
// opens with create off. The error text comes from statusText, not from SQLite's message.
std::unique_ptr<Connection> connectSqlite(const QString &path, int busyTimeoutMs, Status *status, QString *error)
{
    *status = checkFile(path, busyTimeoutMs);
    if (!ok(*status)) {
        if (error)
            *error = statusText(*status);
        return nullptr;
    }
    Db db = openReadWrite(path, false, busyTimeoutMs);
    if (!db) {
        *status = Status::CannotOpen;
        if (error)
            *error = statusText(*status);
        return nullptr;
    }
    return std::make_unique<SqliteConnection>(std::move(db), path);
}

} // namespace store::detail

namespace store {

// Only the header is checked. A directory or an empty file gives false without SQLite opening it.
bool isSqliteDatabase(const QString &path)
{
    const QFileInfo info(path);
    QByteArray head;
    return info.isFile() && info.size() > 0 && detail::readHeader(path, &head)
        && head == QByteArray("SQLite format 3\0", 16);
}

} // namespace store
