// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Status.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Query;

// A connection of its own for code that runs fixed SQL texts with bound
// values (folder collections). It checks the file as every other connection
// does, and belongs to the thread that opened it.
class Session
{
public:
    Session() = default;
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    Status open(const QString &databasePath);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // One fixed command without values.
    Status exec(const char *sql);
    // BEGIN IMMEDIATE: the write lock is taken at once, so a busy file
    // fails before anything is written.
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
    sqlite3 *m_db = nullptr;
};

// One prepared statement. Values are bound by position (1-based), columns
// read by position (0-based).
class Query
{
public:
    Query(Session &session, const char *sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    bool isValid() const { return m_st != nullptr; }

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
    sqlite3_stmt *m_st = nullptr;
    Status m_status = Status::Ok;
};

} // namespace store
