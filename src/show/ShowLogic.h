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
void positionFirstImage(Records &pics, Records &backs, int displaySequence, int lastImageIndex,
                        RandomSource &random);

void MoveToNextImage(Records &pics, Records &backs, int displaySequence, int lastImageIndex,
                     ShowMemory &memory, RandomSource &random);

// One tick of the show clock after the mouse test; true when the next slide
// is due (and the count starts again).
bool tickBringsSlide(ShowMemory &memory, int delay, bool mouseMoved);

// --- How the slide comes in -----------------------------------------------

struct EffectOptions {
    bool Effects = true;
    int BackSequence = 1;
    qint32 BackEffect = 36;
    int EffectSequence = 1;
};

struct EffectChoice {
    int back = 0;
    // No value: the picture keeps the effect settings of the previous slide
    // (an image without a stored effect in the custom sequence).
    std::optional<int> picture;
};

int drawEffect(ShowMemory &memory, RandomSource &random);
EffectChoice chooseEffects(const EffectOptions &options, const QVariant &imageEffect, ShowMemory &memory,
                           RandomSource &random);

// Size factor for the picture by the screen's width in device pixels.
double sizeFactor(int screenWidth);

// Where the slide picture goes on a screen of `screen` device pixels, raised
// by half the caption's height when the caption is shown (marqueeHeight > 0).
// A picture that would not fit (above the caption) is scaled down instead,
// keeping its proportions, so a large photo is seen whole.
QRect PlacePicture(QSize natural, QSize screen, int marqueeHeight);

// The caption: title, then "Artist - ", then "Model - ", joined by "  ***  ".
QString captionText(const QVariant &title, const QVariant &artist, const QVariant &model);

// --- Music --------------------------------------------------------------

struct MusicOptions {
    int PlayOrder = 0;
    bool PlayOnce = true;
};

struct SongChoice {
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
