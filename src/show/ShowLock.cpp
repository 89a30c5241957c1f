// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowLock.h"

#include "platform/Clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace show {

QString passwordTitle()
{
    return QCoreApplication::translate("frmSAVER", "Password");
}

QString passwordPrompt()
{
    // Two carriage returns end the prompt, as the program has always shown it.
    return QCoreApplication::translate("frmSAVER", "Enter your password") + QStringLiteral("\r\r");
}

bool CheckPassword(bool usePassword, const PasswordAsker &ask, PasswordKeeper &keeper)
{
    if (!usePassword)
        return true;
    // The asker is only called when the lock is on; a cancelled box gives no value, and both it
    // and an empty entry refuse.
    const std::optional<QString> entry = ask();
    if (!entry || entry->isEmpty())
        return false;
    // With no stored password, the first non-empty entry becomes the password and ends the show.
    if (!keeper.isSet()) {
        keeper.set(*entry);
        return true;
    }
    return keeper.matches(*entry);
}

qint64 PasswordThrottle::waitAfterMs(int failures)
{
    if (failures <= 0)
        return 0;
    constexpr qint64 kMaxMs = 30000;
    // For example, 1 failure waits 1000 ms, 3 wait 4000 ms, and 6 would give 32000 ms, capped to
    // 30000. Above 6 the cap is returned without shifting, so the shift never grows.
    return failures > 6 ? kMaxMs : std::min<qint64>(kMaxMs, qint64(1000) << (failures - 1));
}

void PasswordThrottle::failed()
{
    ++m_failures;
    m_notBefore = m_clock.tickCount() + waitAfterMs(m_failures);
}

void PasswordThrottle::succeeded()
{
    m_failures = 0;
    m_notBefore = 0;
}

qint64 PasswordThrottle::remainingMs() const
{
    // Once the clock passes m_notBefore, the difference goes negative and is clamped to 0.
    return std::max<qint64>(0, m_notBefore - m_clock.tickCount());
}

void ThrottledKeeper::set(const QString &entry)
{
    m_inner.set(entry);
    // Storing a new password counts as a right entry, so the wait starts over.
    m_throttle.succeeded();
}

bool ThrottledKeeper::matches(const QString &entry) const
{
    // matches() is const, but it still updates the throttle through the held reference.
    const bool right = m_inner.matches(entry);
    if (right)
        m_throttle.succeeded();
    else
        m_throttle.failed();
    return right;
}

} // namespace show
