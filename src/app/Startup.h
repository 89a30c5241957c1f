// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;
struct AppContext;

// The windows of the two modes, handed in by main() so this library never
// depends on the show or the dialogs. An empty function means that window
// is not built: the mode runs its steps as far as it can and the program
// ends cleanly.
struct ModeLaunchers
{
    // Loads the settings dialog (refreshing its sources, running its Reset,
    // the private collection, the hidden editors) and shows it.
    std::function<void(AppContext &)> startConfig;
    // Loads frmSAVER, points its data sources at the database and calls
    // StartShow. False when the show could not start.
    std::function<bool(AppContext &)> startShow;
};

// What main() does once Main returns.
enum MainOutcome : int {
    EndProgram = 0,   // end now, exit status 0
    RunEventLoop = 1, // a window is up: run the event loop
};

// The start-up: command-line dispatch ("A" change password, "P" end, a
// second instance ends, "/S" show, anything else configuration), locating
// the database and the working directory, loading the settings, making the
// working directory current, seeding the random numbers.
int Main(AppContext &context, const QString &commandLine, const ModeLaunchers &launchers);

// True for a command line that ends the program at once (a preview request:
// a "P" and no "A"). The entry answers it before it opens the window system,
// so it also ends cleanly where there is no display.
bool EndsAtOnce(const QString &commandLine);

// True when the file is a regular file that can be opened for reading.
// Folders, devices and pipes count as missing: opening a pipe would wait.
bool FileExists(const QString &path);

// The working directory a database path gives: the folder of a file named
// ORV.MDB in any letter case, with native separators; otherwise empty.
QString WorkingPathOfDatabase(const QString &databaseName);

// True when the show must not start because the cursor rests in the corner
// chosen by CornerDisable (bounds inclusive, 10 % of the primary screen).
bool CheckCorner(const AppContext &context);

// Hands the screen to the show window: remembers the cursor position for
// the end-of-show check, hides the cursor and shows the window.
void StartShow(AppContext &context, QWidget *showWindow);

// ColourCount from the display; in configuration mode a display of fewer
// than 256 colours also sets GreyScale. Main calls it before the mode's
// window loads and again after the settings dialog's Reset reloaded the
// record.
void ApplyColourCount(AppContext &context);
