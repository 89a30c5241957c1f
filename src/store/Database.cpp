// SPDX-License-Identifier: GPL-3.0-or-later
#include "Database.h"

#include "Engine.h"
#include "pg/PgEntry.h"
#include "platform/ProgramFiles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace store {

namespace detail {

namespace {

// The PostgreSQL store, with libpq and the libraries under it, is loaded with
// the first connection to a server: a show on an SQLite file starts without
// them.
const PgEntry *serverStore(QString *why)
{
    static const PgEntry *entry = nullptr;
    static QString failure;
    static std::once_flag once;
    std::call_once(once, [] {
        QString reason;
        using EntryFn = const PgEntry *(*)();
        const auto fn = reinterpret_cast<EntryFn>(moduleFunction(
            QStringLiteral("orvane-pg.so"), QStringLiteral(ORVANE_PG_MODULE), "orvane_pg_entry", &reason));
        if (!fn) {
            failure = QStringLiteral("The PostgreSQL support of this program (orvane-pg.so) could not be loaded: %1")
                          .arg(reason);
            return;
        }
        entry = fn();
        entry->setBlobCounter(&noteBlobBytes);
    });
    if (!entry && why)
        *why = failure;
    return entry;
}

} // namespace

std::unique_ptr<Connection> connectPostgres(const QString &conninfo, int busyTimeoutMs, Status *status, QString *error,
                                            Sharing sharing)
{
    QString why;
    const PgEntry *pg = serverStore(&why);
    if (!pg) {
        *status = Status::CannotOpen;
        if (error)
            *error = why;
        return nullptr;
    }
    return std::unique_ptr<Connection>(pg->connect(conninfo, busyTimeoutMs, status, error, sharing));
}

std::unique_ptr<Connection> connect(const QString &databaseName, int busyTimeoutMs, Status *status, QString *error,
                                    Sharing sharing)
{
    if (isServerDatabase(databaseName))
        return connectPostgres(databaseName, busyTimeoutMs, status, error, sharing);
    return connectSqlite(databaseName, busyTimeoutMs, status, error);
}

} // namespace detail

bool isServerDatabase(const QString &name)
{
    static const QRegularExpression keyValue(QStringLiteral("\\A\\s*[A-Za-z_]+\\s*="));
    return name.startsWith(QLatin1String("postgresql://")) || name.startsWith(QLatin1String("postgres://"))
        || keyValue.match(name).hasMatch();
}

QString displayName(const QString &name)
{
    if (!isServerDatabase(name))
        return name;
    QString out = name;
    // postgresql://user:secret@host/db -> postgresql://user@host/db
    static const QRegularExpression uriPassword(QStringLiteral("\\A(postgres(?:ql)?://[^:@/?]*):[^@/?]*@"));
    out.replace(uriPassword, QStringLiteral("\\1@"));
    // ?password=secret or &password=secret in a URI's parameters
    static const QRegularExpression uriParam(QStringLiteral("([?&])password=[^&]*&?"));
    out.replace(uriParam, QStringLiteral("\\1"));
    // password=secret or password='a secret' in the key=value form
    static const QRegularExpression keyValue(QStringLiteral("\\bpassword\\s*=\\s*(?:'(?:[^'\\\\]|\\\\.)*'|\\S*)\\s*"));
    out.replace(keyValue, QString());
    if (out.endsWith(QLatin1Char('?')) || out.endsWith(QLatin1Char('&')))
        out.chop(1);
    return out.trimmed();
}

Status openStatus(const QString &databaseName)
{
    Status s;
    detail::connect(databaseName, BusyTimeoutMs, &s);
    return s;
}

QString openError(const QString &databaseName)
{
    Status s;
    QString error;
    detail::connect(databaseName, BusyTimeoutMs, &s, &error);
    return ok(s) ? QString() : error;
}

Status ensureSchema(const QString &databaseName)
{
    if (!isServerDatabase(databaseName) && !QFileInfo::exists(databaseName))
        return detail::createSqliteSchema(databaseName, true);
    return openStatus(databaseName);
}

Status executeDirect(const QString &databaseName, const QString &sql, int *changes, int busyTimeoutMs)
{
    return executeDirectAll(databaseName, {sql}, changes, busyTimeoutMs);
}

Status executeDirectAll(const QString &databaseName, const QStringList &statements, int *changes, int busyTimeoutMs)
{
    if (changes)
        *changes = 0;
    Status s;
    const auto conn = detail::connect(databaseName, busyTimeoutMs, &s);
    if (!conn)
        return s;
    if (!conn->writable())
        return Status::ReadOnly;
    if (conn->dialect() == detail::Dialect::Sqlite) {
        // Room for every page a statement over a whole table touches, so none
        // is spilled to the log and read back before the commit (32 MB, freed
        // with the connection).
        conn->run("PRAGMA cache_size=-32768");
    }
    // On SQLite the write lock is taken at once, so a busy file fails before
    // anything ran rather than in the middle; on a server, a lost link
    // leaves nothing half-written.
    s = conn->begin();
    if (!ok(s))
        return s;
    qint64 total = 0;
    for (const QString &sql : statements) {
        qint64 n = 0;
        s = conn->run(sql.toUtf8(), {}, nullptr, &n);
        if (!ok(s))
            break;
        total += n;
    }
    if (ok(s))
        s = conn->commit();
    if (!ok(s)) {
        conn->rollback();
        return s;
    }
    if (changes)
        *changes = int(total);
    return Status::Ok;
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
