// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Store internals shared by its source files; not for the windows. One
// connection type over the two stores the program reads: an SQLite file or
// a PostgreSQL server. Statements are written once, in the program's own
// SQL (Jet's brackets and TRUE/FALSE, `?1` for bound values); each
// connection turns them into what its store reads.

#include "Status.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace store::detail {

enum class Dialect { Sqlite, Postgres };

// Rows of one result, row after row; values as RecordSet::field gives them.
struct Rows
{
    int columns = 0;
    std::vector<QVariant> values;
    int count() const { return columns ? int(values.size()) / columns : 0; }
    const QVariant &at(int row, int col) const { return values[size_t(row) * size_t(columns) + size_t(col)]; }
};

struct ColumnInfo
{
    enum Kind { Integer, Real, Text, Blob };
    QString name;
    Kind kind = Text;
    std::optional<int> size; // declared length of a text field
    bool key = false;        // the column the store keys rows by
};

class Connection
{
public:
    virtual ~Connection() = default;
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    virtual Dialect dialect() const = 0;
    // Runs one statement with values bound to ?1..?n. A text holding more
    // than one statement is InvalidArgument. `rows` receives what it gives,
    // `changes` the rows it changed.
    virtual Status run(const QByteArray &sql, const std::vector<QVariant> &params = {}, Rows *rows = nullptr,
                       qint64 *changes = nullptr)
        = 0;
    // Runs a statement giving one integer column (a record set's keys) into
    // `keys`, without the per-value work of run().
    virtual Status keys(const QByteArray &sql, std::vector<qint64> *keys)
    {
        Rows rows;
        const Status s = run(sql, {}, &rows);
        keys->reserve(size_t(rows.count()));
        for (int r = 0; r < rows.count(); ++r)
            keys->push_back(rows.at(r, 0).toLongLong());
        return s;
    }
    // Runs a statement giving one stored-bytes field (a picture) of at most
    // one row into `bytes`: nullopt when no row came, a null array for a
    // field left empty.
    virtual Status bytes(const QByteArray &sql, const std::vector<QVariant> &params, std::optional<QByteArray> *bytes)
    {
        Rows rows;
        const Status s = run(sql, params, &rows);
        bytes->reset();
        if (ok(s) && rows.count() > 0) {
            const QVariant &v = rows.at(0, 0);
            *bytes = v.isNull() ? QByteArray() : v.toByteArray();
        }
        return s;
    }
    // Runs an INSERT and gives the key of the new row.
    virtual Status insert(const QByteArray &sql, const std::vector<QVariant> &params, const QByteArray &keyColumn,
                          qint64 *newKey)
        = 0;
    // BEGIN that takes the write lock at once where the store has one.
    virtual Status begin() = 0;
    virtual Status commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // The table's spelling in the store for a name in any case; nullopt when
    // it has no such table.
    virtual std::optional<QString> tableName(const QString &name) = 0;
    virtual std::vector<ColumnInfo> columns(const QString &table) = 0;
    // What a statement names to reach a row's key ("rowid" or a quoted `ID`).
    virtual QByteArray keyColumn(const std::vector<ColumnInfo> &cols) const = 0;
    virtual qint64 lastInsertId() = 0;

    // How long a statement waits for rows or a file another connection holds.
    virtual void setBusyTimeout(int ms) = 0;
    // False once the store the connection reached is no longer the one its
    // name names (a file moved or replaced) or the link to it is lost.
    virtual bool stillCurrent() const = 0;
    // Writes are refused when the database was made by a newer version of
    // the program.
    bool writable() const { return m_writable; }
    QString lastError() const { return m_lastError; }

protected:
    bool m_writable = true;
    QString m_lastError;
};

// Whether a connection may share its server link with this thread's other
// read-only connections to the same server. One that begins a transaction
// takes a link of its own first.
enum class Sharing { Own, ReadOnlyShared };

// Connects to an SQLite file or a PostgreSQL server, after the checks of
// openStatus (a new database gets the schema).
std::unique_ptr<Connection> connect(const QString &databaseName, int busyTimeoutMs, Status *status,
                                    QString *error = nullptr, Sharing sharing = Sharing::Own);

std::unique_ptr<Connection> connectSqlite(const QString &path, int busyTimeoutMs, Status *status, QString *error);
std::unique_ptr<Connection> connectPostgres(const QString &conninfo, int busyTimeoutMs, Status *status, QString *error,
                                            Sharing sharing = Sharing::Own);

// Creates the schema in an SQLite file (made when `create`) or on a server.
Status createSqliteSchema(const QString &path, bool create);

// The program's SQL as PostgreSQL reads it: names of the content tables
// and fields quoted in their own case, [name] as "name", TRUE and FALSE as
// 1 and 0, ?n as $n, x'..' as bytea, "DELETE * from" as "DELETE from".
// nullopt when the text holds more than one statement.
std::optional<QByteArray> postgresSql(const QByteArray &sql);

// Mark of the database layout that this build writes; kept in the database.
inline constexpr int LayoutVersion = 1;

// Counts bytes of binary values read (RecordSet::blobBytesRead).
void noteBlobBytes(qint64 n);

} // namespace store::detail
