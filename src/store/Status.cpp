// SPDX-License-Identifier: GPL-3.0-or-later
#include "Status.h"

namespace store {

// Gives each status the English text used in error reports. Ok reads "No error", so even a report
// of code 0 is sensible.
QString statusText(Status s)
{
    switch (s) {
    case Status::Ok: return QStringLiteral("No error");
    case Status::Overflow: return QStringLiteral("Overflow");
    case Status::InvalidArgument: return QStringLiteral("Invalid argument");
    case Status::UpdateWithoutAddOrEdit: return QStringLiteral("Update or CancelUpdate without AddNew or Edit");
    case Status::NoCurrentRecord: return QStringLiteral("No current record");
    case Status::DuplicateKey: return QStringLiteral("Duplicate value in index, primary key, or relationship");
    case Status::CannotOpen: return QStringLiteral("Couldn't open the database file");
    case Status::SqlError: return QStringLiteral("Invalid SQL statement");
    case Status::ReadOnly: return QStringLiteral("Database or object is read-only");
    case Status::FieldTooSmall: return QStringLiteral("The field is too small to accept the amount of data");
    case Status::RecordDeleted: return QStringLiteral("Record is deleted");
    case Status::Locked: return QStringLiteral("Couldn't update; currently locked");
    case Status::FieldNotFound: return QStringLiteral("Item not found in this collection");
    case Status::NotADatabase: return QStringLiteral("Unrecognized database format");
    case Status::NotOpen: return QStringLiteral("Object invalid or no longer set");
    case Status::ActionCancelled: return QStringLiteral("Operation canceled by an associated object");
    case Status::TypeMismatch: return QStringLiteral("Data type mismatch");
    }
    // Reached only by a value that no case names, such as an int cast into Status; the switch has
    // no default so that every named status needs its own text here.
    return QStringLiteral("Unknown error");
}

} // namespace store
