// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which window system the application object talks to. What only X11 allows
// (holding keyboard and pointer, covering other X screens, stacking above
// other programs' windows, the root window) is asked for only on X11; on
// Wayland the compositor places windows and a program can hold nothing.
bool onX11();
bool onWayland();

// Orvane paints with the processor only. On Wayland Qt would still load the
// OpenGL driver stack for client buffers (with Mesa's software driver, LLVM:
// about 45 MB more memory for the whole show). Made before the application
// object, this asks Qt for plain shared-memory buffers, unless the user chose
// an integration; release() once the first window is up, so that programs
// started from Orvane (a browser) do not inherit the choice.
class RasterOnlyWindows
{
public:
    RasterOnlyWindows();
    void release();

private:
    bool m_set = false;
};
