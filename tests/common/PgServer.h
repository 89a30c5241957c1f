// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The PostgreSQL server the store's tests run against. Under ctest one
// server serves every test (started and stopped around them, its folder in
// ORVANE_TEST_PGHOST); a test program run by hand starts its own the first
// time a test asks and stops it when the program ends.
namespace PgServer {

// False when the PostgreSQL programs are missing; `why` says so.
bool available(QString *why = nullptr);

// A new, empty database for one test, as a connection text.
QString freshDatabase();

// Connection text of the server's own database.
QString adminConnection();

// A server of the test's own, to stop and start while the test runs.
class Private
{
public:
    Private();
    ~Private();
    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;
    bool started() const { return m_started; }
    QString connection() const;
    bool pause();  // stops the server, keeping its data
    bool resume(); // starts it again
private:
    QString m_dir;
    bool m_started = false;
};

} // namespace PgServer
