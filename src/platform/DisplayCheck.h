// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether the display the program would open can be reached, asked before
// the application object exists: without one, Qt ends the program with an
// abort and a message about platform plug-ins. Empty when a display can be
// reached (or another platform, such as offscreen, is asked for); otherwise
// one line saying what is missing. With no platform asked for and only a
// Wayland display to reach, Wayland is asked for (QT_QPA_PLATFORM), since
// Qt would otherwise try X11 first and abort.
QString prepareDisplay();
