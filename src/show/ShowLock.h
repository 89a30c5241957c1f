// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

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

} // namespace show
