// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QtGlobal>

namespace show {

// Values the show keeps for the life of the program, so a second test run of
// the show from the settings dialog continues where the first one stopped.
struct ShowMemory
{
    qint16 ElapsedTicks = 0;
    qint32 LastRandomImage = 0;
    qint32 LastRandomEffect = 0;
    qint32 LastRandomSong = 0;
};

} // namespace show
