// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where Orvane keeps per-user files. Every location follows an environment
// variable, so tests and packagers can move it without touching a real
// user's settings.
namespace Paths {

// $XDG_CONFIG_HOME/orvane (default ~/.config/orvane).
QString configDir();
// configDir()/Orvane.ini: the per-user settings store.
QString userStoreFile();
// $XDG_DATA_HOME/orvane (default ~/.local/share/orvane): sample database and pictures.
QString dataDir();
// $ORVANE_WINDIR, default dataDir()/Windows: stands for the Windows folder,
// where bare profile-file names such as "ORVANE.INI" are looked up.
QString windowsDir();
// configDir()/Desktop.ini: stands for "Control Panel\Desktop".
QString desktopFlagsFile();
// $XDG_RUNTIME_DIR when it is a folder of this user's that no one else can
// write to, else $XDG_CACHE_HOME/orvane/run (made private): the
// single-instance and music locks. Never a shared folder.
QString runtimeDir();

} // namespace Paths
