// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a normal end of the event loop with
// status 0, so the program leaves through its usual clean-up (lock files
// released, music closed, helper ended). A second signal, or a clean-up
// that takes longer than 3 s, ends the process at once. Call once, after the
// application object exists.
void quitOnTerminationSignals();
