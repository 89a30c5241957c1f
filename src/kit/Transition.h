// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

// The catalogue of transitions. Each effect number maps to a family (one
// drawing function) and that family's parameters; drawing a frame is a pure
// function of the progress, the two pictures and a seed for the effects that
// have chance in them.

enum class TransitionFamily {
    None,
    Sweep,       // rectangular reveals: wipes, double wipes, boxes, corners
    Polygon,     // diagonal and chevron edges (intersections of half-planes)
    Radial,      // clock hands, fans, iris circles, kaleidoscope wedges
    Blinds,      // slats opening together, together crosswise, or one after another
    Interlace,   // thin lines, alternate lines wiping in opposite directions
    LinePasses,  // alternate lines in a first pass, the rest in a second
    BlockPasses, // checkered blocks swept in by a first pass, the rest by a second
    Checkerboard,
    Blocks, // blocks popping in by an order: spiral, random, rows, sparkle band
    RandomLines,
    Bars,    // random bars and drip
    Slide,   // the new picture moves in over the old one
    Push,    // the new picture pushes the old one out
    Squash,  // the new picture grows from an edge; the old squashes or stays
    Stretch, // the new picture stretched out from the centre or to the centre
    Rotate,  // the two pictures on the faces of a turning cube
    Roll,    // the new picture unrolls like a scroll
    Zoom,
    Shatter, // explode and implode: tiles flying apart or together
};

// Direction in which an edge or a picture moves across the screen.
enum TransitionDir { FromLeft = 0, FromRight = 1, FromTop = 2, FromBottom = 3 };

struct TransitionSpec
{
    TransitionFamily family = TransitionFamily::None;
    int dir = FromLeft;  // a TransitionDir for most families
    int variant = 0;     // family-specific kind (see Transition.cpp)
    int courseUnits = 1; // the course of the effect, in pace units
};

constexpr int kEffectCount = 114; // numbers 0..113; 0 and 51 draw at once

// Out-of-range numbers give the "at once" entry.
const TransitionSpec &transitionSpec(int effect);
bool isInstantEffect(int effect);

// Pace: a step advances MGrain units of the course and lasts
// kStepBaseMs + MDelay * kDelayUnitMs; see docs/EFFECTS.md.
constexpr int kStepBaseMs = 10;
constexpr int kDelayUnitMs = 10;
constexpr int kMaxTransitionMs = 60000;
int transitionDurationMs(int effect, int delay, int grain);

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
