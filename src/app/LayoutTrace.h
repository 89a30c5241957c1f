// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// With ORVANE_LAYOUT_TRACE set, every top-level window that is shown or
// moved writes where its named controls are, one line per control on
// stderr, in screen pixels:
//   orvane-layout: <window> <control> <x> <y> <width> <height>
// The end-to-end checks find the controls they click and drag this way.
// Without the variable nothing is installed.
void installLayoutTrace();
