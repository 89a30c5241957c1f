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

// Draws 1..113, never `lastRandomEffect` (the last number drawn, for the
// background or the picture alike), and stores the result there.
int drawEffect(qint32 &lastRandomEffect, RandomSource &random);
EffectChoice chooseEffects(const EffectOptions &options, const QVariant &imageEffect, qint32 &lastRandomEffect,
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

} // namespace slide
