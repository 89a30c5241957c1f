// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordSet.h"
#include "Status.h"

#include <QString>

namespace store {

// A window's data control: a database file, a record source (table name or
// query text) and the record set opened on them. Each data source has its
// own connection; several on one file see each other's changes after a
// refresh or requery.
class DataSource
{
public:
    DataSource() = default;
    explicit DataSource(const QString &databaseName, const QString &recordSource = {});
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    void setDatabaseName(const QString &path) { m_databaseName = path; }
    QString databaseName() const { return m_databaseName; }
    void setRecordSource(const QString &source) { m_recordSource = source; }
    QString recordSource() const { return m_recordSource; }
    // The show's sources are read-only: adding, editing and deleting give
    // SqlError.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // Opens (or reopens) the record source; the first record becomes
    // current. An empty record source leaves an empty, closed record set.
    Status refresh();
    // Runs the open record set's query again.
    Status requery();
    // Always valid; before the first refresh it is closed and empty.
    RecordSet &recordset() { return m_recordset; }
    const RecordSet &recordset() const { return m_recordset; }

private:
    QString m_databaseName;
    QString m_recordSource;
    bool m_readOnly = false;
    RecordSet m_recordset;
};

} // namespace store
