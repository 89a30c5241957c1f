// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreRecords.h"

#include "store/DataSource.h"

namespace show {

void StoreRecords::moveFirst()
{
    m_source.recordset().moveFirst();
}
void StoreRecords::moveLast()
{
    m_source.recordset().moveLast();
}
void StoreRecords::moveNext()
{
    m_source.recordset().moveNext();
}
void StoreRecords::move(int n)
{
    m_source.recordset().move(n);
}
bool StoreRecords::bof() const
{
    return m_source.recordset().bof();
}
bool StoreRecords::eof() const
{
    return m_source.recordset().eof();
}
int StoreRecords::recordCount() const
{
    return m_source.recordset().recordCount();
}

bool StoreRecords::findFirst(const QString &criterion)
{
    store::RecordSet &rs = m_source.recordset();
    return store::ok(rs.findFirst(criterion)) && !rs.noMatch();
}

void StoreRecords::refresh()
{
    m_source.refresh();
}

bool StoreRecords::isOpen() const
{
    return m_source.recordset().isOpen() || m_source.recordSource().isEmpty();
}

QVariant StoreRecords::field(const QString &name) const
{
    store::Status status = store::Status::Ok;
    const QVariant value = m_source.recordset().field(name, &status);
    return store::ok(status) ? value : QVariant();
}

QByteArray StoreRecords::blob(const QString &name) const
{
    store::Status status = store::Status::Ok;
    QByteArray bytes = m_source.recordset().blob(name, &status);
    // A picture the show cannot have now is passed over: the database could
    // not be read, or the row went (a photo taken out of its folder). A show
    // with no current row (no pictures, or its source not open yet) goes on
    // with an empty slide as before.
    m_readFailed = status == store::Status::CannotOpen || status == store::Status::Locked
        || status == store::Status::SqlError || status == store::Status::NotADatabase
        || status == store::Status::RecordDeleted;
    return store::ok(status) ? bytes : QByteArray();
}

} // namespace show

namespace show {

// Without moving: the record set holds the row IDs it walks, so 100,000
// pictures cost no query.
std::vector<qint64> StoreRecords::ids()
{
    return m_source.recordset().column(QStringLiteral("ID"));
}

} // namespace show
