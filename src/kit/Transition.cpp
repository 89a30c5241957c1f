// SPDX-License-Identifier: GPL-3.0-or-later
#include "Transition.h"

#include "TransitionFamilies.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using namespace fxdraw;
using F = TransitionFamily;

namespace {

// Course lengths in pace units, one per pace group of the effect table, so
// that every effect takes 1.2 s at the default pace (see docs/EFFECTS.md).
constexpr int kUnitsWipe = 60;       // 1-12, 22, 23, 26, 76-81, 110, 111
constexpr int kUnitsBlind = 200;     // 33-36, 56-59
constexpr int kUnitsDouble = 60;     // 40-49, 94-97, 102-109
constexpr int kUnitsDiagonal = 1200; // 13-21, 24, 25, 27-32, 52-55, 98-101
constexpr int kUnitsBlocks = 900;    // 37-39, 50, 60-67, 90-93
constexpr int kUnitsOther = 600;     // 68-75, 82-89, 112, 113

struct Row
{
    int number;
    TransitionSpec look;
};

constexpr Row kRows[] = {
    {0, {F::None, 0, 0, 1}},
    {1, {F::Sweep, FromLeft, Wipe, kUnitsWipe}},
    {2, {F::Sweep, FromRight, Wipe, kUnitsWipe}},
    {3, {F::Sweep, FromTop, Wipe, kUnitsWipe}},
    {4, {F::Sweep, FromBottom, Wipe, kUnitsWipe}},
    {5, {F::Sweep, FromLeft, HorizIn, kUnitsWipe}},
    {6, {F::Sweep, FromLeft, HorizOut, kUnitsWipe}},
    {7, {F::Sweep, FromTop, VertIn, kUnitsWipe}},
    {8, {F::Sweep, FromTop, VertOut, kUnitsWipe}},
    {9, {F::Slide, FromBottom, SingleSlide, kUnitsWipe}},
    {10, {F::Slide, FromTop, SingleSlide, kUnitsWipe}},
    {11, {F::Push, FromBottom, 0, kUnitsWipe}},
    {12, {F::Push, FromTop, 0, kUnitsWipe}},
    {13, {F::Polygon, TopLeft, Diagonal, kUnitsDiagonal}},
    {14, {F::Polygon, BottomLeft, Diagonal, kUnitsDiagonal}},
    {15, {F::Polygon, TopRight, Diagonal, kUnitsDiagonal}},
    {16, {F::Polygon, BottomRight, Diagonal, kUnitsDiagonal}},
    {17, {F::Polygon, TopLeft, DoubleDiagonal, kUnitsDiagonal}},
    {18, {F::Polygon, TopRight, DoubleDiagonal, kUnitsDiagonal}},
    {19, {F::Polygon, TopLeft, DiagonalOut, kUnitsDiagonal}},
    {20, {F::Polygon, TopRight, DiagonalOut, kUnitsDiagonal}},
    {21, {F::Polygon, 0, Diamond, kUnitsDiagonal}},
    {22, {F::Shatter, 0, Explode, kUnitsWipe}},
    {23, {F::Shatter, 0, Implode, kUnitsWipe}},
    {24, {F::Zoom, 0, ZoomOut, kUnitsDiagonal}},
    {25, {F::Zoom, 0, ZoomIn, kUnitsDiagonal}},
    {26, {F::Sweep, 0, Corners, kUnitsWipe}},
    {27, {F::Interlace, FromLeft, 0, kUnitsDiagonal}},
    {28, {F::Interlace, FromTop, 0, kUnitsDiagonal}},
    {29, {F::LinePasses, FromLeft, 1, kUnitsDiagonal}},
    {30, {F::LinePasses, FromTop, 1, kUnitsDiagonal}},
    {31, {F::LinePasses, FromLeft, 0, kUnitsDiagonal}},
    {32, {F::LinePasses, FromTop, 0, kUnitsDiagonal}},
    {33, {F::RandomLines, 0, 0, kUnitsBlind}},
    {34, {F::Blinds, FromTop, PlainBlind, kUnitsBlind}},
    {35, {F::Blinds, FromLeft, PlainBlind, kUnitsBlind}},
    {36, {F::Blinds, FromTop, DoubleBlind, kUnitsBlind}},
    {37, {F::Blocks, 0, SwirlIn, kUnitsBlocks}},
    {38, {F::Blocks, 0, SwirlOut, kUnitsBlocks}},
    {39, {F::Blocks, 0, RandomBlock, kUnitsBlocks}},
    {40, {F::Checkerboard, 0, 0, kUnitsDouble}},
    {41, {F::Sweep, FromTop, SplitVert, kUnitsDouble}},
    {42, {F::Sweep, FromLeft, SplitHoriz, kUnitsDouble}},
    {43, {F::Radial, 0, Kaleidoscope, kUnitsDouble}},
    {44, {F::Sweep, 0, BoxOut, kUnitsDouble}},
    {45, {F::Sweep, 0, BoxIn, kUnitsDouble}},
    {46, {F::Squash, FromTop, Squash, kUnitsDouble}},
    {47, {F::Squash, FromTop, Pull, kUnitsDouble}},
    {48, {F::Squash, FromLeft, Squash, kUnitsDouble}},
    {49, {F::Squash, FromLeft, Pull, kUnitsDouble}},
    {50, {F::Bars, FromTop, Drip, kUnitsBlocks}},
    {51, {F::None, 0, 0, 1}},
    {52, {F::Slide, FromRight, SingleSlide, kUnitsDiagonal}},
    {53, {F::Slide, FromLeft, SingleSlide, kUnitsDiagonal}},
    {54, {F::Push, FromRight, 0, kUnitsDiagonal}},
    {55, {F::Push, FromLeft, 0, kUnitsDiagonal}},
    {56, {F::Polygon, FromBottom, Chevron, kUnitsBlind}},
    {57, {F::Polygon, FromTop, Chevron, kUnitsBlind}},
    {58, {F::Polygon, FromRight, Chevron, kUnitsBlind}},
    {59, {F::Polygon, FromLeft, Chevron, kUnitsBlind}},
    {60, {F::Bars, FromBottom, RandomBars, kUnitsBlocks}},
    {61, {F::Bars, FromTop, RandomBars, kUnitsBlocks}},
    {62, {F::Bars, FromRight, RandomBars, kUnitsBlocks}},
    {63, {F::Bars, FromLeft, RandomBars, kUnitsBlocks}},
    {64, {F::Blocks, FromBottom, Sparkle, kUnitsBlocks}},
    {65, {F::Blocks, FromTop, Sparkle, kUnitsBlocks}},
    {66, {F::Blocks, FromRight, Sparkle, kUnitsBlocks}},
    {67, {F::Blocks, FromLeft, Sparkle, kUnitsBlocks}},
    {68, {F::Radial, 0, Clockwise, kUnitsOther}},
    {69, {F::Radial, 0, Counterclockwise, kUnitsOther}},
    {70, {F::Radial, 0, FanRL, kUnitsOther}},
    {71, {F::Radial, 0, FanLR, kUnitsOther}},
    {72, {F::Radial, 0, IrisIn, kUnitsOther}},
    {73, {F::Radial, 0, IrisOut, kUnitsOther}},
    {74, {F::Radial, 0, DoubleClockwise, kUnitsOther}},
    {75, {F::Radial, 0, CircularQuad, kUnitsOther}},
    {76, {F::Slide, TopLeft, DiagonalSlide, kUnitsWipe}},
    {77, {F::Slide, TopRight, DiagonalSlide, kUnitsWipe}},
    {78, {F::Slide, BottomLeft, DiagonalSlide, kUnitsWipe}},
    {79, {F::Slide, BottomRight, DiagonalSlide, kUnitsWipe}},
    {80, {F::Slide, FromLeft, DoubleSlide, kUnitsWipe}},
    {81, {F::Slide, FromTop, DoubleSlide, kUnitsWipe}},
    {82, {F::Rotate, FromRight, 0, kUnitsOther}},
    {83, {F::Rotate, FromLeft, 0, kUnitsOther}},
    {84, {F::Rotate, FromBottom, 0, kUnitsOther}},
    {85, {F::Rotate, FromTop, 0, kUnitsOther}},
    {86, {F::Stretch, FromLeft, CenterStretch, kUnitsOther}},
    {87, {F::Stretch, FromTop, CenterStretch, kUnitsOther}},
    {88, {F::Stretch, FromLeft, StretchToCenter, kUnitsOther}},
    {89, {F::Stretch, FromTop, StretchToCenter, kUnitsOther}},
    {90, {F::Blocks, FromTop, RowOrder, kUnitsBlocks}},
    {91, {F::Blocks, FromBottom, RowOrder, kUnitsBlocks}},
    {92, {F::Blocks, FromLeft, RowOrder, kUnitsBlocks}},
    {93, {F::Blocks, FromRight, RowOrder, kUnitsBlocks}},
    {94, {F::Blinds, FromTop, GrowingBlind, kUnitsDouble}},
    {95, {F::Blinds, FromBottom, GrowingBlind, kUnitsDouble}},
    {96, {F::Blinds, FromLeft, GrowingBlind, kUnitsDouble}},
    {97, {F::Blinds, FromRight, GrowingBlind, kUnitsDouble}},
    {98, {F::Roll, FromTop, 0, kUnitsDiagonal}},
    {99, {F::Roll, FromBottom, 0, kUnitsDiagonal}},
    {100, {F::Roll, FromLeft, 0, kUnitsDiagonal}},
    {101, {F::Roll, FromRight, 0, kUnitsDiagonal}},
    {102, {F::BlockPasses, FromLeft, Wipe, kUnitsDouble}},
    {103, {F::BlockPasses, FromRight, Wipe, kUnitsDouble}},
    {104, {F::BlockPasses, FromTop, Wipe, kUnitsDouble}},
    {105, {F::BlockPasses, FromBottom, Wipe, kUnitsDouble}},
    {106, {F::BlockPasses, 0, HorizIn, kUnitsDouble}},
    {107, {F::BlockPasses, 0, HorizOut, kUnitsDouble}},
    {108, {F::BlockPasses, 0, VertIn, kUnitsDouble}},
    {109, {F::BlockPasses, 0, VertOut, kUnitsDouble}},
    {110, {F::BlockPasses, 0, BoxIn, kUnitsWipe}},
    {111, {F::BlockPasses, 0, BoxOut, kUnitsWipe}},
    {112, {F::Slide, FromLeft, InterlaceSlide, kUnitsOther}},
    {113, {F::Slide, FromTop, InterlaceSlide, kUnitsOther}},
};
static_assert(std::size(kRows) == kEffectCount);

constexpr bool rowsInOrder()
{
    for (int i = 0; i < kEffectCount; ++i)
        if (kRows[i].number != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "the catalogue is indexed by effect number");

} // namespace

const TransitionSpec &transitionSpec(int effect)
{
    if (effect < 0 || effect >= kEffectCount)
        return kRows[0].look;
    return kRows[effect].look;
}

bool isInstantEffect(int effect)
{
    return transitionSpec(effect).family == F::None;
}

int transitionDurationMs(int effect, int delay, int grain)
{
    if (isInstantEffect(effect))
        return 0;
    const qint64 units = transitionSpec(effect).courseUnits;
    const qint64 g = std::max(1, grain);
    const qint64 steps = (units + g - 1) / g;
    const qint64 ms = steps * (kStepBaseMs + qint64(std::max(0, delay)) * kDelayUnitMs);
    return int(std::min<qint64>(ms, kMaxTransitionMs));
}

void drawTransition(QPainter &painter, const QRect &rect, int effect, double progress, const QImage &from,
                    const QImage &to, quint32 seed, const QColor &fromFill, const QColor &toFill)
{
    if (rect.isEmpty())
        return;
    const double t = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
    const TransitionSpec &s = transitionSpec(effect);
    painter.save();
    // A clip costs on every drawing call; a frame that fills its whole target
    // needs none, since the target itself cuts off whatever lies outside.
    const bool wholeTarget = !painter.hasClipping() && painter.device()
        && rect == QRect(QPoint(0, 0), QSize(painter.device()->width(), painter.device()->height()));
    if (!wholeTarget)
        painter.setClipRect(rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.translate(rect.topLeft());
    painter.setPen(Qt::NoPen);
    // Scaled pictures are filtered; plain copies are not affected.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Frame f{painter,
                  rect.width(),
                  rect.height(),
                  from,
                  to,
                  t,
                  seed,
                  from.isNull() ? fromFill : QColor(),
                  to.isNull() ? toFill : QColor()};
    if (t >= 1.0 || s.family == F::None) {
        f.neuAll();
    } else if (t <= 0.0) {
        f.oldAll();
    } else {
        switch (s.family) {
        case F::None: break;
        case F::Sweep: drawSweep(f, s.variant, s.dir); break;
        case F::Polygon: drawPolygon(f, s.variant, s.dir); break;
        case F::Radial: drawRadial(f, s.variant); break;
        case F::Blinds: drawBlinds(f, s.variant, s.dir); break;
        case F::Interlace: drawInterlace(f, s.dir); break;
        case F::LinePasses: drawLinePasses(f, s.variant, s.dir); break;
        case F::BlockPasses: drawBlockPasses(f, s.variant, s.dir); break;
        case F::Checkerboard: drawCheckerboard(f); break;
        case F::Blocks: drawBlocks(f, s.variant, s.dir); break;
        case F::RandomLines: drawRandomLines(f); break;
        case F::Bars: drawBars(f, s.variant, s.dir); break;
        case F::Slide: drawSlide(f, s.variant, s.dir); break;
        case F::Push: drawPush(f, s.dir); break;
        case F::Squash: drawSqueeze(f, s.variant, s.dir); break;
        case F::Stretch: drawStretch(f, s.variant, s.dir); break;
        case F::Rotate: drawRotate(f, s.dir); break;
        case F::Roll: drawRoll(f, s.dir); break;
        case F::Zoom: drawZoom(f, s.variant); break;
        case F::Shatter: drawShatter(f, s.variant); break;
        }
    }
    painter.restore();
}

QImage toTransitionFormat(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImage scaled = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Opaque pictures stay opaque so copies of them are plain memory copies.
    return scaled.convertToFormat(scaled.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
}

QImage renderTransitionFrame(int effect, double progress, const QImage &from, const QImage &to, quint32 seed,
                             const QColor &fromFill, const QColor &toFill)
{
    const QSize size = to.isNull() ? from.size() : to.size();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    drawTransition(p, out.rect(), effect, progress, toTransitionFormat(from, size), toTransitionFormat(to, size), seed,
                   fromFill, toFill);
    p.end();
    return out;
}

QColor plainColour(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage img = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = img.pixel(0, 0) | (img.format() == QImage::Format_RGB32 ? 0xff000000u : 0u);
    if (qAlpha(first) != 255)
        return {};
    const QRgb mask = img.format() == QImage::Format_RGB32 ? 0x00ffffffu : 0xffffffffu;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] ^ first) & mask)
                return {};
    }
    return QColor::fromRgb(first);
}
