// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Status.h"

#include <QString>

#include <functional>

namespace store {

struct CopyResult
{
    Status status = Status::Ok;
    QString message; // what went wrong, in words; empty on success
    qint64 rows = 0; // rows copied over all tables
};

// Copies a picture library (the five content tables) from one database to
// another, each an SQLite file or a server. The target must hold no content
// rows; it is written in one transaction, then read back and compared row
// by row, pictures byte for byte. `progress` hears the table and how many
// of its rows are done.
CopyResult copyLibrary(const QString &from, const QString &to,
                       const std::function<void(const QString &table, qint64 done, qint64 total)> &progress = {});

// True when both databases hold the same rows in the five tables, pictures
// included; `difference` names the first that differs.
bool sameLibrary(const QString &a, const QString &b, QString *difference = nullptr);

} // namespace store
