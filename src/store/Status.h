// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace store {

// Result of every store operation. The numbers of the conditions the windows
// test are the ones the Jet engine used, so error reports keep their codes;
// the rest reuse the nearest Jet number so a report still reads sensibly.
enum class Status : int {
    Ok = 0,
    Overflow = 6,           // a new identifier would leave the 32-bit range
    InvalidArgument = 3001, // a number, criterion or name that is refused before any SQL runs
    UpdateWithoutAddOrEdit = 3020,
    NoCurrentRecord = 3021,
    DuplicateKey = 3022,
    CannotOpen = 3024,    // missing file, no access
    SqlError = 3129,      // SQLite refused the statement
    ReadOnly = 3027,      // a read-only data source was asked to write
    FieldTooSmall = 3163, // text longer than the field's declared length
    RecordDeleted = 3167, // the current record was deleted and not moved off yet
    Locked = 3260,        // another process holds the file longer than the busy timeout
    FieldNotFound = 3265,
    NotADatabase = 3343, // not an SQLite file, or an SQLite file without our tables
    NotOpen = 3420,      // the data source has not been refreshed yet
    ActionCancelled = 3426,
    TypeMismatch = 3464,
};

inline int code(Status s)
{
    return static_cast<int>(s);
}
inline bool ok(Status s)
{
    return s == Status::Ok;
}

// Short English description for error reports.
QString statusText(Status s);

} // namespace store
