// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <variant>

// How an effect is drawn: one family (a drawing function in
// TransitionFamilies.cpp) with that family's own parameters. Each family is a
// type, so a row of the effect table can only give a family the parameters
// it draws with.

namespace fxdraw {

// The side an edge or a picture moves in from.
enum Dir { FromLeft, FromRight, FromTop, FromBottom };
// The corner a diagonal edge or a diagonal slide starts from.
enum Corner { TopLeft, BottomLeft, TopRight, BottomRight };

// Rectangular sweeps (Sweep, and each pass of BlockPasses). Only Wipe moves
// from a side; the others are symmetric.
enum SweepKind { Wipe, HorizIn, HorizOut, VertIn, VertOut, BoxIn, BoxOut, SplitVert, SplitHoriz, Corners };
enum PolygonKind { Diagonal, DoubleDiagonal, DiagonalOut, Diamond };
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
enum SlideKind { SingleSlide, DoubleSlide, InterlaceSlide };
enum SqueezeKind { Squash, Pull };
enum StretchKind { CenterStretch, StretchToCenter };
enum ZoomKind { ZoomOut, ZoomIn };
enum ShatterKind { Explode, Implode };
// Whether the second pass over the lines runs the same way as the first or back.
enum PassWay { SameWay, BackAgain };

// The new picture at once, no frames.
struct Instant
{ };
// Rectangular reveals: wipes, double wipes, boxes, corners.
struct Sweep
{
    SweepKind kind;
    Dir dir = FromLeft; // Wipe only
};
// Diagonal edges and the diamond (intersections of half-planes).
struct Polygon
{
    PolygonKind kind;
    Corner from = TopLeft; // not Diamond; the double ones tell TopLeft from any other
};
// A chevron edge, its middle leading.
struct Chevron
{
    Dir dir;
};
// Clock hands, fans, half discs, kaleidoscope wedges.
struct Radial
{
    RadialKind kind;
};
// Slats opening together, together crosswise, or one after another.
struct Blinds
{
    BlindKind kind;
    Dir dir = FromLeft; // not DoubleBlind
};
// Thin lines, alternate lines wiping in opposite directions: rows (FromLeft)
// or columns (FromTop).
struct Interlace
{
    Dir dir;
};
// Alternate thin lines in a first pass, the rest in a second.
struct LinePasses
{
    Dir dir; // FromLeft (rows) or FromTop (columns)
    PassWay second;
};
// Checkered blocks swept in by a first pass, the rest by a second.
struct BlockPasses
{
    SweepKind pass;
    Dir dir = FromLeft; // Wipe only
};
struct Checkerboard
{ };
// Blocks popping in by an order: spiral, random, rows, sparkle band.
struct Blocks
{
    BlockKind kind;
    Dir dir = FromLeft; // RowOrder and Sparkle only
};
struct RandomLines
{ };
// Random bars and drip.
struct Bars
{
    BarKind kind;
    Dir dir;
};
// The new picture moves in over the old one.
struct Slide
{
    SlideKind kind;
    Dir dir; // DoubleSlide and InterlaceSlide: FromLeft (rows) or FromTop (columns)
};
struct DiagonalSlide
{
    Corner from;
};
// The new picture pushes the old one out.
struct Push
{
    Dir dir;
};
// The new picture grows from an edge; the old one is squashed or stays.
struct Squeeze
{
    SqueezeKind kind;
    Dir dir;
};
// The new picture stretched out from the centre line or in to it: across
// (FromLeft) or up and down (FromTop).
struct Stretch
{
    StretchKind kind;
    Dir dir;
};
// The two pictures on the faces of a turning cube; the new face comes in from dir.
struct Rotate
{
    Dir dir;
};
// The new picture unrolls like a scroll.
struct Roll
{
    Dir dir;
};
struct Zoom
{
    ZoomKind kind;
};
// Explode and implode: tiles flying apart or together.
struct Shatter
{
    ShatterKind kind;
};

using Look = std::variant<Instant, Sweep, Polygon, Chevron, Radial, Blinds, Interlace, LinePasses, BlockPasses,
                          Checkerboard, Blocks, RandomLines, Bars, Slide, DiagonalSlide, Push, Squeeze, Stretch, Rotate,
                          Roll, Zoom, Shatter>;

} // namespace fxdraw
