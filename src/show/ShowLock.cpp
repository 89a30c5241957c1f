// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowLock.h"

#include <QCoreApplication>

namespace show {

QString passwordTitle() { return QCoreApplication::translate("frmSAVER", "Password"); }

QString passwordPrompt()
{
    // Two carriage returns end the prompt, as the program has always shown it.
    return QCoreApplication::translate("frmSAVER", "Enter your password") + QStringLiteral("\r\r");
}

bool CheckPassword(bool usePassword, const PasswordAsker &ask, PasswordKeeper &keeper)
{
    if (!usePassword)
        return true;
    const std::optional<QString> entry = ask();
    if (!entry || entry->isEmpty())
        return false;
    if (!keeper.isSet()) {
        keeper.set(*entry);
        return true;
    }
    return keeper.matches(*entry);
}

} // namespace show
