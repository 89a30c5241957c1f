// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which window system the application object talks to. What only X11 allows
// (holding keyboard and pointer, covering other X screens, stacking above
// other programs' windows, the root window) is asked for only on X11; on
// Wayland the compositor places windows and a program can hold nothing.
bool onX11();
bool onWayland();
