// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

// Drawing the transitions of the effect table (EffectTable.h): a frame is a
// pure function of the progress, the two pictures and a seed for the effects
// that have chance in them.

// Draws one frame of `effect` at `progress` (0..1) into `rect` of `painter`.
// `from` and `to` have the size of `rect` in device pixels (the painter maps
// rect one to one); a null `from` is transparent: nothing is drawn where the
// old picture would show. Progress 0 shows `from`, 1 shows `to`.
// A side given as a valid fill colour (with a null picture) is a plain colour,
// painted as a fill wherever that picture would show, never held as a picture.
void drawTransition(QPainter &painter, const QRect &rect, int effect, double progress, const QImage &from,
                    const QImage &to, quint32 seed, const QColor &fromFill = QColor(), const QColor &toFill = QColor());

// Convenience for tests and tools: one frame as a premultiplied ARGB image of
// the size of `to`, transparent where nothing was drawn.
QImage renderTransitionFrame(int effect, double progress, const QImage &from, const QImage &to, quint32 seed = 1,
                             const QColor &fromFill = QColor(), const QColor &toFill = QColor());

// The colour of a picture that is one opaque colour all over (the black
// stand-in background, say); invalid for anything else.
QColor plainColour(const QImage &image);

// A picture at the given size in the format transitions copy fastest:
// RGB32 when it is opaque, premultiplied ARGB when it has alpha.
QImage toTransitionFormat(const QImage &image, const QSize &size);
