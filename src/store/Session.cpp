// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include "Database.h"
#include "Engine.h"

namespace store {

Session::Session() = default;

Session::~Session()
{
    close();
}

Status Session::open(const QString &databasePath)
{
    // Closing first means a failed open leaves the session closed rather than on the old file; the
    // status comes back through the out parameter of detail::connect.
    close();
    Status s;
    m_db = detail::connect(databasePath, BusyTimeoutMs, &s);
    return s;
}

void Session::close()
{
    // Any transaction still open is rolled back before the connection is dropped, so work not yet
    // committed is lost.
    if (m_db)
        m_db->rollback();
    m_db.reset();
}

bool Session::isWritable() const
{
    return m_db && m_db->writable();
}

Status Session::exec(const char *sql)
{
    if (!m_db)
        return Status::NotOpen;
    return m_db->run(QByteArray(sql));
}

Status Session::begin()
{
    if (!m_db)
        return Status::NotOpen;
    // A connection that is not writable is refused here, before any lock is asked for.
    if (!m_db->writable())
        return Status::ReadOnly;
    return m_db->begin();
}

Status Session::commit()
{
    if (!m_db)
        return Status::NotOpen;
    const Status s = m_db->commit();
    // A failed commit is rolled back at once, so the session does not stay inside a transaction
    // that can no longer finish.
    if (!ok(s))
        rollback();
    return s;
}

void Session::rollback()
{
    if (m_db)
        m_db->rollback();
}

bool Session::inTransaction() const
{
    return m_db && m_db->inTransaction();
}

bool Session::hasTable(const char *name)
{
    return m_db && m_db->tableName(QString::fromUtf8(name)).has_value();
}

int Session::columnLength(const char *table, const char *column, int fallback)
{
    if (!m_db)
        return fallback;
    const auto name = m_db->tableName(QString::fromUtf8(table));
    if (!name)
        return fallback;
    for (const detail::ColumnInfo &c : m_db->columns(*name))
        if (c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return c.size && *c.size > 0 ? *c.size : fallback;
    return fallback;
}

qint64 Session::lastInsertId() const
{
    return m_db ? m_db->lastInsertId() : 0;
}

QString Session::lastError() const
{
    return m_db ? m_db->lastError() : QString();
}

Query::Query(Session &session, const char *sql)
    : m_session(session)
    , m_sql(sql)
    , m_rows(std::make_unique<detail::Rows>())
    , m_valid(session.m_db != nullptr)
{
    // A query on a closed session keeps NotOpen as its status: next() gives false and run()
    // returns NotOpen.
    if (!m_valid)
        m_status = Status::NotOpen;
}

Query::~Query() = default;

Query &Query::bind(int i, qint64 value)
{
    if (i >= 1) {
        // Binding position 3 first grows the list to three and leaves 1 and 2 as null QVariants,
        // the same value bindNull stores; positions below 1 are ignored.
        if (m_params.size() < size_t(i))
            m_params.resize(size_t(i));
        m_params[size_t(i) - 1] = QVariant(qlonglong(value));
    }
    return *this;
}

Query &Query::bind(int i, const QString &text)
{
    if (text.isNull())
        return bindNull(i);
    if (i >= 1) {
        if (m_params.size() < size_t(i))
            m_params.resize(size_t(i));
        m_params[size_t(i) - 1] = QVariant(text);
    }
    return *this;
}

Query &Query::bindNull(int i)
{
    if (i >= 1) {
        if (m_params.size() < size_t(i))
            m_params.resize(size_t(i));
        m_params[size_t(i) - 1] = QVariant();
    }
    return *this;
}

bool Query::next()
{
    if (!m_valid || !m_session.m_db)
        return false;
    // The first call runs the whole statement and keeps every row in m_rows; later calls only step
    // through them.
    if (!m_ran) {
        m_ran = true;
        m_row = -1;
        m_status = m_session.m_db->run(m_sql, m_params, m_rows.get(), &m_changes);
        // On failure the rows are dropped and m_ran cleared, so the next call tries the statement
        // again.
        if (!ok(m_status)) {
            m_rows->values.clear();
            m_ran = false;
            return false;
        }
    }
    if (++m_row < m_rows->count())
        return true;
    // Ran to the end: the next call runs the statement again.
    m_ran = false;
    return false;
}

Status Query::run()
{
    if (!m_valid)
        return m_status;
    // Clearing m_ran makes run() execute anew even when an earlier next() loop stopped halfway.
    m_ran = false;
    while (next()) { }
    return m_status;
}

void Query::reset()
{
    // The bindings and the kept rows stay.
    m_ran = false;
    m_row = -1;
}

int Query::changes() const
{
    return int(m_changes);
}

int Query::columns() const
{
    return m_rows->columns;
}

qint64 Query::integer(int col) const
{
    // Outside a row this gives 0, and text() gives a null QString.
    return m_row >= 0 && m_row < m_rows->count() ? m_rows->at(m_row, col).toLongLong() : 0;
}

QString Query::text(int col) const
{
    if (m_row < 0 || m_row >= m_rows->count() || m_rows->at(m_row, col).isNull())
        return {};
    return m_rows->at(m_row, col).toString();
}

bool Query::isNull(int col) const
{
    return m_row < 0 || m_row >= m_rows->count() || m_rows->at(m_row, col).isNull();
}

} // namespace store
