// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class Clock;

namespace show {

// The stored password as the lock sees it.
class PasswordKeeper
{
public:
    virtual ~PasswordKeeper() = default;
    virtual bool isSet() const = 0;
    virtual void set(const QString &entry) = 0;
    // The whole entry must match; a leading part of the password never does.
    virtual bool matches(const QString &entry) const = 0;
};

// Asks for the password; no value when the box was cancelled.
using PasswordAsker = std::function<std::optional<QString>()>;

QString passwordTitle();
QString passwordPrompt();

// True when the show may end. With the lock on, an empty or cancelled entry
// refuses, and the first entry becomes the password when none is stored.
bool CheckPassword(bool usePassword, const PasswordAsker &ask, PasswordKeeper &keeper);

// How long the prompt waits before it takes the next entry after wrong ones,
// as screen lockers do: 1, 2, 4 ... s after the 1st, 2nd, 3rd ... wrong
// entry, at most 30 s. A right entry starts over.
class PasswordThrottle
{
public:
    explicit PasswordThrottle(const Clock &clock)
        : m_clock(clock)
    { }

    static qint64 waitAfterMs(int failures);
    void failed();
    void succeeded();
    // Milliseconds until the next entry is taken; 0 when it is taken now.
    qint64 remainingMs() const;
    int failures() const { return m_failures; }

private:
    const Clock &m_clock;
    int m_failures = 0;
    qint64 m_notBefore = 0;
};

// A keeper that tells the throttle how each check of an entry went.
class ThrottledKeeper final : public PasswordKeeper
{
public:
    ThrottledKeeper(PasswordKeeper &inner, PasswordThrottle &throttle)
        : m_inner(inner)
        , m_throttle(throttle)
    { }
    bool isSet() const override { return m_inner.isSet(); }
    void set(const QString &entry) override;
    bool matches(const QString &entry) const override;

private:
    PasswordKeeper &m_inner;
    PasswordThrottle &m_throttle;
};

} // namespace show
