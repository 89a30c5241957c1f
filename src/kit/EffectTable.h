// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TransitionLook.h"

#include <QString>
#include <QStringList>

#include <optional>

class FxImage;

// The transition effects, one row each in EffectTable.cpp: the number (a list
// position in every effect list), the name, the pace group and how it is drawn.

// Effects of one pace group step alike at every speed setting (EffectFactor
// 0 slow .. 4 fast) and share one course length.
enum class PaceGroup { Instant, Wipe, Blind, Double, Diagonal, Blocks, Other };

struct Effect
{
    int number;
    const char *name; // untranslated: effectName() translates it
    PaceGroup pace;
    fxdraw::Look look;
};

// Numbers 0 .. kEffectCount - 1, the length of the table.
extern const int kEffectCount;

// The row of effect n; a number outside the table gives the row of 0 (drawn at once).
const Effect &effectRow(int n);
bool isInstantEffect(int effect);

// Empty for a number outside the table.
QString effectName(int n);
QStringList effectNames();

struct EffectPace
{
    int delay; // MDelay
    int grain; // MGrain
    bool operator==(const EffectPace &) const = default;
};

// MDelay and MGrain for effect n; none for the effects drawn at once (they
// keep the control's values) and for a factor outside 0..4.
std::optional<EffectPace> effectPace(qint32 n, int effectFactor);

// Sets MEffect (0 for the effects drawn at once), then MDelay and MGrain from
// the pace table.
void SetEffect(FxImage &control, qint32 n, int effectFactor);

// Pace: a step advances MGrain units of the course and lasts
// kStepBaseMs + MDelay * kDelayUnitMs; see docs/EFFECTS.md.
constexpr int kStepBaseMs = 10;
constexpr int kDelayUnitMs = 10;
constexpr int kMaxTransitionMs = 60000;
int transitionDurationMs(int effect, int delay, int grain);
