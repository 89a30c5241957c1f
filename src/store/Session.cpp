// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include "Connection.h"
#include "Database.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace store {

Session::~Session()
{
    close();
}

Status Session::open(const QString &databasePath)
{
    close();
    return detail::openConnection(databasePath, &m_db, BusyTimeoutMs);
}

void Session::close()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Status Session::exec(const char *sql)
{
    if (!m_db)
        return Status::NotOpen;
    return detail::statusFromSqlite(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

Status Session::begin()
{
    return exec("BEGIN IMMEDIATE");
}

Status Session::commit()
{
    const Status s = exec("COMMIT");
    if (!ok(s))
        rollback();
    return s;
}

void Session::rollback()
{
    if (inTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Session::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

bool Session::hasTable(const char *name)
{
    Query q(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    q.bind(1, QString::fromUtf8(name));
    return q.next();
}

int Session::columnLength(const char *table, const char *column, int fallback)
{
    // table_info takes no bound values; the names are the program's own.
    Query q(*this, (QByteArray("PRAGMA table_info(") + table + ")").constData());
    static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)"));
    while (q.next()) {
        if (q.text(1).compare(QLatin1String(column), Qt::CaseInsensitive) != 0)
            continue;
        const auto m = size.match(q.text(2));
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        return n > 0 ? n : fallback;
    }
    return fallback;
}

qint64 Session::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

QString Session::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

Query::Query(Session &session, const char *sql)
    : m_session(session)
{
    if (!session.m_db) {
        m_status = Status::NotOpen;
        return;
    }
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(session.m_db, sql, -1, &m_st, &tail);
    if (rc != SQLITE_OK) {
        m_status = detail::statusFromSqlite(rc);
    } else if (!m_st || !detail::onlyTrailingBlanks(tail)) {
        m_status = Status::InvalidArgument;
        sqlite3_finalize(m_st);
        m_st = nullptr;
    }
}

Query::~Query()
{
    sqlite3_finalize(m_st);
}

Query &Query::bind(int i, qint64 value)
{
    if (m_st)
        sqlite3_bind_int64(m_st, i, value);
    return *this;
}

Query &Query::bind(int i, const QString &text)
{
    if (!m_st)
        return *this;
    if (text.isNull())
        return bindNull(i);
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(m_st, i, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Query &Query::bindNull(int i)
{
    if (m_st)
        sqlite3_bind_null(m_st, i);
    return *this;
}

bool Query::next()
{
    if (!m_st)
        return false;
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    m_status = detail::statusFromSqlite(rc);
    sqlite3_reset(m_st);
    return false;
}

Status Query::run()
{
    if (!m_st)
        return m_status;
    while (next()) { }
    return m_status;
}

void Query::reset()
{
    if (m_st)
        sqlite3_reset(m_st);
}

int Query::changes() const
{
    return m_session.m_db ? sqlite3_changes(m_session.m_db) : 0;
}

int Query::columns() const
{
    return m_st ? sqlite3_column_count(m_st) : 0;
}

qint64 Query::integer(int col) const
{
    return m_st ? sqlite3_column_int64(m_st, col) : 0;
}

QString Query::text(int col) const
{
    if (!m_st || sqlite3_column_type(m_st, col) == SQLITE_NULL)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, col)),
                             sqlite3_column_bytes(m_st, col));
}

bool Query::isNull(int col) const
{
    return !m_st || sqlite3_column_type(m_st, col) == SQLITE_NULL;
}

} // namespace store
