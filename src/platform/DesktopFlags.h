// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's screen-saver password flag. Paths::desktopFlagsFile() stands
// for "Control Panel\Desktop": section "Desktop", key
// "ScreenSaveUsePassword", a number; anything but 0 means on. A missing or
// unreadable file, section or key means off.
bool screenSaveUsePassword();
