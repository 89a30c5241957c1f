// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "show/ShowLock.h"

#include <QString>

// A password store in memory: the show's lock compares what is typed with it.
class MemoryKeeper : public show::PasswordKeeper
{
public:
    bool isSet() const override { return !stored.isEmpty(); }
    void set(const QString &entry) override { stored = entry.toUpper(); }
    bool matches(const QString &entry) const override { return entry.toUpper() == stored; }
    QString stored;
};
