// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ConfigWindows.h"

struct AppContext;
class frmORV95;

// Configuration mode's windows: loads the settings dialog (its sources
// refreshed, Reset run), adds "Private Collection" 65000 to an empty
// Collections table, chooses the last collection and the settings'
// playlist, loads the editors hidden through `factories` and shows the
// dialog. Unloading the dialog ends the event loop.
//
// With ORVANE_DIALOG_TRACE set, the dialog's first paint writes
// "orvane-dialog: shown" on stderr (end-to-end checks, the benchmark), and
// each folder read "orvane-dialog: folder COLLECTION read: N pictures";
// ORVANE_DIALOG_QUIT_WHEN_SHOWN also ends the program then.
frmORV95 *startSettingsDialog(AppContext &context, config::HelpContext &help, const config::ConfigFactories &factories);

// On Wayland with the password flag on, says once per user (kept as
// "WaylandLockNotice" in the settings) that the show cannot lock the session
// there and the desktop's locker should.
void tellWaylandLockOnce(AppContext &context, bool wayland);
