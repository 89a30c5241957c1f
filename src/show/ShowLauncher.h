// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;

// Loads the show window, points it at the database and calls StartShow. When
// the show ends in screen-saver use the program ends with status 0; after a
// test run from the settings dialog the window just closes.
//
// With ORVANE_SHOW_TRACE set, each complete slide writes "orvane-show: slide
// N FILE" on stderr (FILE is the picture's file, "stored" for a picture held
// in the database, "none" without a picture), and ORVANE_SHOW_TICK_MS shortens the one-second tick (for
// benchmarks and soak runs).
bool startShowWindow(AppContext &context);
