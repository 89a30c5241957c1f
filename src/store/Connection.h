// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Store internals shared by its source files; not for the windows.

#include "Status.h"

#include <QString>

struct sqlite3;

namespace store::detail {

// Checks the file as openStatus does, then opens a read-write connection
// that waits `busyTimeoutMs` for a busy file.
Status openConnection(const QString &path, sqlite3 **db, int busyTimeoutMs);

// Maps an SQLite result code (extended codes on) to our status.
Status statusFromSqlite(int rc);

// True when nothing but blanks and semicolons follow a prepared statement.
bool onlyTrailingBlanks(const char *tail);

} // namespace store::detail
