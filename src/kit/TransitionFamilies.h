// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Transition.h"

#include <QPainter>
#include <QPainterPath>
#include <QVector>

// Internal to the transition catalogue: the drawing context and the family
// functions that Transition.cpp dispatches to.

namespace fxdraw {

// Variants of the rectangular sweeps (Sweep family and the passes of BlockPasses).
enum SweepKind { Wipe, HorizIn, HorizOut, VertIn, VertOut, BoxIn, BoxOut, SplitVert, SplitHoriz, Corners };
enum PolygonKind { Diagonal, DoubleDiagonal, DiagonalOut, Diamond, Chevron };
enum RadialKind {
    Clockwise,
    Counterclockwise,
    DoubleClockwise,
    CircularQuad,
    FanRL,
    FanLR,
    IrisIn,
    IrisOut,
    Kaleidoscope
};
enum BlindKind { PlainBlind, DoubleBlind, GrowingBlind };
enum BlockKind { SwirlIn, SwirlOut, RandomBlock, RowOrder, Sparkle };
enum BarKind { RandomBars, Drip };
enum SlideKind { SingleSlide, DiagonalSlide, DoubleSlide, InterlaceSlide };
enum SqueezeKind { Squash, Pull };
enum StretchKind { CenterStretch, StretchToCenter };
enum ZoomKind { ZoomOut, ZoomIn };
enum ShatterKind { Explode, Implode };
// Corners a diagonal starts from (Polygon family, DiagonalSlide).
enum Corner { TopLeft = 0, BottomLeft = 1, TopRight = 2, BottomRight = 3 };

struct Frame
{
    QPainter &p;
    int w;
    int h;
    const QImage &from;
    const QImage &to;
    double t;
    quint32 seed;
    QColor fromFill; // valid when the old side is a plain colour (`from` then null)
    QColor toFill;   // likewise for the new side

    bool hasOld() const { return !from.isNull() || fromFill.isValid(); }
    bool newOpaque() const { return to.isNull() ? toFill.alpha() == 255 : !to.hasAlphaChannel(); }
    // The plain colour standing for `img` (one of from and to); invalid when none.
    QColor fillFor(const QImage &img) const { return &img == &from ? fromFill : &img == &to ? toFill : QColor(); }
    QRect bounds() const { return QRect(0, 0, w, h); }
    // Unscaled copies of the same area of a picture (the fast path).
    void old(const QRect &area) const;
    void neu(const QRect &area) const;
    void oldAll() const { old(bounds()); }
    void neuAll() const { neu(bounds()); }
    void neuRects(const QVector<QRect> &areas) const;
    // The new picture over `areas` and the old one everywhere else; an opaque
    // new picture lets the old one be copied only where it stays visible.
    void reveal(const QVector<QRect> &areas) const;
    void oldOutside(const QVector<QRect> &areas) const;
    // Likewise the new picture everywhere but `areas` when the old one is opaque.
    void neuOutside(const QVector<QRect> &areas) const;
    bool oldOpaque() const
    {
        return from.isNull() ? fromFill.isValid() && fromFill.alpha() == 255 : !from.hasAlphaChannel();
    }
    // `src` of a picture placed with its top-left at `dst`, clipped to the frame.
    void moved(const QImage &img, QPoint dst, const QRect &src) const;
    void scaled(const QImage &img, const QRectF &dst, const QRectF &src) const;
    void fillPath(const QImage &img, const QPainterPath &path) const;
    // Chance as a pure function of the seed, so every frame of one transition
    // agrees on which block comes when.
    double chance(quint32 i) const;
};

// One face of the turning cube as seen: its near and far edges (positions
// along the direction of the turn, from the edge the new face comes in from,
// and half-lengths across it).
struct FaceView
{
    double a0, half0, a1, half1;

    // A face whose far edge has crossed its near one is turned away: unseen.
    bool seen() const { return a1 - a0 >= 0.5; }
    // Where on the picture (0 at its start-side edge, 1 at the other) a screen
    // position a lands: perspective weighs each end by its nearness.
    double sourceAt(double a) const;
    double halfAt(double a) const { return half0 + (half1 - half0) * (a - a0) / (a1 - a0); }
};

// `src` of `img` smoothly scaled onto `dst` (cut to `bounds`), as the raster
// engine's bilinear filtering draws it but at a fraction of its cost; false
// when the painter's state needs the raster engine (nothing is drawn then).
bool drawScaledCopy(QPainter &p, const QImage &img, const QRectF &dst, const QRectF &src, const QRect &bounds);

// The two faces of a sideways turn (dir FromLeft or FromRight) over black, or
// over nothing where the old picture is transparent.
void drawFaceColumns(const Frame &f, int dir, const FaceView &oldFace, double oldShade, const FaceView &newFace,
                     double newShade);

// The new picture's area of a rectangular sweep at progress s.
QVector<QRect> sweepRects(int kind, int dir, double s, const QRect &area);

void drawSweep(const Frame &f, int kind, int dir);
void drawPolygon(const Frame &f, int kind, int dir);
void drawRadial(const Frame &f, int kind);
void drawBlinds(const Frame &f, int kind, int dir);
void drawInterlace(const Frame &f, int dir);
void drawLinePasses(const Frame &f, int reverse, int dir);
void drawBlockPasses(const Frame &f, int kind, int dir);
void drawCheckerboard(const Frame &f);
void drawBlocks(const Frame &f, int kind, int dir);
void drawRandomLines(const Frame &f);
void drawBars(const Frame &f, int kind, int dir);
void drawSlide(const Frame &f, int kind, int dir);
void drawPush(const Frame &f, int dir);
void drawSqueeze(const Frame &f, int kind, int dir);
void drawStretch(const Frame &f, int kind, int dir);
void drawRotate(const Frame &f, int dir);
void drawRoll(const Frame &f, int dir);
void drawZoom(const Frame &f, int kind);
void drawShatter(const Frame &f, int kind);

} // namespace fxdraw
