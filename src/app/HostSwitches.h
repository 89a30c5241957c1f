// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The switches of an XScreenSaver display mode. They are read before the
// command-line table, which would take "--root" for configuration mode and
// any switch holding an "a" or a "p" for the password or preview request.
//
//   --root, -root            XScreenSaver's saver window of one monitor, named
//                            by $XSCREENSAVER_WINDOW (without it: the root window)
//   --window-id ID, -window-id ID, --window-id=ID
//                            the given window: the preview pane of
//                            xscreensaver-settings (decimal or 0x hex)
struct HostRequest
{
    bool requested = false; // one of the switches above was given
    quint64 window = 0;     // the window to draw in; 0 with useRoot
    bool useRoot = false;   // "--root" without $XSCREENSAVER_WINDOW
    bool preview = false;   // a window handed over by its number
    QString error;          // a switch that cannot be followed
};

// `arguments` are the words after the program name; `environmentWindow` is
// $XSCREENSAVER_WINDOW. Other words beside these switches are ignored.
HostRequest ParseHostSwitches(const QStringList &arguments, const QString &environmentWindow);
