// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostSwitches.h"

#include "platform/ForeignWindow.h"

HostRequest ParseHostSwitches(const QStringList &arguments, const QString &environmentWindow)
{
    HostRequest r;
    bool root = false;
    std::optional<QString> given;
    // Every word is scanned, so a later window switch replaces an earlier one. --root only sets a
    // flag and never stops the scan.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1String("--root") || word == QLatin1String("-root")) {
            root = true;
        } else if (word == QLatin1String("--window-id") || word == QLatin1String("-window-id")) {
            // A --window-id that ends the list records an empty text, which then fails to parse
            // below instead of being ignored.
            given = i + 1 < arguments.size() ? arguments.at(++i) : QString();
        } else if (word.startsWith(QLatin1String("--window-id=")) || word.startsWith(QLatin1String("-window-id="))) {
            // Only the field after the first '=' is kept: "--window-id=12=3" gives "12".
            given = word.section(QLatin1Char('='), 1);
        }
    }
    r.requested = root || given.has_value();
    if (!r.requested)
        return r;
    // A given window wins over --root and the environment and is marked as a preview.
    if (given) {
        const auto id = ForeignHost::parseWindowId(*given);
        if (!id) {
            r.error = QStringLiteral("--window-id needs a window number, not \"%1\"").arg(*given);
            return r;
        }
        r.window = *id;
        r.preview = true;
        return r;
    }
    // A blank variable means the root window, with window left at 0.
    if (environmentWindow.trimmed().isEmpty()) {
        r.useRoot = true;
        return r;
    }
    const auto id = ForeignHost::parseWindowId(environmentWindow);
    if (!id)
        r.error = QStringLiteral("XSCREENSAVER_WINDOW holds no window number: \"%1\"").arg(environmentWindow);
    else
        r.window = *id;
    return r;
}
