// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowPlacement.h"

#include "Profile.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <optional>

namespace {

const QString kX = QStringLiteral("X");
const QString kY = QStringLiteral("Y");
const QString kPath = QStringLiteral("PATH");

// The text is parsed in the C locale, so "1500.5" reads the same under any user locale. Text that
// does not parse, or an infinite or NaN value, gives nullopt, and LoadPlacement then leaves the
// position as it is.
std::optional<double> storedNumber(const QString &section, const QString &key)
{
    bool ok = false;
    const double v
        = QLocale::c().toDouble(ReadINI(section, key, QVariant::fromValue<qint16>(0)).toString().trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString currentFolder()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

} // namespace

int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

// Rounds to the nearest pixel: 1510 twips / 15 = 100.67 gives 101.
int twipsToPixels(double twips)
{
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

PlacementRules placementRules(const QString &windowName)
{
    // By default all three sections are the window name and both flags are true. frmORV95 reads
    // its folder from "Settings" but unloads to its own section. frmTime loads from "frmTIME" but
    // unloads under "frmTime".
    PlacementRules r{windowName, windowName, windowName, true, true};
    if (windowName == QLatin1String("frmORV95")) {
        r.folderSection = QStringLiteral("Settings");
    } else if (windowName == QLatin1String("frmTime")) {
        r.positionSection = QStringLiteral("frmTIME");
        r.folderSection = QStringLiteral("frmTIME");
        r.storeFolderAfterLoad = false;
        r.folderFailureSkipped = false;
    } else if (windowName == QLatin1String("frmPlay")) {
        r.storeFolderAfterLoad = false;
    }
    return r;
}

bool RestoreFolder(const QString &windowName, const QString &workingPath)
{
    const PlacementRules r = placementRules(windowName);
    const QString path = ReadINI(r.folderSection, kPath, workingPath).toString();
    // An empty PATH gives false without touching the current folder.
    return !path.isEmpty() && QDir::setCurrent(path);
}

bool LoadPlacement(QWidget *window, const QString &windowName, const QString &workingPath)
{
    const PlacementRules r = placementRules(windowName);
    const auto x = storedNumber(r.positionSection, kX);
    const auto y = storedNumber(r.positionSection, kY);
    // The position is applied only when both numbers parse; a stored 0,0 centres the window
    // instead.
    if (x && y && window) {
        if (*x != 0 || *y != 0)
            window->move(twipsToPixels(*x), twipsToPixels(*y));
        else
            CenterForm(window);
    }
    const bool folderSet = RestoreFolder(windowName, workingPath);
    if (r.storeFolderAfterLoad)
        WriteINI(r.folderSection, kPath, currentFolder());
    return folderSet || r.folderFailureSkipped;
}

void UnloadPlacement(const QWidget *window, const QString &windowName, const QString &path)
{
    const PlacementRules r = placementRules(windowName);
    if (window) {
        WriteINI(r.unloadSection, kX, pixelsToTwips(window->x()));
        WriteINI(r.unloadSection, kY, pixelsToTwips(window->y()));
    }
    // An empty `path` stores the current folder.
    WriteINI(r.unloadSection, kPath, path.isEmpty() ? currentFolder() : path);
}

void CenterForm(QWidget *window)
{
    if (!window)
        return;
    // The full screen geometry and the frame size are used. On a 1920×1080 screen at 0,0, a
    // 400×300 frame moves to 760,390.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}
