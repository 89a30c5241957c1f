// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class FxImage;

// The transition effects by number (a list position is an effect number) and
// the pace each gets from the speed setting EffectFactor (0 slow .. 4 fast).

constexpr int kEffectNameCount = 114;

// Empty for a number outside 0..113.
QString effectName(int n);
QStringList effectNames();

struct EffectPace
{
    int delay; // MDelay
    int grain; // MGrain
    bool operator==(const EffectPace &) const = default;
};

// MDelay and MGrain for effect n; none for 0 and 51 (they keep the control's
// values) and for a factor outside 0..4.
std::optional<EffectPace> effectPace(qint32 n, int effectFactor);

// Sets MEffect (0 for 51), then MDelay and MGrain from the pace table.
void SetEffect(FxImage &control, qint32 n, int effectFactor);
