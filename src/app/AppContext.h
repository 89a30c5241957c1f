// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SaverSettings.h"

#include <QPoint>
#include <QString>

class Clock;
class CursorControl;
class DisplayInfo;
class Prompter;
class RandomSource;
class SingleInstance;

// The process-wide values of one run, owned by main() and handed to every
// window that needs them. The platform objects are not owned.
struct AppContext
{
    SaverSettings settings;
    QString databaseName;   // full path of the content database, fixed after start-up
    QString workingPath;    // folder of the web page and the add-on catalogue
    bool showMode = false;  // true only when running as the screen saver ("/S")
    qint32 colourCount = 0; // 2 to the display's bits per pixel

    // Set when another program hands the show a window to draw in
    // (XScreenSaver, or the preview pane of its settings): the show fills that
    // window, asks for no password, takes no grab and leaves ending to the
    // host (SIGTERM or the window's destruction).
    struct Host
    {
        quint64 window = 0;   // X window id; 0: the show has the screen to itself
        bool preview = false; // a small preview pane: no music
    } host;
    bool hosted() const { return host.window != 0; }

    Clock *clock = nullptr;
    RandomSource *random = nullptr;
    Prompter *prompter = nullptr;
    CursorControl *cursor = nullptr;
    DisplayInfo *display = nullptr;
    SingleInstance *instance = nullptr; // none: the instance test always passes

    // Where the cursor was last accepted as unmoved (device pixels); (0, 0)
    // means not yet taken. Set when the show starts.
    QPoint lastCursorPos;

    // Main's error handler (HandleMainError) for the start-up and the
    // windows it loads: 6, 3020 and 3021 pass, others get the error box.
    void mainError(int number, const QString &description = {}, qint32 line = 0);
};
