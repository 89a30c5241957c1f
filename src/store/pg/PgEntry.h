// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What orvane-pg.so gives the program through its one exported function,
// orvane_pg_entry().
#include "store/Engine.h"

struct PgEntry
{
    // Where the module counts the stored bytes it reads (noteBlobBytes).
    void (*setBlobCounter)(void (*noteBlobBytes)(qint64));
    // As connectPostgres; the connection is the caller's.
    store::detail::Connection *(*connect)(const QString &conninfo, int busyTimeoutMs, store::Status *status,
                                          QString *error, store::detail::Sharing sharing);
};
