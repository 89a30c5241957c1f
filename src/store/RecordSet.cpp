// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordSet.h"

#include "Database.h"
#include "Engine.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace store {

namespace {

// Fields are read a block of records and one column at a time: one
// statement per block keeps a full walk of a large set cheap, a random jump
// reads only its own block, and a window reading two fields of each record
// does not pay for the other twelve.
constexpr int Block = 64;

// Field values read longer ago than this are read again: a caption or effect
// that an editor (on this computer or another) changes reaches a running
// show by its next slide, while a walk over the records reads each block
// once.
constexpr qint64 FreshMs = 2000;

std::atomic<qint64> g_blobBytes{0};

struct Column
{
    QString name;
    QByteArray quoted;
    bool blob = false;
    bool integer = false;
    bool real = false;
    bool rowidAlias = false; // the field is the key the set holds
    std::optional<int> size;
};

QByteArray quoteName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return ('"' + q + '"').toUtf8();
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
    // The record source the set was last opened on.
    QString source;
    enum class At { Bof, Record, Eof };
    enum class Mode { None, Adding, Editing };

    std::unique_ptr<detail::Connection> db;
    bool readOnly = false;
    QString table;
    QByteArray quotedTable;
    QByteArray key; // how statements name the row key
    QByteArray keySql;
    std::vector<Column> cols;
    QHash<QString, int> byName; // lower-case name -> column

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
        qint64 loadedAt = 0;
        std::vector<QVariant> values;
        std::vector<char> present; // the record is still in the file
    };
    mutable int cacheStart = -1;
    mutable std::vector<ColumnCache> cache;

    QString lastError;
    int busyTimeout = BusyTimeoutMs;

    // Drops what belongs to the record source; the connection stays.
    void closeSource()
    {
        keySql.clear();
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

    // A server out of reach for a while (a file that cannot be opened is
    // another matter): the set keeps its rows and the values read, so a show
    // goes on with what it has until the server is back.
    bool onServer() const { return db && db->dialect() == detail::Dialect::Postgres; }
    bool serverAway(Status s) const { return s == Status::CannotOpen && onServer(); }

    Status fail(Status s) const
    {
        const_cast<Impl *>(this)->lastError = db->lastError();
        return s;
    }

    // On a server each statement is a trip there and back: a block's fields
    // come in one, every column but the binary ones. A file gives one column
    // at a time, so a walk reading one field reads no other.
    std::vector<int> columnsToLoad(int col) const
    {
        if (!onServer())
            return {col};
        std::vector<int> out{col};
        for (int c = 0; c < int(cols.size()); ++c)
            if (c != col && !cols[size_t(c)].blob && !cols[size_t(c)].rowidAlias)
                out.push_back(c);
        return out;
    }

    QByteArray columnSql(const std::vector<int> &load, bool range) const
    {
        QByteArray sql = "SELECT " + key;
        for (int c : load)
            sql += ", " + cols[size_t(c)].quoted;
        sql += " FROM " + quotedTable;
        if (range) {
            sql += " WHERE " + key + " BETWEEN ?1 AND ?2";
        } else {
            sql += " WHERE " + key + " IN (?1";
            for (int i = 2; i <= Block; ++i)
                sql += ",?" + QByteArray::number(i);
            sql += ")";
        }
        return sql;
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
        const qint64 now
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
        if (cc.loaded && now - cc.loadedAt < FreshMs)
            return Status::Ok;
        const int n = std::min(Block, count() - start);
        const qint64 *k = keys.data() + start;
        // Sorted keys close together are read by one range scan; others by list.
        const bool range = keysSorted && k[n - 1] - k[0] < 4 * Block;
        std::vector<QVariant> params;
        if (range) {
            params = {QVariant(qlonglong(k[0])), QVariant(qlonglong(k[n - 1]))};
        } else {
            params.resize(Block);
            for (int i = 0; i < n; ++i)
                params[size_t(i)] = QVariant(qlonglong(k[i]));
        }
        const std::vector<int> load = columnsToLoad(col);
        detail::Rows rows;
        if (const Status s = db->run(columnSql(load, range), params, &rows); !ok(s)) {
            // A store out of reach for a while leaves the values read last:
            // a show goes on with what it has.
            if (cc.loaded)
                return Status::Ok;
            return fail(s);
        }
        for (int c : load) {
            cache[size_t(c)].values.assign(size_t(n), QVariant());
            cache[size_t(c)].present.assign(size_t(n), 0);
        }
        for (int r = 0; r < rows.count(); ++r) {
            const qint64 rowid = rows.at(r, 0).toLongLong();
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
            for (size_t j = 0; j < load.size(); ++j) {
                cache[size_t(load[j])].present[size_t(i)] = 1;
                cache[size_t(load[j])].values[size_t(i)] = rows.at(r, int(j) + 1);
            }
        }
        for (int c : load) {
            cache[size_t(c)].loaded = true;
            cache[size_t(c)].loadedAt = now;
        }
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
    return d->db != nullptr && !d->keySql.isEmpty();
}

qint64 RecordSet::blobBytesRead()
{
    return g_blobBytes.load();
}

void detail::noteBlobBytes(qint64 n)
{
    g_blobBytes += n;
}

QString RecordSet::lastError() const
{
    return d->lastError;
}

bool RecordSet::fileUnchanged() const
{
    return d->db && d->db->stillCurrent();
}

Status RecordSet::checkFileBeforeWrite()
{
    if (!fileUnchanged()) {
        d->lastError = QStringLiteral("the database was moved, replaced or lost: ") + displayName(m_path);
        return Status::CannotOpen;
    }
    if (!d->db->writable()) {
        d->lastError = QStringLiteral("the database was made by a newer version of this program");
        return Status::ReadOnly;
    }
    return Status::Ok;
}

void RecordSet::setBusyTimeout(int ms)
{
    d->busyTimeout = std::max(0, ms);
    if (d->db)
        d->db->setBusyTimeout(d->busyTimeout);
}

int RecordSet::busyTimeout() const
{
    return d->busyTimeout;
}

void RecordSet::close()
{
    d->closeSource();
    d->db.reset();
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
    // One connection per record set, kept across refreshes of the same
    // database while it is still the one the name names; read-only ones on
    // a server share one link there.
    if (!d->db || m_path != databasePath || !fileUnchanged()) {
        Status s;
        QString error;
        std::unique_ptr<detail::Connection> fresh
            = detail::connect(databasePath, d->busyTimeout, &s, &error,
                              readOnly ? detail::Sharing::ReadOnlyShared : detail::Sharing::Own);
        if (!fresh) {
            // The same source on a server out of reach stays as it was.
            const bool keep = d->onServer() && m_path == databasePath && d->source == recordSource;
            if (!keep)
                close();
            d->lastError = error;
            return s;
        }
        close();
        d->db = std::move(fresh);
        m_path = databasePath;
    }
    // Drop what belongs to the previous source, keep the connection.
    d->closeSource();
    d->readOnly = readOnly;
    m_noMatch = false;

    const std::optional<QString> found = d->db->tableName(table);
    if (!found) {
        d->lastError = QStringLiteral("no such table: ") + table;
        close();
        return Status::SqlError;
    }
    d->table = *found;
    d->quotedTable = quoteName(d->table);

    const std::vector<detail::ColumnInfo> info = d->db->columns(d->table);
    for (const detail::ColumnInfo &ci : info) {
        Column c;
        c.name = ci.name;
        c.quoted = quoteName(c.name);
        c.integer = ci.kind == detail::ColumnInfo::Integer;
        c.real = ci.kind == detail::ColumnInfo::Real;
        c.blob = ci.kind == detail::ColumnInfo::Blob;
        c.rowidAlias = ci.key;
        c.size = ci.size;
        d->byName.insert(c.name.toLower(), int(d->cols.size()));
        d->cols.push_back(c);
    }
    d->key = d->db->keyColumn(info);

    // A table opened by name reads in ascending ID order; so does a query
    // that asks for no order on a server (SQLite walks its table that way).
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    QByteArray clause = rest.toUtf8();
    while (clause.endsWith(';') || clause.endsWith(' ') || clause.endsWith('\n'))
        clause.chop(1);
    if (rest.trimmed().isEmpty() || (d->onServer() && !orderBy.match(rest).hasMatch()))
        clause += " ORDER BY " + d->key;
    d->keySql = "SELECT " + d->key + " FROM " + d->quotedTable + clause;
    const Status s = requery();
    if (!ok(s)) {
        close();
        return s;
    }
    d->source = recordSource;
    return s;
}

Status RecordSet::requery()
{
    if (!isOpen())
        return Status::NotOpen;
    std::vector<qint64> keys;
    Status s = d->db->keys(d->keySql, &keys);
    if (ok(s)) {
        d->keys = std::move(keys);
    } else {
        if (!d->serverAway(s))
            d->keys.clear();
        s = d->fail(s);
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

    // The operator comes from the fixed list above; the value is bound.
    const QByteArray sql = "SELECT " + d->key + " FROM " + d->quotedTable + " WHERE " + d->cols[size_t(col)].quoted
        + ' ' + m.captured(2).toLatin1() + " ?1";
    detail::Rows rows;
    int best = -1;
    if (const Status s = d->db->run(sql, {QVariant(qlonglong(*value))}, &rows); !ok(s)) {
        // On a server out of reach a row is still found by its key among the
        // keys held here, so a shuffled show moves on to its next picture.
        if (!d->serverAway(s) || m.captured(2) != QLatin1String("=") || d->cols[size_t(col)].quoted != d->key)
            return d->fail(s);
        best = d->positionOf(*value);
    }
    for (int r = 0; r < rows.count(); ++r) {
        const int pos = d->positionOf(rows.at(r, 0).toLongLong());
        if (pos >= 0 && (best < 0 || pos < best))
            best = pos;
    }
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
            int mark = 0;
            for (int c : changed) {
                names += (names.isEmpty() ? "" : ", ") + d->cols[size_t(c)].quoted;
                marks += (marks.isEmpty() ? "?" : ", ?") + QByteArray::number(++mark);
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
        int mark = 0;
        for (int c : changed)
            sets += (sets.isEmpty() ? "" : ", ") + d->cols[size_t(c)].quoted + " = ?" + QByteArray::number(++mark);
        sql = "UPDATE " + d->quotedTable + " SET " + sets + " WHERE " + d->key + " = ?"
            + QByteArray::number(changed.size() + 1);
    }

    std::vector<QVariant> params;
    for (int c : changed)
        params.push_back(d->buffer.value(c));
    // A refused write keeps the record under add or edit, so the caller can
    // change a field (the ID after a duplicate key) and update again.
    qint64 newKey = 0;
    if (d->mode == Impl::Mode::Adding) {
        if (const Status s = d->db->insert(sql, params, d->key, &newKey); !ok(s))
            return d->fail(s);
    } else {
        params.push_back(QVariant(qlonglong(d->keys[size_t(d->index)])));
        if (const Status s = d->db->run(sql, params); !ok(s))
            return d->fail(s);
    }

    if (d->mode == Impl::Mode::Adding) {
        // As in a Jet dynaset: the new record joins the end of the set and
        // the record that was current stays current.
        d->keys.push_back(newKey);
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
    const QByteArray sql = "DELETE FROM " + d->quotedTable + " WHERE " + d->key + " = ?1";
    if (const Status s = d->db->run(sql, {QVariant(qlonglong(d->keys[size_t(d->index)]))}); !ok(s))
        return d->fail(s);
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
    const QByteArray sql
        = "SELECT " + d->cols[size_t(col)].quoted + " FROM " + d->quotedTable + " WHERE " + d->key + " = ?1";
    std::optional<QByteArray> bytes;
    s = d->db->bytes(sql, {QVariant(qlonglong(d->keys[size_t(d->index)]))}, &bytes);
    if (!ok(s))
        return {};
    if (!bytes) {
        s = Status::RecordDeleted;
        return {};
    }
    return *bytes;
}

Status RecordSet::setBlob(const QString &name, const QByteArray &bytes)
{
    const int col = d->column(name);
    if (col >= 0 && !d->cols[size_t(col)].blob)
        return Status::TypeMismatch;
    return setField(name, bytes.isNull() ? QVariant() : QVariant(bytes));
}

} // namespace store
