// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>

class QPainter;

// The ten border properties of a picture control. Colours are colour words
// 0x00BBGGRR; a bevel style is 0 (none), 1 (raised) or 2 (inset).
struct BorderStyle
{
    int outerStyle = 0;
    int outerWidth = 1;
    quint32 outerColor1 = 0;
    quint32 outerColor2 = 0;
    int borderWidth = 0;
    quint32 borderColor = 0;
    int innerStyle = 0;
    int innerWidth = 1;
    quint32 innerColor1 = 0;
    quint32 innerColor2 = 0;

    bool operator==(const BorderStyle &) const = default;
};

QColor colorFromWord(quint32 bgr);
quint32 wordFromColor(const QColor &color);

// Total width of the three bands; a bevel of style 0 takes no room.
int borderThickness(const BorderStyle &style);

// Draws the outer bevel, the flat band and the inner bevel from the outside
// of `rect` in; the picture goes inside rect shrunk by borderThickness().
void drawBorder(QPainter &painter, const QRect &rect, const BorderStyle &style);
