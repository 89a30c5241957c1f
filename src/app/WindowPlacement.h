// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// Window placement memory: each window keeps "X", "Y" (its top-left corner
// in twips) and "PATH" (the current folder) in a section of the per-user
// store named after the window.
//
// The section is the window's object name, which is also its class name
// (frmORV95, frmEdit, frmSelect, frmMarquee, frmBack, frmTime, frmPlay):
// placements users have stored are found by these names, so a window class
// keeps its name when its code is reworked.
//
// Twips are 1/1440 inch. Qt's device-independent pixel is 1/96 inch, so one
// pixel is 15 twips whatever the screen's density; positions therefore come
// back at the same place on the same desktop.
constexpr int kTwipsPerPixel = 15;
int pixelsToTwips(int pixels);
int twipsToPixels(double twips);

// How a window's placement differs from the plain steps.
struct PlacementRules
{
    QString positionSection;   // "X" and "Y" on load
    QString folderSection;     // "PATH" on load (and its store-back)
    QString unloadSection;     // "X", "Y", "PATH" on unload
    bool storeFolderAfterLoad; // the store-back of the folder on load
    bool folderFailureSkipped; // false: the caller hears of a failed folder change
};
PlacementRules placementRules(const QString &windowName);

// On load: restores the position (or centres the window when both are 0),
// makes "PATH" (default `workingPath`) the current folder and, where the
// window does so, stores the resulting current folder again. Returns false
// only when the folder could not be set for a window that does not skip
// that failure (frmTime).
bool LoadPlacement(QWidget *window, const QString &windowName, const QString &workingPath);

// The folder step of LoadPlacement alone (the settings dialog runs it each
// time it is activated). False when the folder could not be set.
bool RestoreFolder(const QString &windowName, const QString &workingPath);

// On unload: stores the position and `path` (by default the current folder;
// frmPlay passes the folder its sound-file list shows).
void UnloadPlacement(const QWidget *window, const QString &windowName, const QString &path = {});

// Moves the window so that it sits in the middle of its screen.
void CenterForm(QWidget *window);
