// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShowMemory.h"
#include "ShowRecords.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <optional>

class RandomSource;

namespace show {

// --- Which picture comes next ---------------------------------------------

QString imageQuery(int displaySequence);
QString songQuery(qint32 playlist);

// A uniform draw scaled to 0..lastIndex, rounded half to even.
int drawIndex(RandomSource &random, int lastIndex);
// The same, drawn again while it equals `last` (unless only one value is
// possible); the result is stored in `last`.
int drawIndexNoRepeat(RandomSource &random, int lastIndex, qint32 &last);

// Record count minus 1, taken after visiting the last record; leaves the
// cursor on the first record. -1 for an empty query.
int lastIndexOf(Records &records);

// Where the show starts on activation: the first record, or a random one.
// Positions the backgrounds on the image's background ("0" when it has none).
void positionFirstImage(Records &pics, Records &backs, int displaySequence, int lastImageIndex, RandomSource &random);

void MoveToNextImage(Records &pics, Records &backs, int displaySequence, int lastImageIndex, ShowMemory &memory,
                     RandomSource &random);

// One tick of the show clock after the mouse test; true when the next slide
// is due (and the count starts again).
bool tickBringsSlide(ShowMemory &memory, int delay, bool mouseMoved);

// --- Music --------------------------------------------------------------

struct MusicOptions
{
    int PlayOrder = 0;
    bool PlayOnce = true;
};

struct SongChoice
{
    int kind = 1; // 0 wave, 1 MIDI
    QString fileName;
};

// Advances the song cursor and says which song to play, if any.
std::optional<SongChoice> PlayNextSong(Records &songs, const MusicOptions &options, int lastSongIndex,
                                       bool windowVisible, ShowMemory &memory, RandomSource &random);

// --- End of the show -------------------------------------------------------

// True when the cursor stands 6 pixels or more from the last accepted
// position; smaller moves carry the reference along. (0, 0) is "not taken".
bool CheckForEnd(QPoint cursor, QPoint &lastAccepted);

} // namespace show
