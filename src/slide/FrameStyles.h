// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/Border.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class FxImage;

// The frame styles by number (0 "No Frame" .. 64); a list position is a style number.

constexpr int kFrameStyleCount = 65;

// Empty for a number outside 0..64.
QString frameStyleName(int n);
QStringList frameStyleNames();
// Row n of the table; row 0 for any number outside 1..64.
BorderStyle frameStyle(int n);

// The frame number as the show reads it from a record: empty or not a whole
// 32-bit number gives 0; fractions round half to even.
qint32 frameNumber(const QVariant &frameNum);

// Gives the control all ten border properties of the style.
void ApplyFrameStyle(FxImage &control, const QVariant &frameNum);
