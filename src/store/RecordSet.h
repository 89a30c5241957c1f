// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Status.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace store {

// A cursor over the rows of one table, chosen and ordered by a record
// source ("Images", or "SELECT * from Images WHERE [Collection]=65000").
// Only the row ids of the result are kept; a row's fields are read when the
// cursor stands on it, and binary fields only through blob(). The count is
// exact at all times.
//
// Positions: before the first record (bof), a record, after the last (eof).
// An empty set is at bof and eof at once. Moving off a record that is being
// added or edited drops the change, as Jet did.
class RecordSet
{
public:
    RecordSet();
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    bool isOpen() const;

    // Runs the record source again; the first record becomes current.
    Status requery();

    Status moveFirst();
    Status moveLast();
    Status moveNext();
    Status movePrevious();
    // Forward (or back, n < 0) by n records from the current one; passing
    // an end leaves the cursor at bof or eof.
    Status move(qint64 n);

    bool bof() const;
    bool eof() const;
    int recordCount() const;
    // 0-based index of the current record, -1 when there is none.
    int absolutePosition() const;

    // Criteria: a field name, one of = <> < > <= >=, and a whole number, as
    // in "ID =12", "ID = 12", "ID=12". Anything else is InvalidArgument.
    // On no match the cursor stays and noMatch() is true.
    Status findFirst(const QString &criteria);
    bool noMatch() const { return m_noMatch; }

    Status addNew();
    Status edit();
    Status update();
    Status deleteRecord();
    // Drops an add or edit in progress.
    void cancelUpdate();
    bool isEditing() const;

    QStringList fieldNames() const;
    bool hasField(const QString &name) const;
    // Field names match without regard to case. NULL gives a null QVariant;
    // integers come back as qlonglong, text as QString.
    QVariant field(const QString &name, Status *status = nullptr) const;
    Status setField(const QString &name, const QVariant &value);
    // Declared length of a text field (VARCHAR(n)); nullopt otherwise.
    std::optional<int> fieldSize(const QString &name) const;
    // A field of the record at `position` without moving the cursor (for
    // bound lists). Binary fields are not read this way.
    QVariant valueAt(int position, const QString &name) const;

    // A whole-number field of every record, in the set's order (the `ID`
    // of a table keyed by it is the row id the set holds: no read at all).
    std::vector<qint64> column(const QString &name) const;

    // Binary fields: read from the file only when asked for.
    QByteArray blob(const QString &name, Status *status = nullptr) const;
    Status setBlob(const QString &name, const QByteArray &bytes);

    // How long a read or write waits for a file that another connection or
    // program holds before it gives Status::Locked (BusyTimeoutMs unless set).
    void setBusyTimeout(int ms);
    int busyTimeout() const;

    // The text of the last SQLite refusal, for error reports.
    QString lastError() const;

    // Bytes of binary values this process has read from any database so
    // far; lets a test or benchmark prove pictures stay unread until asked.
    static qint64 blobBytesRead();

private:
    friend class DataSource;
    Status open(const QString &databasePath, const QString &recordSource, bool readOnly);
    void close();
    // True while the file at the path it was opened by is the one the
    // connection has open.
    bool fileUnchanged() const;
    // A write never goes to a file that has been moved away or replaced:
    // CannotOpen then, and the next refresh opens what is at the path.
    Status checkFileBeforeWrite();

    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_noMatch = false;
    QString m_path;
};

// For the span of one write attempt, the record set waits `ms` for a busy
// file instead of its own time.
class BusyTimeoutScope
{
public:
    BusyTimeoutScope(RecordSet &rs, int ms)
        : m_rs(rs)
        , m_old(rs.busyTimeout())
    {
        rs.setBusyTimeout(ms);
    }
    ~BusyTimeoutScope() { m_rs.setBusyTimeout(m_old); }
    BusyTimeoutScope(const BusyTimeoutScope &) = delete;
    BusyTimeoutScope &operator=(const BusyTimeoutScope &) = delete;

private:
    RecordSet &m_rs;
    int m_old;
};

} // namespace store
