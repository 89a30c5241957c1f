// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Status.h"

#include <QByteArray>
#include <QString>

#include <QVariant>

#include <memory>
#include <vector>

namespace store {

namespace detail {
class Connection;
struct Rows;
} // namespace detail

class Query;

// A connection of its own for code that runs fixed SQL texts with bound
// values (folder collections). It checks the file as every other connection
// does, and belongs to the thread that opened it.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    Status open(const QString &databasePath);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // False while the database was made by a newer version of the program.
    bool isWritable() const;

    // One fixed command without values.
    Status exec(const char *sql);
    // On a file the write lock is taken at once, so a busy file fails
    // before anything is written.
    Status begin();
    Status commit();
    void rollback();
    bool inTransaction() const;

    bool hasTable(const char *name);
    // Declared length of a text column (VARCHAR(n)); `fallback` otherwise.
    int columnLength(const char *table, const char *column, int fallback);
    qint64 lastInsertId() const;
    QString lastError() const;

private:
    friend class Query;
    std::unique_ptr<detail::Connection> m_db;
};

// One statement. Values are bound by position (1-based), columns read by
// position (0-based). The statement runs at the first next() or run().
class Query
{
public:
    Query(Session &session, const char *sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    bool isValid() const { return m_valid; }

    Query &bind(int i, qint64 value);
    Query &bind(int i, int value) { return bind(i, qint64(value)); }
    // A null QString binds NULL.
    Query &bind(int i, const QString &text);
    Query &bindNull(int i);

    // Steps once: true while a row is there. After false, status() tells
    // whether the statement ran to its end.
    bool next();
    // Runs to the end and resets; the bindings stay.
    Status run();
    void reset();
    Status status() const { return m_status; }
    int changes() const;

    int columns() const;
    qint64 integer(int col) const;
    QString text(int col) const;
    bool isNull(int col) const;

private:
    Session &m_session;
    QByteArray m_sql;
    std::vector<QVariant> m_params;
    std::unique_ptr<detail::Rows> m_rows;
    int m_row = -1;
    bool m_ran = false;
    bool m_valid = false;
    qint64 m_changes = 0;
    Status m_status = Status::Ok;
};

} // namespace store
