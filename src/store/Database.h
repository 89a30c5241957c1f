// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Status.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace store {

// How long a statement waits for another connection or process to let go
// of the file before it gives Status::Locked. Short: everything runs on the
// user-interface thread, and a screen saver must not freeze. The editors'
// writes ask with a far shorter wait and try again from the event loop
// (app/PatientWriter), so a longer transaction of another program never
// freezes a window.
inline constexpr int BusyTimeoutMs = 1000;

// True when the file starts with SQLite's header. Reads only; never writes.
bool isSqliteDatabase(const QString &path);

// A database name is either the path of an SQLite file or a connection to a
// PostgreSQL server: a postgresql:// address or libpq's key=value text.
// The server's password comes from ~/.pgpass or libpq's other means.
bool isServerDatabase(const QString &name);

// The database name as it may be shown or logged: a password written into
// a connection text is left out.
QString displayName(const QString &name);

// Why the database cannot be used, in words (a server connection names the
// host and never the password); empty when it can.
QString openError(const QString &databaseName);

// Checks a database before the program uses it. A server database with no
// tables gets the schema; one holding other tables than ours is
// NotADatabase. For a file, without writing to a
// file that is not ours:
// - missing or unreadable: CannotOpen;
// - an empty file, or an SQLite file without tables: gets the schema, Ok;
// - an SQLite file holding `Collections` and `Images`: any missing table of
//   the five is added, Ok;
// - anything else (not SQLite, damaged, another program's database):
//   NotADatabase, and the file is left byte for byte as it was.
Status openStatus(const QString &path);

// Creates the file when missing and gives it the schema (used by tools and
// tests to make a new database). Same refusals as openStatus.
Status ensureSchema(const QString &path);

// Opens the file again on a separate connection and runs one statement.
// Several statements in one text are refused. `changes` receives the number
// of rows the statement changed. `busyTimeoutMs`: how long to wait for a
// file that another connection or program holds.
Status executeDirect(const QString &databasePath, const QString &sql, int *changes = nullptr,
                     int busyTimeoutMs = BusyTimeoutMs);

// Runs several statements, each one command, on a separate connection in one
// transaction: either all of them take effect or none does. `changes`
// receives the rows changed by all of them together.
Status executeDirectAll(const QString &databasePath, const QStringList &statements, int *changes = nullptr,
                        int busyTimeoutMs = BusyTimeoutMs);

// The one place where a Jet SQL text becomes one SQLite reads: "DELETE * from"
// becomes "DELETE from". Everything else SQLite reads as written.
QString translateSql(const QString &sql);

// Checks text that is to be joined to an SQL literal as a number: a whole
// number in decimal (optional minus sign, no blanks) that fits 64 bits.
std::optional<qint64> parseWholeNumber(const QString &text);

// Builds an SQL text from the program's literals and numbers. A number that
// is not a whole number spoils the text, so it never reaches SQL:
//   SqlText("UPDATE Images SET [Order]=").number(pos)
//       .append(", [Show]=TRUE WHERE [ID]=").number(boundValue).text()
class SqlText
{
public:
    explicit SqlText(const QString &literal)
        : m_text(literal)
    { }
    SqlText &append(const QString &literal);
    SqlText &number(qint64 value);
    SqlText &number(const QString &value);
    // nullopt when any number was refused.
    std::optional<QString> text() const;

private:
    QString m_text;
    bool m_ok = true;
};

} // namespace store
