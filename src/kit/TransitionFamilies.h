// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TransitionLook.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

// Internal to the transitions: the drawing context and one drawing function
// per family of TransitionLook.h, which Transition.cpp dispatches to.

namespace fxdraw {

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
void drawFaceColumns(const Frame &f, Dir dir, const FaceView &oldFace, double oldShade, const FaceView &newFace,
                     double newShade);

// The new picture's area of a rectangular sweep at progress s.
QVector<QRect> sweepRects(SweepKind kind, Dir dir, double s, const QRect &area);

// One frame of each family, at progress 0 < f.t < 1.
void draw(const Frame &f, const Instant &);
void draw(const Frame &f, const Sweep &look);
void draw(const Frame &f, const Polygon &look);
void draw(const Frame &f, const Chevron &look);
void draw(const Frame &f, const Radial &look);
void draw(const Frame &f, const Blinds &look);
void draw(const Frame &f, const Interlace &look);
void draw(const Frame &f, const LinePasses &look);
void draw(const Frame &f, const BlockPasses &look);
void draw(const Frame &f, const Checkerboard &);
void draw(const Frame &f, const Blocks &look);
void draw(const Frame &f, const RandomLines &);
void draw(const Frame &f, const Bars &look);
void draw(const Frame &f, const Slide &look);
void draw(const Frame &f, const DiagonalSlide &look);
void draw(const Frame &f, const Push &look);
void draw(const Frame &f, const Squeeze &look);
void draw(const Frame &f, const Stretch &look);
void draw(const Frame &f, const Rotate &look);
void draw(const Frame &f, const Roll &look);
void draw(const Frame &f, const Zoom &look);
void draw(const Frame &f, const Shatter &look);

} // namespace fxdraw
