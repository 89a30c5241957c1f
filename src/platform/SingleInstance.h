// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Paths.h"

#include <QLockFile>
#include <QString>

// "Is another Orvane already running?" A lock file in the runtime folder,
// held for the life of the process. A lock left by an instance that was
// killed is recognised as stale (its process is gone) and taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &lockPath = Paths::runtimeDir()
                                + QStringLiteral("/orvane-instance.lock"));

    // True when this process now holds the lock (or already held it).
    bool tryAcquire();

private:
    QLockFile m_lock;
};
