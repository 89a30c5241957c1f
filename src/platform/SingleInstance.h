// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Paths.h"

#include <QString>

// "Is another Orvane already running?" An advisory lock (flock) on a file in
// the runtime folder, held for the life of the process. The system lets go
// of it when the process ends however it ends, so a killed instance never
// blocks the next; taking it writes nothing to disk.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &lockPath = Paths::runtimeDir() + QStringLiteral("/orvane-instance.lock"));
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock (or already held it).
    bool tryAcquire();

private:
    QString m_path;
    int m_fd = -1;
};
