// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

SingleInstance::SingleInstance(const QString &lockPath) : m_lock(lockPath)
{
    // A running instance may hold the lock for days; only a dead owner
    // makes it stale, never its age.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::tryAcquire()
{
    return m_lock.isLocked() || m_lock.tryLock(0);
}
