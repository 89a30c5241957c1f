// SPDX-License-Identifier: GPL-3.0-or-later
// The PostgreSQL store: one database on a server that several computers or
// screens share. Built into orvane-pg.so, which the program loads with its
// first PostgreSQL connection (see connectPostgres in Database.cpp), so that
// libpq and the TLS, Kerberos and LDAP libraries under it are never loaded by
// a program reading an SQLite file.
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/pg/PgEntry.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <libpq-fe.h>

#include <unordered_map>

namespace store::detail {

namespace {

struct PgConnCloser
{
    void operator()(PGconn *c) const { PQfinish(c); }
};
struct PgResultClearer
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using PgConn = std::unique_ptr<PGconn, PgConnCloser>;
using PgResult = std::unique_ptr<PGresult, PgResultClearer>;

// Names of the content tables and their fields, as the store keeps them:
// PostgreSQL folds a bare name to lower case, so each is quoted.
const QHash<QByteArray, QByteArray> &knownNames()
{
    static const QHash<QByteArray, QByteArray> names = [] {
        QHash<QByteArray, QByteArray> h;
        for (const char *n : {"Collections", "Images", "Backgrounds", "Playlists",  "Songs", "ID",     "Name",
                              "Collection",  "Order",  "Show",        "FileName",   "Image", "Title",  "Artist",
                              "Model",       "Effect", "FrameNum",    "Background", "Frame", "Shadow", "PlaylistID"})
            h.insert(QByteArray(n).toLower(), '"' + QByteArray(n) + '"');
        return h;
    }();
    return names;
}

bool isContentTable(const QByteArray &quotedOrBare)
{
    QByteArray n = quotedOrBare;
    if (n.startsWith('"'))
        n = n.mid(1, n.size() - 2);
    for (const QString &t : tableNames())
        if (n.compare(t.toUtf8(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool wordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
        || (static_cast<unsigned char>(c) >= 0x80);
}

QByteArray quotedKnown(const QByteArray &word)
{
    // ORDER is also the keyword: only [Order] names the field.
    const QByteArray lower = word.toLower();
    if (lower == "order")
        return word;
    return knownNames().value(lower, word);
}

Status statusFromState(const QByteArray &state)
{
    if (state == "23505")
        return Status::DuplicateKey;
    if (state == "55P03" || state == "40P01" || state == "40001" || state == "57014")
        return Status::Locked;
    if (state == "22001")
        return Status::FieldTooSmall;
    if (state == "22003")
        return Status::Overflow;
    if (state == "22P02" || state == "42804")
        return Status::TypeMismatch;
    if (state == "25006")
        return Status::ReadOnly;
    if (state.startsWith("08") || state.startsWith("28") || state.startsWith("57P") || state == "3D000")
        return Status::CannotOpen;
    return Status::SqlError;
}

QByteArray quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return ('"' + q + '"').toUtf8();
}

// Where a connection to a server was refused lately: the next try waits a
// little, longer after each refusal, so a show on a lost server never
// stalls its window with one connection attempt after another.
struct Backoff
{
    qint64 notBefore = 0;
    qint64 wait = 0;
    QString error; // why the last try failed: it names the host
};
QMutex g_backoffMutex;
QHash<QString, Backoff> g_backoff;

// One link to a server: libpq's connection and what this program keeps
// about it. A statement's text is sent as it is the first time it runs and
// prepared the second time, so a statement run once costs one trip to the
// server and a repeated one no new plan.
struct Link
{
    QString conninfo;
    PgConn conn;
    std::unordered_map<QByteArray, QByteArray> statements; // program SQL -> prepared name
    std::unordered_map<QByteArray, QByteArray> ranOnce;    // program SQL -> server SQL
    int nextName = 0;
    int lockTimeout = -1; // as last set on the link; -1 unknown
    qint64 nextRelink = 0;
    qint64 relinkWait = 0;
    bool writable = true;
    Qt::HANDLE sharedIn = nullptr; // the thread whose read-only connections share it
};
using LinkPtr = std::shared_ptr<Link>;

// A link no connection uses any more, kept for the next connection to the
// same server in this process: a new link costs the server a process of
// its own and a cold start, which a window opening one record set after
// another would otherwise pay each time.
constexpr size_t MaxIdleLinks = 4;
QMutex g_idleMutex;
std::vector<LinkPtr> g_idle;

// The links read-only connections share, one per thread and server: a show
// reads its pictures, backgrounds and songs over one link instead of
// starting three server processes. Guarded by g_idleMutex.
std::vector<std::weak_ptr<Link>> g_shared;

LinkPtr sharedLink(const QString &conninfo)
{
    QMutexLocker lock(&g_idleMutex);
    std::erase_if(g_shared, [](const std::weak_ptr<Link> &w) { return w.expired(); });
    for (const std::weak_ptr<Link> &w : g_shared) {
        LinkPtr link = w.lock();
        if (link && link->conninfo == conninfo && link->sharedIn == QThread::currentThreadId())
            return link;
    }
    return nullptr;
}

void shareLink(const LinkPtr &link)
{
    QMutexLocker lock(&g_idleMutex);
    link->sharedIn = QThread::currentThreadId();
    g_shared.push_back(link);
}

LinkPtr openLink(const QString &conninfo, QString *error);

class PgConnection final : public Connection
{
public:
    PgConnection(LinkPtr link, int busyTimeoutMs)
        : m_link(std::move(link))
    {
        setBusyTimeout(busyTimeoutMs);
    }

    // The last connection on a link in good order, outside any transaction,
    // keeps it for reuse.
    ~PgConnection() override
    {
        QMutexLocker lock(&g_idleMutex);
        if (m_link.use_count() != 1 || !m_link->conn || PQstatus(m_link->conn.get()) != CONNECTION_OK)
            return;
        if (PQtransactionStatus(m_link->conn.get()) != PQTRANS_IDLE)
            return;
        m_link->sharedIn = nullptr;
        if (g_idle.size() < MaxIdleLinks)
            g_idle.push_back(std::move(m_link));
    }

    // A kept link to the same server, if there is one.
    static LinkPtr takeIdle(const QString &conninfo)
    {
        QMutexLocker lock(&g_idleMutex);
        for (auto it = g_idle.rbegin(); it != g_idle.rend(); ++it) {
            if ((*it)->conninfo == conninfo) {
                LinkPtr link = std::move(*it);
                g_idle.erase(std::next(it).base());
                return link;
            }
        }
        return nullptr;
    }

    const LinkPtr &link() const { return m_link; }

    Dialect dialect() const override { return Dialect::Postgres; }

    Status run(const QByteArray &sql, const std::vector<QVariant> &params = {}, Rows *rows = nullptr,
               qint64 *changes = nullptr) override
    {
        return execute(sql, params, rows, changes, true);
    }

    // The catalogue's own questions, written for PostgreSQL and run as they are.
    Status ask(const QByteArray &sql, const std::vector<QVariant> &params, Rows *rows)
    {
        return execute(sql, params, rows, nullptr, false);
    }

    Status execute(const QByteArray &sql, const std::vector<QVariant> &params, Rows *rows, qint64 *changes,
                   bool translate)
    {
        if (rows) {
            rows->columns = 0;
            rows->values.clear();
        }
        PgResult res;
        if (const Status s = query(sql, params, translate, 0, &res); !ok(s))
            return s;
        if (rows)
            readRows(res.get(), rows);
        if (changes) {
            const char *n = PQcmdTuples(res.get());
            *changes = n && *n ? QByteArray(n).toLongLong() : 0;
        }
        return Status::Ok;
    }

    // A picture comes in binary: half the bytes of bytea's text form on the
    // wire and in memory, and no hex to decode.
    Status bytes(const QByteArray &sql, const std::vector<QVariant> &params, std::optional<QByteArray> *bytes) override
    {
        bytes->reset();
        PgResult res;
        if (const Status s = query(sql, params, true, 1, &res); !ok(s))
            return s;
        constexpr Oid Bytea = 17;
        if (PQnfields(res.get()) != 1 || PQftype(res.get(), 0) != Bytea)
            return Connection::bytes(sql, params, bytes);
        if (PQntuples(res.get()) == 0)
            return Status::Ok;
        if (PQgetisnull(res.get(), 0, 0)) {
            *bytes = QByteArray();
            return Status::Ok;
        }
        const int len = PQgetlength(res.get(), 0, 0);
        *bytes = len > 0 ? QByteArray(PQgetvalue(res.get(), 0, 0), len) : QByteArray("");
        noteBlobBytes(len);
        return Status::Ok;
    }

    // Binds the values to ?1..?n (stored bytes in binary, the rest as text),
    // runs the statement and gives its result in `res`, or why it failed.
    Status query(const QByteArray &sql, const std::vector<QVariant> &params, bool translate, int resultFormat,
                 PgResult *res)
    {
        if (!linked())
            return Status::CannotOpen;
        std::vector<QByteArray> storage(params.size());
        std::vector<const char *> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0);
        std::vector<int> formats(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            if (!v.isValid() || v.isNull())
                continue;
            if (v.typeId() == QMetaType::QByteArray) {
                storage[i] = v.toByteArray();
                formats[i] = 1;
            } else if (v.typeId() == QMetaType::Bool) {
                storage[i] = v.toBool() ? "1" : "0";
            } else {
                storage[i] = v.toString().toUtf8();
            }
            values[i] = storage[i].constData();
            lengths[i] = int(storage[i].size());
        }
        bool refused = false;
        *res = send(sql, translate, int(params.size()), values.data(), lengths.data(), formats.data(), resultFormat,
                    &refused);
        if (refused)
            return m_prepareStatus;
        const ExecStatusType st = *res ? PQresultStatus(res->get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            return fail(res->get());
        return Status::Ok;
    }

    // Keys come in binary: no text to parse, no value object per row.
    Status keys(const QByteArray &sql, std::vector<qint64> *keys) override
    {
        if (!linked())
            return Status::CannotOpen;
        bool refused = false;
        PgResult res = send(sql, true, 0, nullptr, nullptr, nullptr, 1, &refused);
        if (refused)
            return m_prepareStatus;
        if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            return fail(res.get());
        // The server's type numbers of int8, int2, int4 and oid.
        constexpr Oid Int8 = 20, Int2 = 21, Int4 = 23, ObjectId = 26;
        const Oid type = PQnfields(res.get()) == 1 ? PQftype(res.get(), 0) : 0;
        if (type != Int8 && type != Int2 && type != Int4 && type != ObjectId)
            return Connection::keys(sql, keys);
        const int n = PQntuples(res.get());
        keys->reserve(keys->size() + size_t(n));
        for (int r = 0; r < n; ++r) {
            const auto *v = reinterpret_cast<const unsigned char *>(PQgetvalue(res.get(), r, 0));
            const int len = PQgetlength(res.get(), r, 0);
            quint64 u = 0;
            for (int i = 0; i < len; ++i)
                u = (u << 8) | v[i];
            qint64 key;
            if (type == Int4)
                key = qint32(quint32(u));
            else if (type == Int2)
                key = qint16(quint16(u));
            else
                key = qint64(u);
            keys->push_back(key);
        }
        return Status::Ok;
    }

    Status insert(const QByteArray &sql, const std::vector<QVariant> &params, const QByteArray &keyColumn,
                  qint64 *newKey) override
    {
        Rows rows;
        const Status s = run(sql + " RETURNING " + keyColumn, params, &rows, nullptr);
        if (ok(s))
            *newKey = rows.count() ? rows.at(0, 0).toLongLong() : 0;
        m_lastInsert = *newKey;
        return s;
    }

    // A transaction needs a link of its own: statements of the other
    // connections sharing this one would otherwise join it.
    Status begin() override
    {
        if (m_link.use_count() > 1) {
            QString error;
            LinkPtr own = openLink(m_link->conninfo, &error);
            if (!own) {
                m_lastError = error;
                return Status::CannotOpen;
            }
            own->writable = m_link->writable;
            m_link = std::move(own);
            setBusyTimeout(m_busyTimeout);
        }
        return plain("BEGIN");
    }
    Status commit() override { return plain("COMMIT"); }
    void rollback() override
    {
        if (inTransaction())
            plain("ROLLBACK");
    }
    bool inTransaction() const override
    {
        const PGTransactionStatusType t = PQtransactionStatus(m_link->conn.get());
        return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
    }

    std::optional<QString> tableName(const QString &name) override
    {
        Rows rows;
        ask("SELECT c.relname FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace"
            " AND c.relkind IN ('r', 'p', 'v') AND lower(c.relname) = lower($1) ORDER BY c.relname = $1 DESC",
            {name}, &rows);
        if (rows.count() == 0)
            return std::nullopt;
        return rows.at(0, 0).toString();
    }

    std::vector<ColumnInfo> columns(const QString &table) override
    {
        Rows rows;
        ask("SELECT a.attname, a.atttypid::int, a.atttypmod,"
            " EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary"
            "  AND i.indnatts = 1 AND i.indkey[0] = a.attnum)"
            " FROM pg_attribute a WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped"
            " ORDER BY a.attnum",
            {QString::fromUtf8(quoteIdent(table))}, &rows);
        std::vector<ColumnInfo> out;
        for (int r = 0; r < rows.count(); ++r) {
            ColumnInfo c;
            c.name = rows.at(r, 0).toString();
            const int type = rows.at(r, 1).toInt();
            const int mod = rows.at(r, 2).toInt();
            switch (type) {
            case 16:
            case 20:
            case 21:
            case 23: c.kind = ColumnInfo::Integer; break;
            case 700:
            case 701:
            case 1700: c.kind = ColumnInfo::Real; break;
            case 17: c.kind = ColumnInfo::Blob; break;
            default: c.kind = ColumnInfo::Text; break;
            }
            if (type == 1043 && mod > 4) // varchar(n)
                c.size = mod - 4;
            c.key = rows.at(r, 3).toString() == QLatin1String("t") && c.kind == ColumnInfo::Integer;
            out.push_back(c);
        }
        return out;
    }

    QByteArray keyColumn(const std::vector<ColumnInfo> &cols) const override
    {
        for (const ColumnInfo &c : cols)
            if (c.key)
                return quoteIdent(c.name);
        return "\"ID\"";
    }

    qint64 lastInsertId() override
    {
        Rows rows;
        if (ok(run("SELECT lastval()", {}, &rows)) && rows.count())
            return rows.at(0, 0).toLongLong();
        return m_lastInsert;
    }

    void setBusyTimeout(int ms) override
    {
        // A row another connection holds is waited for this long; then the
        // statement gives Locked, as a busy file does.
        m_busyTimeout = qMax(1, ms);
        applyLockTimeout();
    }

    // The link carries the wait of the connection that runs a statement on it.
    void applyLockTimeout()
    {
        if (m_link->lockTimeout == m_busyTimeout)
            return;
        const QByteArray sql = "SET lock_timeout = " + QByteArray::number(m_busyTimeout);
        PgResult res(PQexec(m_link->conn.get(), sql.constData()));
        m_link->lockTimeout = res && PQresultStatus(res.get()) == PGRES_COMMAND_OK ? m_busyTimeout : -1;
    }

    // A link lost mid-transaction is never picked up again by the connection:
    // what the transaction wrote is gone with it, and the caller hears so.
    bool stillCurrent() const override { return PQstatus(m_link->conn.get()) == CONNECTION_OK; }

    // A link the server dropped (stopped, restarted) is made again before a
    // statement runs; tries are spaced out, longer after each failure, so a
    // show on a lost server keeps its window quick to answer.
    bool linked()
    {
        Link &link = *m_link;
        if (PQstatus(link.conn.get()) == CONNECTION_OK) {
            applyLockTimeout();
            return true;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now < link.nextRelink) {
            m_lastError = QStringLiteral("the link to the database server is lost; trying again shortly");
            return false;
        }
        PQreset(link.conn.get());
        link.statements.clear();
        link.ranOnce.clear();
        link.lockTimeout = -1;
        if (PQstatus(link.conn.get()) != CONNECTION_OK) {
            link.relinkWait = qBound(qint64(500), link.relinkWait * 2, qint64(30000));
            link.nextRelink = now + link.relinkWait;
            m_lastError = QString::fromUtf8(PQerrorMessage(link.conn.get())).trimmed();
            return false;
        }
        link.relinkWait = 0;
        applyLockTimeout();
        return true;
    }

    // Reads the layout mark and gives a new database the tables.
    Status prepareDatabase()
    {
        Rows rows;
        Status s = ask("SELECT lower(c.relname) FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace"
                       " AND c.relkind IN ('r', 'p')",
                       {}, &rows);
        if (!ok(s))
            return s;
        QSet<QString> tables;
        for (int r = 0; r < rows.count(); ++r)
            tables.insert(rows.at(r, 0).toString());
        bool complete = tables.contains(QStringLiteral("orvanelayout"));
        for (const QString &t : tableNames())
            complete = complete && tables.contains(t.toLower());
        if (!tables.isEmpty() && !complete
            && (!tables.contains(QStringLiteral("collections")) || !tables.contains(QStringLiteral("images")))) {
            m_lastError = QStringLiteral("the database holds other tables than a picture library's");
            return Status::NotADatabase;
        }
        if (!complete) {
            s = createSchema();
            if (!ok(s))
                return s;
        }
        if (ok(run("SELECT max(\"Version\") FROM \"OrvaneLayout\"", {}, &rows)) && rows.count())
            m_writable = rows.at(0, 0).toLongLong() <= LayoutVersion;
        m_link->writable = m_writable;
        return Status::Ok;
    }

    // A connection joining a link another connection checked.
    void joinChecked() { m_writable = m_link->writable; }

private:
    Status createSchema()
    {
        // Several screens may start on a new database at once: one of them
        // makes the tables, the others wait for it and find them made.
        Status s = begin();
        if (!ok(s))
            return s;
        s = run("SELECT pg_advisory_xact_lock(4242)", {}, nullptr);
        for (const char *sql : SchemaStatements) {
            if (!ok(s))
                break;
            s = run(sql);
        }
        if (ok(s))
            s = run("CREATE TABLE IF NOT EXISTS \"OrvaneLayout\" (\"Version\" INTEGER)");
        if (ok(s))
            s = run("INSERT INTO \"OrvaneLayout\" SELECT ?1 WHERE NOT EXISTS (SELECT 1 FROM \"OrvaneLayout\")",
                    {QVariant(qlonglong(LayoutVersion))});
        if (ok(s))
            return commit();
        rollback();
        return s;
    }

    // Runs a statement on the link (see Link). `refused` is set, and
    // m_prepareStatus says why, when it was never sent: more than one
    // statement in the text, or a preparation the server refused.
    PgResult send(const QByteArray &sql, bool translate, int count, const char *const *values, const int *lengths,
                  const int *formats, int resultFormat, bool *refused)
    {
        Link &link = *m_link;
        PGconn *c = link.conn.get();
        if (const auto it = link.statements.find(sql); it != link.statements.end())
            return PgResult(PQexecPrepared(c, it->second.constData(), count, values, lengths, formats, resultFormat));
        const auto once = link.ranOnce.find(sql);
        if (once == link.ranOnce.end()) {
            const std::optional<QByteArray> text = translate
                ? postgresSql(translateSql(QString::fromUtf8(sql)).toUtf8())
                : std::optional<QByteArray>(sql);
            if (!text) {
                m_prepareStatus = Status::InvalidArgument;
                m_lastError = QStringLiteral("one statement at a time");
                *refused = true;
                return nullptr;
            }
            if (link.ranOnce.size() > 200)
                link.ranOnce.clear();
            link.ranOnce.emplace(sql, *text);
            return PgResult(PQexecParams(c, text->constData(), count, nullptr, values, lengths, formats, resultFormat));
        }
        if (link.statements.size() > 200) {
            PgResult res(PQexec(c, "DEALLOCATE ALL"));
            link.statements.clear();
        }
        const QByteArray name = "orv" + QByteArray::number(++link.nextName);
        PgResult prepared(PQprepare(c, name.constData(), once->second.constData(), 0, nullptr));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            m_prepareStatus = fail(prepared.get());
            *refused = true;
            return nullptr;
        }
        link.ranOnce.erase(once);
        const QByteArray &kept = link.statements.emplace(sql, name).first->second;
        return PgResult(PQexecPrepared(c, kept.constData(), count, values, lengths, formats, resultFormat));
    }

    Status plain(const char *sql)
    {
        PgResult res(PQexec(m_link->conn.get(), sql));
        if (res && PQresultStatus(res.get()) == PGRES_COMMAND_OK)
            return Status::Ok;
        return fail(res.get());
    }

    Status fail(PGresult *res)
    {
        PGconn *c = m_link->conn.get();
        m_lastError = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(c)).trimmed();
        if (m_lastError.isEmpty())
            m_lastError = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        if (PQstatus(c) != CONNECTION_OK) {
            m_link->statements.clear();
            m_link->ranOnce.clear();
            return Status::CannotOpen;
        }
        return statusFromState(res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray());
    }

    static void readRows(PGresult *res, Rows *rows)
    {
        const int n = PQntuples(res);
        const int cols = PQnfields(res);
        rows->columns = cols;
        rows->values.reserve(size_t(n) * size_t(cols));
        std::vector<Oid> types(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c)
            types[size_t(c)] = PQftype(res, c);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, r, c)) {
                    rows->values.emplace_back();
                    continue;
                }
                const char *v = PQgetvalue(res, r, c);
                const int len = PQgetlength(res, r, c);
                switch (types[size_t(c)]) {
                case 20:
                case 21:
                case 23:
                case 26: rows->values.emplace_back(qlonglong(QByteArrayView(v, len).toLongLong())); break;
                case 16: rows->values.emplace_back(qlonglong(*v == 't' ? 1 : 0)); break;
                case 700:
                case 701:
                case 1700: rows->values.emplace_back(QByteArrayView(v, len).toDouble()); break;
                case 17: {
                    // Text form of bytea: \x and two hex digits a byte.
                    const QByteArray bytes = len >= 2 && v[0] == '\\' && v[1] == 'x'
                        ? QByteArray::fromHex(QByteArray::fromRawData(v + 2, len - 2))
                        : QByteArray(v, len);
                    noteBlobBytes(bytes.size());
                    rows->values.emplace_back(bytes.isNull() ? QByteArray("") : bytes);
                    break;
                }
                default: rows->values.emplace_back(QString::fromUtf8(v, len)); break;
                }
            }
        }
    }

    LinkPtr m_link;
    Status m_prepareStatus = Status::Ok;
    qint64 m_lastInsert = 0;
    int m_busyTimeout = BusyTimeoutMs;
};

// Text of a connection failure without the password libpq may repeat.
QString connectError(PGconn *conn, const QString &conninfo)
{
    QString host = conn ? QString::fromUtf8(PQhost(conn)) : QString();
    if (host.isEmpty())
        host = QStringLiteral("the local server");
    QString msg = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("out of memory");
    const char *pw = conn ? PQpass(conn) : nullptr;
    if (pw && *pw)
        msg.replace(QString::fromUtf8(pw), QStringLiteral("****"));
    Q_UNUSED(conninfo);
    return QStringLiteral("Cannot connect to the database server %1: %2").arg(host, msg);
}

} // namespace

std::optional<QByteArray> postgresSql(const QByteArray &sql)
{
    QByteArray out;
    out.reserve(sql.size() + 32);
    const int n = int(sql.size());
    int nextParam = 0;
    bool createTable = false;
    bool ignoreConflicts = false;
    bool contentCreate = false;
    QByteArray lastWord, prevWord;
    for (int i = 0; i < n;) {
        const char c = sql[i];
        if (c == '\'') { // a text literal, '' inside
            int j = i + 1;
            while (j < n && !(sql[j] == '\'' && (j + 1 >= n || sql[j + 1] != '\'')))
                j += sql[j] == '\'' ? 2 : 1;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == '"') {
            const int j = sql.indexOf('"', i + 1);
            const int end = j < 0 ? n : j + 1;
            out += sql.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == '[') {
            const int j = sql.indexOf(']', i + 1);
            const int end = j < 0 ? n : j;
            const QByteArray name = sql.mid(i + 1, end - i - 1);
            out += knownNames().value(name.toLower(), '"' + name + '"');
            i = end + 1;
            continue;
        }
        if (c == '?') {
            int j = i + 1;
            while (j < n && sql[j] >= '0' && sql[j] <= '9')
                ++j;
            out += '$' + (j > i + 1 ? sql.mid(i + 1, j - i - 1) : QByteArray::number(++nextParam));
            i = j;
            continue;
        }
        if (c == ';') {
            for (int j = i + 1; j < n; ++j)
                if (sql[j] != ' ' && sql[j] != '\t' && sql[j] != '\r' && sql[j] != '\n' && sql[j] != ';')
                    return std::nullopt;
            break;
        }
        if ((c == 'x' || c == 'X') && i + 1 < n && sql[i + 1] == '\'' && (i == 0 || !wordChar(sql[i - 1]))) {
            const int j = sql.indexOf('\'', i + 2);
            const int end = j < 0 ? n : j;
            out += "'\\x" + sql.mid(i + 2, end - i - 2) + "'::bytea";
            i = end + 1;
            continue;
        }
        if (wordChar(c) && !(c >= '0' && c <= '9')) {
            int j = i;
            while (j < n && wordChar(sql[j]))
                ++j;
            const QByteArray word = sql.mid(i, j - i);
            const QByteArray upper = word.toUpper();
            i = j;
            const bool afterDot = !out.isEmpty() && out.back() == '.';
            if (upper == "TRUE" && !afterDot) {
                out += '1';
            } else if (upper == "FALSE" && !afterDot) {
                out += '0';
            } else if (upper == "OR" && prevWord.isEmpty() && lastWord == "INSERT") {
                // INSERT OR IGNORE: the conflict clause goes at the end.
                while (i < n && sql[i] == ' ')
                    ++i;
                int k = i;
                while (k < n && wordChar(sql[k]))
                    ++k;
                if (sql.mid(i, k - i).toUpper() == "IGNORE") {
                    ignoreConflicts = true;
                    i = k;
                    while (i < n && sql[i] == ' ')
                        ++i;
                    continue;
                }
                out += word + ' ';
            } else if (upper == "BLOB") {
                out += "BYTEA";
            } else if (createTable && !contentCreate && upper == "INTEGER") {
                // Tables of the program's own beyond the content ones keep
                // SQLite's 64-bit integers; their key numbers itself.
                int k = i;
                while (k < n && sql[k] == ' ')
                    ++k;
                if (sql.mid(k, 11).toUpper() == "PRIMARY KEY")
                    out += "BIGINT GENERATED BY DEFAULT AS IDENTITY";
                else
                    out += "BIGINT";
            } else {
                const QByteArray q = quotedKnown(word);
                out += q;
                if (upper == "TABLE" && lastWord == "CREATE")
                    createTable = true;
                if (createTable && (lastWord == "TABLE" || lastWord == "EXISTS") && isContentTable(q))
                    contentCreate = true;
            }
            prevWord = lastWord;
            lastWord = upper;
            continue;
        }
        out += c;
        ++i;
    }
    if (ignoreConflicts)
        out += " ON CONFLICT DO NOTHING";
    return out;
}

namespace {

// A new link to the server, after the wait a recent refusal asks for.
LinkPtr openLink(const QString &conninfo, QString *error)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        QMutexLocker lock(&g_backoffMutex);
        const Backoff b = g_backoff.value(conninfo);
        if (b.notBefore > now) {
            *error = b.error;
            return nullptr;
        }
    }
    // Settings before the connection text are defaults it may change: a
    // lost server is given up on within seconds, never minutes.
    const QByteArray info = conninfo.toUtf8();
    const char *keys[] = {"connect_timeout",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "tcp_user_timeout",
                          "fallback_application_name",
                          "dbname",
                          nullptr};
    const char *values[] = {"3", "5", "2", "2", "5000", "orvane", info.constData(), nullptr};
    PgConn conn(PQconnectdbParams(keys, values, 1));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        *error = connectError(conn.get(), conninfo);
        QMutexLocker lock(&g_backoffMutex);
        Backoff &b = g_backoff[conninfo];
        b.error = *error;
        b.wait = qBound(qint64(1000), b.wait * 2, qint64(30000));
        b.notBefore = now + b.wait;
        return nullptr;
    }
    {
        QMutexLocker lock(&g_backoffMutex);
        g_backoff.remove(conninfo);
    }
    PQsetNoticeProcessor(
        conn.get(), [](void *, const char *) {}, nullptr);
    auto link = std::make_shared<Link>();
    link->conninfo = conninfo;
    link->conn = std::move(conn);
    return link;
}

} // namespace

namespace {

void (*g_noteBlobBytes)(qint64) = nullptr;

std::unique_ptr<Connection> connectServer(const QString &conninfo, int busyTimeoutMs, Status *status, QString *error,
                                          Sharing sharing)
{
    const bool share = sharing == Sharing::ReadOnlyShared;
    // A read-only connection joins the link this thread's others read over,
    // while that link is up.
    if (share) {
        if (LinkPtr link = sharedLink(conninfo); link && PQstatus(link->conn.get()) == CONNECTION_OK) {
            auto pg = std::make_unique<PgConnection>(std::move(link), busyTimeoutMs);
            pg->joinChecked();
            *status = Status::Ok;
            return pg;
        }
    }
    const auto made = [&](std::unique_ptr<PgConnection> pg) -> std::unique_ptr<Connection> {
        if (share)
            shareLink(pg->link());
        return pg;
    };
    // A kept link is checked as a new one is; one the server dropped while
    // it waited is let go.
    while (LinkPtr idle = PgConnection::takeIdle(conninfo)) {
        auto pg = std::make_unique<PgConnection>(std::move(idle), busyTimeoutMs);
        *status = pg->prepareDatabase();
        if (ok(*status))
            return made(std::move(pg));
        if (*status != Status::CannotOpen) {
            if (error)
                *error = pg->lastError();
            return nullptr;
        }
    }
    QString why;
    LinkPtr link = openLink(conninfo, &why);
    if (!link) {
        *status = Status::CannotOpen;
        if (error)
            *error = why;
        return nullptr;
    }
    auto pg = std::make_unique<PgConnection>(std::move(link), busyTimeoutMs);
    *status = pg->prepareDatabase();
    if (!ok(*status)) {
        if (error)
            *error = pg->lastError();
        return nullptr;
    }
    return made(std::move(pg));
}

} // namespace

// The program's count of stored bytes read, reached through the entry.
void noteBlobBytes(qint64 n)
{
    if (g_noteBlobBytes)
        g_noteBlobBytes(n);
}

} // namespace store::detail

extern "C" __attribute__((visibility("default"))) const PgEntry *orvane_pg_entry()
{
    static const PgEntry entry{
        [](void (*noteBlobBytes)(qint64)) { store::detail::g_noteBlobBytes = noteBlobBytes; },
        [](const QString &conninfo, int busyTimeoutMs, store::Status *status, QString *error,
           store::detail::Sharing sharing) {
            return store::detail::connectServer(conninfo, busyTimeoutMs, status, error, sharing).release();
        }};
    return &entry;
}
