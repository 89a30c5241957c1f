// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataSource.h"

namespace store {

DataSource::DataSource(const QString &databaseName, const QString &recordSource)
    : m_databaseName(databaseName)
    , m_recordSource(recordSource)
{ }

Status DataSource::refresh()
{
    if (m_recordSource.trimmed().isEmpty()) {
        m_recordset.close();
        return Status::Ok;
    }
    return m_recordset.open(m_databaseName, m_recordSource, m_readOnly);
}

Status DataSource::requery()
{
    if (!m_recordset.isOpen())
        return refresh();
    return m_recordset.requery();
}

} // namespace store
