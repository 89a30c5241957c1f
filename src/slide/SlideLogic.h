// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <optional>

class RandomSource;

// What a slide is made of, decided without a screen: the effects, where the
// picture goes, the caption. The show and the Collection Editor's preview
// both use these.
namespace slide {

struct EffectOptions
{
    bool Effects = true;
    int BackSequence = 1;
    qint32 BackEffect = 36;
    int EffectSequence = 1;
};

struct EffectChoice
{
    int back = 0;
    // No value: the picture keeps the effect settings of the previous slide
    // (an image without a stored effect in the custom sequence).
    std::optional<int> picture;
};

// Draws 1..113, never `lastRandomEffect` (the last number drawn, for the
// background or the picture alike), and stores the result there.
int drawEffect(qint32 &lastRandomEffect, RandomSource &random);
EffectChoice chooseEffects(const EffectOptions &options, const QVariant &imageEffect, qint32 &lastRandomEffect,
                           RandomSource &random);

// Size factor for the picture by the screen's width in device pixels.
double sizeFactor(int screenWidth);

// The room a picture may take on a screen of `screen` device pixels: inside
// the screen frame (`frame` thick) and above the caption (marqueeHeight > 0).
QSize pictureRoom(QSize screen, int marqueeHeight, int frame = 0);

// Where the slide picture goes on a screen of `screen` device pixels: the
// picture at the size factor, centred, raised by half the caption's height
// plus 1 when the caption is shown. A picture that would not fit the room is
// scaled down instead, keeping its proportions, and a picture is kept inside
// the room, so a large photo is seen whole and never covers the frame or
// the caption.
QRect PlacePicture(QSize natural, QSize screen, int marqueeHeight, int frame = 0);

// The caption: title, then "Artist - ", then "Model - ", joined by "  ***  ".
QString captionText(const QVariant &title, const QVariant &artist, const QVariant &model);

} // namespace slide
