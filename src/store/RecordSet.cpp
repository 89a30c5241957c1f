// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordSet.h"

#include "Connection.h"
#include "Database.h"

#include <QRegularExpression>

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace store {

namespace {

// Fields are read a block of records and one column at a time: one
// statement per block keeps a full walk of a large set cheap, a random jump
// reads only its own block, and a window reading two fields of each record
// does not pay for the other twelve.
constexpr int Block = 64;

std::atomic<qint64> g_blobBytes{0};

struct Column
{
    QString name;
    QByteArray quoted;
    bool blob = false;
    bool integer = false;
    bool real = false;
    bool rowidAlias = false;
    std::optional<int> size;
};

QByteArray quoteName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return ('"' + q + '"').toUtf8();
}

QVariant readValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(st, i));
        const int n = sqlite3_column_bytes(st, i);
        g_blobBytes += n;
        return QVariant(QByteArray(p, n));
    }
    default: return QVariant();
    }
}

void bindValue(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::LongLong: sqlite3_bind_int64(st, i, v.toLongLong()); return;
    case QMetaType::Double: sqlite3_bind_double(st, i, v.toDouble()); return;
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text64(st, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    }
}

// "Images", "[Images]" or "SELECT * from Images WHERE ..." -> table name and
// the clause that follows it. Only single-table sources are offered: every
// window reads one table.
bool parseSource(const QString &source, QString *table, QString *rest)
{
    static const QRegularExpression bare(QStringLiteral("\\A\\s*(?:\\[([^\\]]+)\\]|([A-Za-z_][A-Za-z0-9_]*))\\s*\\z"));
    static const QRegularExpression select(
        QStringLiteral("\\A\\s*SELECT\\s+\\*\\s+FROM\\s+(?:\\[([^\\]]+)\\]|([A-Za-z_][A-Za-z0-9_]*))(.*)\\z"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression clause(QStringLiteral("\\A\\s*(?:;\\s*)?\\z|\\A\\s+(?:WHERE|ORDER\\s+BY)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto m = bare.match(source); m.hasMatch()) {
        *table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        rest->clear();
        return true;
    }
    const auto m = select.match(source);
    if (!m.hasMatch())
        return false;
    *table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    *rest = m.captured(3);
    return clause.match(*rest).hasMatch();
}

} // namespace

struct RecordSet::Impl
{
    enum class At { Bof, Record, Eof };
    enum class Mode { None, Adding, Editing };

    sqlite3 *db = nullptr;
    bool readOnly = false;
    QString table;
    QByteArray quotedTable;
    std::vector<Column> cols;
    QHash<QString, int> byName; // lower-case name -> column

    sqlite3_stmt *keyStmt = nullptr;
    // Per column: rows by a range of row ids (for dense sorted keys) or by a list.
    std::vector<sqlite3_stmt *> rangeStmts;
    std::vector<sqlite3_stmt *> listStmts;
    QHash<QString, sqlite3_stmt *> findStmts;

    std::vector<qint64> keys;
    bool keysSorted = false;
    mutable QHash<qint64, int> posOf;
    mutable bool posValid = false;

    At at = At::Eof;
    int index = 0;
    bool deleted = false;

    Mode mode = Mode::None;
    QHash<int, QVariant> buffer;

    struct ColumnCache
    {
        bool loaded = false;
        std::vector<QVariant> values;
        std::vector<char> present; // the record is still in the file
    };
    mutable int cacheStart = -1;
    mutable std::vector<ColumnCache> cache;

    QString lastError;
    int busyTimeout = BusyTimeoutMs;
    // The file the connection was opened on: a database moved away, or
    // replaced by another file, is noticed before a write goes to the old one.
    dev_t device = 0;
    ino_t inode = 0;
    QString absolutePath; // as it was when opened: the current folder may change

    ~Impl() { closeDb(); }

    void closeDb()
    {
        sqlite3_finalize(keyStmt);
        for (sqlite3_stmt *st : rangeStmts)
            sqlite3_finalize(st);
        for (sqlite3_stmt *st : listStmts)
            sqlite3_finalize(st);
        rangeStmts.clear();
        listStmts.clear();
        for (sqlite3_stmt *st : std::as_const(findStmts))
            sqlite3_finalize(st);
        findStmts.clear();
        keyStmt = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
        cols.clear();
        byName.clear();
        bySpelling.clear();
        keys.clear();
        resetPosition();
    }

    void resetPosition()
    {
        mode = Mode::None;
        buffer.clear();
        deleted = false;
        index = 0;
        at = keys.empty() ? At::Eof : At::Record;
        dropCache();
    }

    void dropCache() const { cacheStart = -1; }

    int count() const { return int(keys.size()); }
    bool hasCurrent() const { return at == At::Record && !deleted && index >= 0 && index < count(); }

    Status noCurrentStatus() const
    {
        return at == At::Record && deleted ? Status::RecordDeleted : Status::NoCurrentRecord;
    }

    // Names as the callers spell them, so a walk does not lower-case a name per read.
    mutable QHash<QString, int> bySpelling;

    int column(const QString &name) const
    {
        if (const auto it = bySpelling.constFind(name); it != bySpelling.constEnd())
            return *it;
        const int col = byName.value(name.toLower(), -1);
        if (col >= 0)
            bySpelling.insert(name, col);
        return col;
    }

    Status fail(int rc)
    {
        lastError = QString::fromUtf8(sqlite3_errmsg(db));
        return detail::statusFromSqlite(rc);
    }

    sqlite3_stmt *columnStatement(int col, bool range) const
    {
        auto &stmts = const_cast<std::vector<sqlite3_stmt *> &>(range ? rangeStmts : listStmts);
        if (stmts.empty())
            stmts.assign(cols.size(), nullptr);
        if (!stmts[size_t(col)]) {
            QByteArray sql = "SELECT rowid, " + cols[size_t(col)].quoted + " FROM " + quotedTable;
            if (range) {
                sql += " WHERE rowid BETWEEN ?1 AND ?2";
            } else {
                sql += " WHERE rowid IN (?";
                for (int i = 1; i < Block; ++i)
                    sql += ",?";
                sql += ")";
            }
            sqlite3_prepare_v2(db, sql.constData(), -1, &stmts[size_t(col)], nullptr);
        }
        return stmts[size_t(col)];
    }

    // Reads one column of the block holding `pos`.
    Status loadColumn(int pos, int col) const
    {
        const int start = pos - pos % Block;
        if (cacheStart != start) {
            cache.assign(cols.size(), ColumnCache());
            cacheStart = start;
        }
        ColumnCache &cc = cache[size_t(col)];
        if (cc.loaded)
            return Status::Ok;
        const int n = std::min(Block, count() - start);
        const qint64 *k = keys.data() + start;
        // Sorted keys close together are read by one range scan; others by list.
        const bool range = keysSorted && k[n - 1] - k[0] < 4 * Block;
        sqlite3_stmt *st = columnStatement(col, range);
        if (!st)
            return Status::SqlError;
        cc.values.assign(size_t(n), QVariant());
        cc.present.assign(size_t(n), 0);
        if (range) {
            sqlite3_bind_int64(st, 1, k[0]);
            sqlite3_bind_int64(st, 2, k[n - 1]);
        } else {
            for (int i = 0; i < Block; ++i) {
                if (i < n)
                    sqlite3_bind_int64(st, i + 1, k[i]);
                else
                    sqlite3_bind_null(st, i + 1);
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(st, 0);
            int i;
            if (range) {
                i = int(std::lower_bound(k, k + n, rowid) - k);
                if (i >= n || k[i] != rowid)
                    continue;
            } else {
                i = int(std::find(k, k + n, rowid) - k);
                if (i >= n)
                    continue;
            }
            cc.present[size_t(i)] = 1;
            cc.values[size_t(i)] = readValue(st, 1);
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            return detail::statusFromSqlite(rc);
        cc.loaded = true;
        return Status::Ok;
    }

    // Value of a non-binary field of the record at `pos`.
    QVariant valueAt(int pos, int col, Status *status) const
    {
        *status = Status::Ok;
        if (cols[size_t(col)].rowidAlias)
            return QVariant(qlonglong(keys[size_t(pos)]));
        *status = loadColumn(pos, col);
        if (!ok(*status))
            return {};
        const ColumnCache &cc = cache[size_t(col)];
        const size_t i = size_t(pos - cacheStart);
        if (!cc.present[i]) {
            *status = Status::RecordDeleted;
            return {};
        }
        return cc.values[i];
    }

    int positionOf(qint64 rowid) const
    {
        if (keysSorted) {
            const auto it = std::lower_bound(keys.begin(), keys.end(), rowid);
            return it != keys.end() && *it == rowid ? int(it - keys.begin()) : -1;
        }
        if (!posValid) {
            posOf.clear();
            posOf.reserve(count());
            for (int i = count() - 1; i >= 0; --i)
                posOf.insert(keys[size_t(i)], i);
            posValid = true;
        }
        return posOf.value(rowid, -1);
    }

    void noteKeysChanged()
    {
        keysSorted = std::is_sorted(keys.begin(), keys.end());
        posValid = false;
        dropCache();
    }

    void leaveEdit()
    {
        mode = Mode::None;
        buffer.clear();
    }
};

RecordSet::RecordSet()
    : d(std::make_unique<Impl>())
{ }

RecordSet::~RecordSet() = default;

bool RecordSet::isOpen() const
{
    return d->db != nullptr;
}

qint64 RecordSet::blobBytesRead()
{
    return g_blobBytes.load();
}

QString RecordSet::lastError() const
{
    return d->lastError;
}

namespace {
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
} // namespace

bool RecordSet::fileUnchanged() const
{
    dev_t device = 0;
    ino_t inode = 0;
    return d->db && fileIdentity(d->absolutePath, &device, &inode) && device == d->device && inode == d->inode;
}

Status RecordSet::checkFileBeforeWrite()
{
    if (fileUnchanged())
        return Status::Ok;
    d->lastError = QStringLiteral("the database file was moved or replaced: ") + m_path;
    return Status::CannotOpen;
}

void RecordSet::setBusyTimeout(int ms)
{
    d->busyTimeout = std::max(0, ms);
    if (d->db)
        sqlite3_busy_timeout(d->db, d->busyTimeout);
}

int RecordSet::busyTimeout() const
{
    return d->busyTimeout;
}

void RecordSet::close()
{
    d->closeDb();
    m_path.clear();
    m_noMatch = false;
}

Status RecordSet::open(const QString &databasePath, const QString &recordSource, bool readOnly)
{
    QString table, rest;
    const QString source = translateSql(recordSource);
    if (!parseSource(source, &table, &rest)) {
        close();
        d->lastError = QStringLiteral("unsupported record source: ") + recordSource;
        return Status::SqlError;
    }
    // One connection per record set, kept across refreshes of the same file
    // while that file is still the one at the path.
    if (!d->db || m_path != databasePath || !fileUnchanged()) {
        close();
        sqlite3 *db = nullptr;
        const Status s = detail::openConnection(databasePath, &db, d->busyTimeout);
        if (!ok(s)) {
            d->lastError = statusText(s);
            return s;
        }
        d->absolutePath = QFileInfo(databasePath).absoluteFilePath();
        fileIdentity(d->absolutePath, &d->device, &d->inode);
        d->db = db;
        m_path = databasePath;
    }
    // Drop what belongs to the previous source, keep the connection.
    sqlite3 *db = d->db;
    d->db = nullptr;
    d->closeDb();
    d->db = db;
    d->readOnly = readOnly;
    m_noMatch = false;

    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", -1,
                                &st, nullptr);
    const QByteArray tableUtf8 = table.toUtf8();
    sqlite3_bind_text(st, 1, tableUtf8.constData(), int(tableUtf8.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        d->table = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
        const Status s = rc == SQLITE_DONE ? Status::SqlError : d->fail(rc);
        d->lastError = QStringLiteral("no such table: ") + table;
        close();
        return s;
    }
    d->quotedTable = quoteName(d->table);

    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(" + d->quotedTable + ")", -1, &st, nullptr);
    int pkCount = 0;
    while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        Column c;
        c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        c.quoted = quoteName(c.name);
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))).toUpper();
        const int pk = sqlite3_column_int(st, 5);
        pkCount += pk > 0;
        // SQLite's own affinity rules decide what a declared type holds.
        c.integer = type.contains(QLatin1String("INT"));
        const bool text = !c.integer
            && (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
                || type.contains(QLatin1String("TEXT")));
        c.blob = !c.integer && !text && (type.isEmpty() || type.contains(QLatin1String("BLOB")));
        c.real = !c.integer && !text && !c.blob;
        c.rowidAlias = pk == 1 && type == QLatin1String("INTEGER");
        static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
        if (const auto m = sizeRe.match(type); text && m.hasMatch())
            c.size = m.captured(1).toInt();
        d->byName.insert(c.name.toLower(), int(d->cols.size()));
        d->cols.push_back(c);
    }
    sqlite3_finalize(st);
    if (pkCount != 1)
        for (Column &c : d->cols)
            c.rowidAlias = false;

    // A table opened by name reads in ascending ID order.
    const QByteArray keySql = "SELECT rowid FROM " + d->quotedTable
        + (rest.trimmed().isEmpty() ? QByteArray(" ORDER BY rowid") : rest.toUtf8());
    const char *tail = nullptr;
    rc = sqlite3_prepare_v2(db, keySql.constData(), int(keySql.size()), &d->keyStmt, &tail);
    if (rc != SQLITE_OK || !detail::onlyTrailingBlanks(tail)) {
        const Status s = rc != SQLITE_OK ? d->fail(rc) : Status::InvalidArgument;
        close();
        return s;
    }
    return requery();
}

Status RecordSet::requery()
{
    if (!d->db)
        return Status::NotOpen;
    d->keys.clear();
    sqlite3_reset(d->keyStmt);
    int rc;
    while ((rc = sqlite3_step(d->keyStmt)) == SQLITE_ROW)
        d->keys.push_back(sqlite3_column_int64(d->keyStmt, 0));
    sqlite3_reset(d->keyStmt);
    Status s = Status::Ok;
    if (rc != SQLITE_DONE) {
        s = d->fail(rc);
        d->keys.clear();
    }
    d->noteKeysChanged();
    d->resetPosition();
    m_noMatch = false;
    return s;
}

Status RecordSet::moveFirst()
{
    d->leaveEdit();
    if (d->keys.empty())
        return Status::NoCurrentRecord;
    d->at = Impl::At::Record;
    d->index = 0;
    d->deleted = false;
    return Status::Ok;
}

Status RecordSet::moveLast()
{
    d->leaveEdit();
    if (d->keys.empty())
        return Status::NoCurrentRecord;
    d->at = Impl::At::Record;
    d->index = d->count() - 1;
    d->deleted = false;
    return Status::Ok;
}

Status RecordSet::moveNext()
{
    d->leaveEdit();
    if (d->keys.empty() || d->at == Impl::At::Eof)
        return Status::NoCurrentRecord;
    if (d->at == Impl::At::Bof)
        d->index = 0;
    else if (d->deleted)
        d->deleted = false; // the next record has moved into the deleted one's place
    else
        ++d->index;
    d->at = d->index < d->count() ? Impl::At::Record : Impl::At::Eof;
    return Status::Ok;
}

Status RecordSet::movePrevious()
{
    d->leaveEdit();
    if (d->keys.empty() || d->at == Impl::At::Bof)
        return Status::NoCurrentRecord;
    if (d->at == Impl::At::Eof)
        d->index = d->count() - 1;
    else
        --d->index;
    d->deleted = false;
    d->at = d->index >= 0 ? Impl::At::Record : Impl::At::Bof;
    return Status::Ok;
}

Status RecordSet::move(qint64 n)
{
    d->leaveEdit();
    if (!d->hasCurrent())
        return d->noCurrentStatus();
    const qint64 target = d->index + n;
    if (target < 0) {
        d->at = Impl::At::Bof;
        d->index = -1;
    } else if (target >= d->count()) {
        d->at = Impl::At::Eof;
        d->index = d->count();
    } else {
        d->index = int(target);
    }
    return Status::Ok;
}

bool RecordSet::bof() const
{
    return d->keys.empty() || d->at == Impl::At::Bof;
}

bool RecordSet::eof() const
{
    return d->keys.empty() || d->at == Impl::At::Eof;
}

int RecordSet::recordCount() const
{
    return d->count();
}

int RecordSet::absolutePosition() const
{
    return d->hasCurrent() ? d->index : -1;
}

Status RecordSet::findFirst(const QString &criteria)
{
    static const QRegularExpression re(
        QStringLiteral("\\A\\s*\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?\\s*(<>|<=|>=|=|<|>)\\s*(-?[0-9]+)\\s*\\z"));
    const auto m = re.match(criteria);
    if (!m.hasMatch())
        return Status::InvalidArgument;
    const auto value = parseWholeNumber(m.captured(3));
    if (!value)
        return Status::InvalidArgument;
    if (!d->db)
        return Status::NoCurrentRecord;
    const int col = d->column(m.captured(1));
    if (col < 0)
        return Status::FieldNotFound;
    if (d->cols[size_t(col)].blob)
        return Status::InvalidArgument;
    if (d->keys.empty()) {
        m_noMatch = true;
        return Status::Ok;
    }

    const QString op = m.captured(2);
    const QString key = QString::number(col) + op;
    sqlite3_stmt *st = d->findStmts.value(key);
    if (!st) {
        // The operator comes from the fixed list above; the value is bound.
        const QByteArray sql = "SELECT rowid FROM " + d->quotedTable + " WHERE " + d->cols[size_t(col)].quoted + ' '
            + op.toLatin1() + " ?1";
        const int rc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK)
            return d->fail(rc);
        d->findStmts.insert(key, st);
    }
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, *value);
    int best = -1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int pos = d->positionOf(sqlite3_column_int64(st, 0));
        if (pos >= 0 && (best < 0 || pos < best))
            best = pos;
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return d->fail(rc);
    m_noMatch = best < 0;
    if (best >= 0) {
        d->leaveEdit();
        d->at = Impl::At::Record;
        d->index = best;
        d->deleted = false;
    }
    return Status::Ok;
}

Status RecordSet::addNew()
{
    if (!d->db)
        return Status::NotOpen;
    if (d->readOnly)
        return Status::ReadOnly;
    d->leaveEdit();
    d->mode = Impl::Mode::Adding;
    return Status::Ok;
}

Status RecordSet::edit()
{
    if (!d->db)
        return Status::NoCurrentRecord;
    if (d->readOnly)
        return Status::ReadOnly;
    if (!d->hasCurrent())
        return d->noCurrentStatus();
    d->leaveEdit();
    d->mode = Impl::Mode::Editing;
    return Status::Ok;
}

Status RecordSet::update()
{
    if (d->mode == Impl::Mode::None)
        return Status::UpdateWithoutAddOrEdit;
    if (const Status s = checkFileBeforeWrite(); !ok(s))
        return s;
    QList<int> changed = d->buffer.keys();
    std::sort(changed.begin(), changed.end());
    QByteArray sql;
    if (d->mode == Impl::Mode::Adding) {
        if (changed.isEmpty()) {
            sql = "INSERT INTO " + d->quotedTable + " DEFAULT VALUES";
        } else {
            QByteArray names, marks;
            for (int c : changed) {
                names += (names.isEmpty() ? "" : ", ") + d->cols[size_t(c)].quoted;
                marks += marks.isEmpty() ? "?" : ", ?";
            }
            sql = "INSERT INTO " + d->quotedTable + " (" + names + ") VALUES (" + marks + ")";
        }
    } else {
        if (!d->hasCurrent()) {
            d->leaveEdit();
            return d->noCurrentStatus();
        }
        if (changed.isEmpty()) {
            d->leaveEdit();
            return Status::Ok;
        }
        QByteArray sets;
        for (int c : changed)
            sets += (sets.isEmpty() ? "" : ", ") + d->cols[size_t(c)].quoted + " = ?";
        sql = "UPDATE " + d->quotedTable + " SET " + sets + " WHERE rowid = ?";
    }

    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return d->fail(rc);
    int i = 1;
    for (int c : changed)
        bindValue(st, i++, d->buffer.value(c));
    if (d->mode == Impl::Mode::Editing)
        sqlite3_bind_int64(st, i, d->keys[size_t(d->index)]);
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // A refused write keeps the record under add or edit, so the caller can
    // change a field (the ID after a duplicate key) and update again.
    if (rc != SQLITE_DONE)
        return d->fail(rc);

    if (d->mode == Impl::Mode::Adding) {
        // As in a Jet dynaset: the new record joins the end of the set and
        // the record that was current stays current.
        d->keys.push_back(sqlite3_last_insert_rowid(d->db));
        d->noteKeysChanged();
    } else {
        for (int c : changed) {
            if (d->cols[size_t(c)].rowidAlias) {
                d->keys[size_t(d->index)] = d->buffer.value(c).toLongLong();
                d->noteKeysChanged();
            }
        }
        d->dropCache();
    }
    d->leaveEdit();
    return Status::Ok;
}

Status RecordSet::deleteRecord()
{
    if (!d->db)
        return Status::NoCurrentRecord;
    if (d->readOnly)
        return Status::ReadOnly;
    d->leaveEdit();
    if (!d->hasCurrent())
        return d->noCurrentStatus();
    if (const Status s = checkFileBeforeWrite(); !ok(s))
        return s;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "DELETE FROM " + d->quotedTable + " WHERE rowid = ?1";
    int rc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return d->fail(rc);
    sqlite3_bind_int64(st, 1, d->keys[size_t(d->index)]);
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return d->fail(rc);
    d->keys.erase(d->keys.begin() + d->index);
    d->noteKeysChanged();
    d->deleted = true;
    return Status::Ok;
}

void RecordSet::cancelUpdate()
{
    d->leaveEdit();
}

bool RecordSet::isEditing() const
{
    return d->mode != Impl::Mode::None;
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    for (const Column &c : d->cols)
        names << c.name;
    return names;
}

bool RecordSet::hasField(const QString &name) const
{
    return d->column(name) >= 0;
}

QVariant RecordSet::field(const QString &name, Status *status) const
{
    Status local;
    Status &s = status ? *status : local;
    s = Status::Ok;
    const int col = d->column(name);
    if (col < 0) {
        s = d->db ? Status::FieldNotFound : Status::NoCurrentRecord;
        return {};
    }
    if (d->mode == Impl::Mode::Adding)
        return d->buffer.value(col);
    if (!d->hasCurrent()) {
        s = d->noCurrentStatus();
        return {};
    }
    if (d->mode == Impl::Mode::Editing && d->buffer.contains(col))
        return d->buffer.value(col);
    if (d->cols[size_t(col)].blob) {
        const QByteArray bytes = blob(name, &s);
        return ok(s) && !bytes.isNull() ? QVariant(bytes) : QVariant();
    }
    return d->valueAt(d->index, col, &s);
}

QVariant RecordSet::valueAt(int position, const QString &name) const
{
    const int col = d->column(name);
    if (col < 0 || position < 0 || position >= d->count() || d->cols[size_t(col)].blob)
        return {};
    Status s;
    return d->valueAt(position, col, &s);
}

std::vector<qint64> RecordSet::column(const QString &name) const
{
    const int col = d->column(name);
    if (col < 0 || d->cols[size_t(col)].blob)
        return {};
    if (d->cols[size_t(col)].rowidAlias)
        return d->keys;
    std::vector<qint64> out;
    out.reserve(d->keys.size());
    Status s;
    for (int i = 0; i < d->count(); ++i)
        out.push_back(d->valueAt(i, col, &s).toLongLong());
    return out;
}

Status RecordSet::setField(const QString &name, const QVariant &value)
{
    if (d->mode == Impl::Mode::None)
        return Status::UpdateWithoutAddOrEdit;
    const int col = d->column(name);
    if (col < 0)
        return Status::FieldNotFound;
    const Column &c = d->cols[size_t(col)];
    QVariant v;
    if (value.isValid() && !value.isNull()) {
        const int type = value.typeId();
        if (c.blob) {
            if (type != QMetaType::QByteArray)
                return Status::TypeMismatch;
            v = value;
        } else if (c.integer) {
            if (type == QMetaType::Bool) {
                v = qlonglong(value.toBool() ? 1 : 0); // yes/no fields hold 1 and 0
            } else if (type == QMetaType::QString || type == QMetaType::QByteArray) {
                const auto n = parseWholeNumber(value.toString().trimmed());
                if (!n)
                    return Status::TypeMismatch;
                v = qlonglong(*n);
            } else if (type == QMetaType::Double || type == QMetaType::Float) {
                const double dbl = value.toDouble();
                if (!std::isfinite(dbl) || std::fabs(dbl) > 9.2e18)
                    return Status::TypeMismatch;
                v = qlonglong(std::nearbyint(dbl));
            } else {
                bool good = false;
                v = qlonglong(value.toLongLong(&good));
                if (!good)
                    return Status::TypeMismatch;
            }
        } else if (c.real) {
            bool good = false;
            v = value.toDouble(&good);
            if (!good)
                return Status::TypeMismatch;
        } else {
            const QString text = value.toString();
            if (c.size && text.size() > *c.size)
                return Status::FieldTooSmall;
            v = text;
        }
    }
    d->buffer.insert(col, v);
    return Status::Ok;
}

std::optional<int> RecordSet::fieldSize(const QString &name) const
{
    const int col = d->column(name);
    if (col < 0)
        return std::nullopt;
    return d->cols[size_t(col)].size;
}

QByteArray RecordSet::blob(const QString &name, Status *status) const
{
    Status local;
    Status &s = status ? *status : local;
    s = Status::Ok;
    const int col = d->column(name);
    if (col < 0 || !d->cols[size_t(col)].blob) {
        s = d->db ? Status::FieldNotFound : Status::NoCurrentRecord;
        return {};
    }
    if (d->mode == Impl::Mode::Adding || (d->mode == Impl::Mode::Editing && d->buffer.contains(col)))
        return d->buffer.value(col).toByteArray();
    if (!d->hasCurrent()) {
        s = d->noCurrentStatus();
        return {};
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "SELECT " + d->cols[size_t(col)].quoted + " FROM " + d->quotedTable + " WHERE rowid = ?1";
    int rc = sqlite3_prepare_v2(d->db, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        s = detail::statusFromSqlite(rc);
        return {};
    }
    sqlite3_bind_int64(st, 1, d->keys[size_t(d->index)]);
    rc = sqlite3_step(st);
    QByteArray bytes;
    if (rc == SQLITE_ROW) {
        const QVariant v = readValue(st, 0);
        bytes = v.toByteArray();
        if (v.isNull())
            bytes = QByteArray();
    } else {
        s = rc == SQLITE_DONE ? Status::RecordDeleted : detail::statusFromSqlite(rc);
    }
    sqlite3_finalize(st);
    return bytes;
}

Status RecordSet::setBlob(const QString &name, const QByteArray &bytes)
{
    const int col = d->column(name);
    if (col >= 0 && !d->cols[size_t(col)].blob)
        return Status::TypeMismatch;
    return setField(name, bytes.isNull() ? QVariant() : QVariant(bytes));
}

} // namespace store
