// SPDX-License-Identifier: GPL-3.0-or-later
#include "TransitionFamilies.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVANE_FAMILIES_SSE2 1
#endif

namespace fxdraw {

namespace {

constexpr double kPi = 3.14159265358979323846;

int lr(double v)
{
    return int(std::lround(v));
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

bool vertical(Dir dir)
{
    return dir == FromTop || dir == FromBottom;
}

// Maps a band along the direction of travel (a0..a1, measured from the edge
// the effect starts at) and across it (b0..b1) to a rectangle of the frame.
QRect band(const Frame &f, Dir dir, int a0, int a1, int b0, int b1)
{
    const int len = vertical(dir) ? f.h : f.w;
    if (dir == FromRight || dir == FromBottom) {
        const int n0 = len - a1;
        a1 = len - a0;
        a0 = n0;
    }
    return vertical(dir) ? QRect(b0, a0, b1 - b0, a1 - a0) : QRect(a0, b0, a1 - a0, b1 - b0);
}

QRectF bandF(const Frame &f, Dir dir, double a0, double a1, double b0, double b1)
{
    const double len = vertical(dir) ? f.h : f.w;
    if (dir == FromRight || dir == FromBottom) {
        const double n0 = len - a1;
        a1 = len - a0;
        a0 = n0;
    }
    return vertical(dir) ? QRectF(b0, a0, b1 - b0, a1 - a0) : QRectF(a0, b0, a1 - a0, b1 - b0);
}

int alongLength(const Frame &f, Dir dir)
{
    return vertical(dir) ? f.h : f.w;
}

int acrossLength(const Frame &f, Dir dir)
{
    return vertical(dir) ? f.w : f.h;
}

// Thin lines of the interlaces: about 180 of them whatever the screen, so
// they look alike at every resolution and stay cheap to draw.
int lineThickness(int len)
{
    return std::max(2, lr(len / 180.0));
}

// Cell edges of a grid of `count` cells over `len` pixels.
int edge(int i, int count, int len)
{
    return lr(double(i) * len / count);
}

struct Grid
{
    int cols;
    int rows;
    int w;
    int h;
    QRect cell(int c, int r) const
    {
        const int x0 = edge(c, cols, w), y0 = edge(r, rows, h);
        return QRect(x0, y0, edge(c + 1, cols, w) - x0, edge(r + 1, rows, h) - y0);
    }
};

// A grid of roughly square cells, `cols` across.
Grid squareGrid(const Frame &f, int cols)
{
    cols = std::clamp(cols, 1, std::max(1, f.w));
    const int rows = std::clamp(lr(double(f.h) * cols / std::max(1, f.w)), 1, std::max(1, f.h));
    return {cols, rows, f.w, f.h};
}

// The cells for which shown(c, r) holds, neighbours of one row merged into
// one area.
template<typename Shown>
QVector<QRect> shownCells(const Grid &g, Shown shown)
{
    QVector<QRect> areas;
    for (int r = 0; r < g.rows; ++r) {
        int start = -1;
        for (int c = 0; c <= g.cols; ++c) {
            const bool on = c < g.cols && shown(c, r);
            if (on && start < 0)
                start = c;
            if (!on && start >= 0) {
                areas << g.cell(start, r).united(g.cell(c - 1, r));
                start = -1;
            }
        }
    }
    return areas;
}

// Rank of every index under a seeded shuffle, scaled to [0, 1).
std::vector<double> shuffledTimes(const Frame &f, int n, quint32 salt)
{
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> key(n);
    for (int i = 0; i < n; ++i)
        key[i] = f.chance(quint32(i) * 2654435761u + salt);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key[a] < key[b]; });
    std::vector<double> time(n);
    for (int rank = 0; rank < n; ++rank)
        time[order[rank]] = double(rank) / n;
    return time;
}

// A convex region of the frame written in normalised coordinates
// (x and y from 0 to 1): the points where ax*x + ay*y + c < 0 for every form.
struct Linear
{
    double ax, ay, c;
};

QPolygonF clipConvex(const Frame &f, std::initializer_list<Linear> forms)
{
    QPolygonF poly({QPointF(0, 0), QPointF(f.w, 0), QPointF(f.w, f.h), QPointF(0, f.h)});
    for (const Linear &l : forms) {
        auto val = [&](const QPointF &p) { return l.ax * p.x() / f.w + l.ay * p.y() / f.h + l.c; };
        QPolygonF out;
        for (int i = 0; i < poly.size(); ++i) {
            const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            const double va = val(a), vb = val(b);
            if (va < 0)
                out << a;
            if ((va < 0) != (vb < 0))
                out << a + (b - a) * (va / (va - vb));
        }
        poly = out;
        if (poly.isEmpty())
            break;
    }
    return poly;
}

// A polygon as a closed outline, so the antialiased edge line runs all round it.
void addClosed(QPainterPath &path, const QPolygonF &poly)
{
    path.addPolygon(poly);
    path.closeSubpath();
}

void fillPolygons(const Frame &f, const QVector<QPolygonF> &polys)
{
    QPainterPath path;
    for (const QPolygonF &poly : polys)
        if (poly.size() >= 3)
            addClosed(path, poly);
    path.setFillRule(Qt::WindingFill);
    f.fillPath(f.to, path);
}

QPainterPath pie(QPointF centre, double radius, double startDeg, double sweepDeg)
{
    QPainterPath path;
    if (std::abs(sweepDeg) <= 0)
        return path;
    path.moveTo(centre);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startDeg, sweepDeg);
    path.closeSubpath();
    return path;
}

// A sector reaching beyond the frame: its curved side is never seen, so it is
// a polygon of a few straight chords pushed out to cover the circle, which
// fills far faster than an arc.
QPolygonF sector(QPointF centre, double radius, double startDeg, double sweepDeg)
{
    QPolygonF poly;
    if (std::abs(sweepDeg) <= 0)
        return poly;
    const int pieces = std::max(1, int(std::ceil(std::abs(sweepDeg) / 30.0)));
    const double step = sweepDeg / pieces;
    const double reach = radius / std::cos(std::abs(step) / 2 * kPi / 180);
    poly << centre;
    for (int i = 0; i <= pieces; ++i) {
        const double a = (startDeg + step * i) * kPi / 180;
        // Angles run counterclockwise with y pointing up, as QPainterPath's arcs do.
        poly << centre + QPointF(std::cos(a), -std::sin(a)) * (i == 0 || i == pieces ? radius : reach);
    }
    return poly;
}

QPainterPath sectors(QPointF centre, double radius, std::initializer_list<std::pair<double, double>> spans)
{
    QPainterPath path;
    for (const auto &[start, sweep] : spans)
        if (QPolygonF poly = sector(centre, radius, start, sweep); poly.size() >= 3)
            addClosed(path, poly);
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace

void Frame::old(const QRect &area) const
{
    moved(from, area.topLeft(), area);
}

void Frame::neu(const QRect &area) const
{
    moved(to, area.topLeft(), area);
}

void Frame::neuRects(const QVector<QRect> &areas) const
{
    for (const QRect &a : areas)
        neu(a);
}

namespace {

// Beyond a few hundred areas the region arithmetic costs more than the
// copies it saves.
constexpr int kMaxSplitAreas = 400;

QRegion outside(const QRect &bounds, const QVector<QRect> &areas)
{
    QRegion rest(bounds);
    for (const QRect &a : areas)
        rest -= a;
    return rest;
}

// The whole pixels inside `r`: a scaled copy onto `r` paints them all, however
// its edges are rounded, so nothing beneath them needs drawing first.
QRect inner(const QRectF &r)
{
    const int x0 = int(std::ceil(r.left())), y0 = int(std::ceil(r.top()));
    const int x1 = int(std::floor(r.right())), y1 = int(std::floor(r.bottom()));
    return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
}

} // namespace

void Frame::oldOutside(const QVector<QRect> &areas) const
{
    if (!hasOld())
        return;
    if (!newOpaque() || areas.size() > kMaxSplitAreas) {
        oldAll();
        return;
    }
    for (const QRect &r : outside(bounds(), areas))
        old(r);
}

void Frame::neuOutside(const QVector<QRect> &areas) const
{
    if (!oldOpaque() || areas.size() > kMaxSplitAreas) {
        neuAll();
        return;
    }
    for (const QRect &r : outside(bounds(), areas))
        neu(r);
}

void Frame::reveal(const QVector<QRect> &areas) const
{
    oldOutside(areas);
    neuRects(areas);
}

void Frame::moved(const QImage &img, QPoint dst, const QRect &src) const
{
    const QRect target = QRect(dst, src.size()).intersected(bounds());
    if (target.isEmpty())
        return;
    if (!img.isNull())
        p.drawImage(target.topLeft(), img, target.translated(src.topLeft() - dst));
    else if (const QColor fill = fillFor(img); fill.isValid())
        p.fillRect(target, fill);
}

void Frame::scaled(const QImage &img, const QRectF &dst, const QRectF &src) const
{
    if (dst.width() < 0.5 || dst.height() < 0.5 || src.isEmpty())
        return;
    if (!img.isNull()) {
        // smooth: drawTransition turns filtering on
        if (!drawScaledCopy(p, img, dst, src, bounds()))
            p.drawImage(dst, img, src);
    } else if (const QColor fill = fillFor(img); fill.isValid()) {
        p.fillRect(dst, fill);
    }
}

void Frame::fillPath(const QImage &img, const QPainterPath &path) const
{
    if (path.isEmpty())
        return;
    const QColor fill = img.isNull() ? fillFor(img) : QColor();
    if (img.isNull() && !fill.isValid())
        return;
    // The texture lies at the frame's origin, so the picture shows unmoved.
    // An antialiased fill of a large shape costs ten times an aliased one, so
    // the shape is filled aliased and only its outline is drawn antialiased,
    // a thin line of the same picture that softens the stairs of the edge.
    const QBrush brush = img.isNull() ? QBrush(fill) : QBrush(img);
    p.save();
    p.fillPath(path, brush);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen takes the raster engine's fast thin-line path; wider ones cost ten times more.
    p.strokePath(path, QPen(brush, 1.0));
    p.restore();
}

double Frame::chance(quint32 i) const
{
    // splitmix32-style mixing of the seed and the index
    quint32 z = seed + 0x9E3779B9u * (i + 1);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    return z / 4294967296.0;
}

QVector<QRect> sweepRects(SweepKind kind, Dir dir, double s, const QRect &a)
{
    s = clamp01(s);
    const int w = a.width(), h = a.height(), x = a.x(), y = a.y();
    const int sw = lr(s * w), sh = lr(s * h);
    switch (kind) {
    case Wipe:
        switch (dir) {
        case FromLeft: return {QRect(x, y, sw, h)};
        case FromRight: return {QRect(x + w - sw, y, sw, h)};
        case FromTop: return {QRect(x, y, w, sh)};
        default: return {QRect(x, y + h - sh, w, sh)};
        }
    case HorizIn: {
        const int half = lr(s * w / 2.0);
        return {QRect(x, y, half, h), QRect(x + w - half, y, half, h)};
    }
    case HorizOut: return {QRect(x + (w - sw) / 2, y, sw, h)};
    case VertIn: {
        const int half = lr(s * h / 2.0);
        return {QRect(x, y, w, half), QRect(x, y + h - half, w, half)};
    }
    case VertOut: return {QRect(x, y + (h - sh) / 2, w, sh)};
    case BoxOut: return {QRect(x + (w - sw) / 2, y + (h - sh) / 2, sw, sh)};
    case BoxIn: {
        // The old picture keeps a shrinking box in the middle.
        const int iw = w - sw, ih = h - sh;
        if (iw <= 0 || ih <= 0)
            return {a};
        const int left = (w - iw) / 2, top = (h - ih) / 2;
        return {QRect(x, y, w, top), QRect(x, y + top + ih, w, h - top - ih), QRect(x, y + top, left, ih),
                QRect(x + left + iw, y + top, w - left - iw, ih)};
    }
    case SplitVert: {
        const int half = w / 2;
        return {QRect(x, y, half, sh), QRect(x + half, y + h - sh, w - half, sh)};
    }
    case SplitHoriz: {
        const int half = h / 2;
        return {QRect(x, y, sw, half), QRect(x + w - sw, y + half, sw, h - half)};
    }
    case Corners: {
        const int cw = lr(s * w / 2.0), ch = lr(s * h / 2.0);
        return {QRect(x, y, cw, ch), QRect(x + w - cw, y, cw, ch), QRect(x, y + h - ch, cw, ch),
                QRect(x + w - cw, y + h - ch, cw, ch)};
    }
    default: return {a};
    }
}

void draw(const Frame &f, const Instant &)
{
    f.neuAll();
}

void draw(const Frame &f, const Sweep &look)
{
    f.reveal(sweepRects(look.kind, look.dir, f.t, f.bounds()));
}

void draw(const Frame &f, const Polygon &look)
{
    const double t = f.t;
    const Corner from = look.from;
    QVector<QPolygonF> polys;
    switch (look.kind) {
    case Diagonal:
        // The edge travels from the start corner to the opposite one.
        switch (from) {
        case TopLeft: polys << clipConvex(f, {{1, 1, -2 * t}}); break;
        case BottomLeft: polys << clipConvex(f, {{1, -1, 1 - 2 * t}}); break;
        case TopRight: polys << clipConvex(f, {{-1, 1, 1 - 2 * t}}); break;
        default: polys << clipConvex(f, {{-1, -1, 2 - 2 * t}}); break;
        }
        break;
    case DoubleDiagonal:
        if (from == TopLeft)
            polys << clipConvex(f, {{1, 1, -t}}) << clipConvex(f, {{-1, -1, 2 - t}});
        else
            polys << clipConvex(f, {{-1, 1, 1 - t}}) << clipConvex(f, {{1, -1, 1 - t}});
        break;
    case DiagonalOut:
        if (from == TopLeft)
            polys << clipConvex(f, {{1, -1, -t}, {-1, 1, -t}});
        else
            polys << clipConvex(f, {{1, 1, -1 - t}, {-1, -1, 1 - t}});
        break;
    case Diamond: polys << clipConvex(f, {{1, 1, -1 - t}, {1, -1, -t}, {-1, 1, -t}, {-1, -1, 1 - t}}); break;
    }
    f.oldAll();
    fillPolygons(f, polys);
}

void draw(const Frame &f, const Chevron &look)
{
    // along + |across - 0.5| < 1.5 t, with the middle leading.
    const double k = 1.5 * f.t;
    QVector<QPolygonF> polys;
    switch (look.dir) {
    case FromBottom: polys << clipConvex(f, {{1, -1, 0.5 - k}, {-1, -1, 1.5 - k}}); break;
    case FromTop: polys << clipConvex(f, {{1, 1, -0.5 - k}, {-1, 1, 0.5 - k}}); break;
    case FromRight: polys << clipConvex(f, {{-1, 1, 0.5 - k}, {-1, -1, 1.5 - k}}); break;
    default: polys << clipConvex(f, {{1, 1, -0.5 - k}, {1, -1, 0.5 - k}}); break;
    }
    f.oldAll();
    fillPolygons(f, polys);
}

void draw(const Frame &f, const Radial &look)
{
    const RadialKind kind = look.kind;
    const double t = f.t;
    const QPointF c(f.w / 2.0, f.h / 2.0);
    const double r = std::hypot(f.w, f.h) / 2.0 + 2;
    QPainterPath path;
    switch (kind) {
    case Clockwise: path = sectors(c, r, {{90, -360 * t}}); break;
    case Counterclockwise: path = sectors(c, r, {{90, 360 * t}}); break;
    case DoubleClockwise: path = sectors(c, r, {{90, -180 * t}, {270, -180 * t}}); break;
    case CircularQuad: path = sectors(c, r, {{0, -90 * t}, {90, -90 * t}, {180, -90 * t}, {270, -90 * t}}); break;
    case FanRL:
    case FanLR: {
        // A hand pivoting at the middle of the bottom edge sweeps half a turn.
        const QPointF pivot(f.w / 2.0, f.h);
        const double fr = std::hypot(f.w / 2.0, f.h) + 2;
        path = kind == FanRL ? sectors(pivot, fr, {{0, 180 * t}}) : sectors(pivot, fr, {{180, -180 * t}});
        break;
    }
    case IrisOut:
    case IrisIn: {
        // A half disc standing on the middle of the bottom edge: it grows out
        // past the top corners, or the old picture's shrinks down onto it.
        const QPointF base(f.w / 2.0, f.h);
        const double far = std::hypot(f.w / 2.0, f.h) + 2;
        const double radius = far * (kind == IrisOut ? t : 1 - t);
        if (kind == IrisOut) {
            path = pie(base, radius, 0, 180);
        } else {
            // The frame less the half disc, drawn without the disc's flat side,
            // which lies on the bottom edge beside the old picture.
            path.moveTo(base.x() - radius, f.h);
            path.lineTo(0, f.h);
            path.lineTo(0, 0);
            path.lineTo(f.w, 0);
            path.lineTo(f.w, f.h);
            path.lineTo(base.x() + radius, f.h);
            path.arcTo(QRectF(base.x() - radius, base.y() - radius, 2 * radius, 2 * radius), 0, 180);
            path.closeSubpath();
        }
        break;
    }
    case Kaleidoscope: {
        // Eight equal wedges open from their middles while the whole star
        // turns by one wedge, so the gaps between them stay equal too.
        const double turn = 45.0 * t;
        for (int k = 0; k < 8; ++k)
            if (QPolygonF wedge = sector(c, r, 45.0 * k + 22.5 - 22.5 * t + turn, 45.0 * t); wedge.size() >= 3)
                addClosed(path, wedge);
        path.setFillRule(Qt::WindingFill);
        break;
    }
    }
    f.oldAll();
    f.fillPath(f.to, path);
}

void draw(const Frame &f, const Blinds &look)
{
    const Dir dir = look.dir;
    QVector<QRect> areas;
    auto slats = [&](Dir d, int count, auto localProgress) {
        const int len = alongLength(f, d), across = acrossLength(f, d);
        for (int k = 0; k < count; ++k) {
            const int a0 = edge(k, count, len), a1 = edge(k + 1, count, len);
            const int open = lr(localProgress(k, count) * (a1 - a0));
            if (open > 0)
                areas << band(f, d, a0, a0 + open, 0, across);
        }
    };
    auto together = [&](int, int) { return f.t; };
    switch (look.kind) {
    case PlainBlind: slats(dir, vertical(dir) ? 12 : 16, together); break;
    case DoubleBlind:
        slats(FromTop, 12, together);
        slats(FromLeft, 16, together);
        break;
    case GrowingBlind: {
        // One slat after another, each opening faster as it goes, so no slat
        // lingers as a thin line of the old picture; the last few pixels of a
        // slat (less than one frame's travel) close at once.
        constexpr double share = 0.3;
        const int len = alongLength(f, dir), across = acrossLength(f, dir);
        const int count = 10;
        for (int k = 0; k < count; ++k) {
            const int a0 = edge(k, count, len), a1 = edge(k + 1, count, len);
            const double local = clamp01((f.t - (1 - share) * k / (count - 1)) / share);
            int open = lr(local * local * (a1 - a0));
            if (a1 - a0 - open < std::max(3, (a1 - a0) / 16))
                open = local > 0.5 ? a1 - a0 : open;
            if (open > 0)
                areas << band(f, dir, a0, a0 + open, 0, across);
        }
        break;
    }
    }
    f.reveal(areas);
}

namespace {

// Rows [from, to) of the frame where a line shows the new picture.
struct RowSpan
{
    int from = 0, to = 0;
    bool has(int y) const { return y >= from && y < to; }
};

// The rows a band from the start edge of `dir` (FromTop or FromBottom) covers
// when it is `open` long.
RowSpan openRows(const Frame &f, Dir dir, int open)
{
    const QRect r = band(f, dir, 0, open, 0, 1);
    return {std::max(0, r.top()), std::min(f.h, r.bottom() + 1)};
}

// Thin columns `th` wide over the old picture, the even ones showing the new
// picture in rows `even` and the odd ones in rows `odd`. Drawn as areas, that
// is a copy call per column and row (hundreds of thousands on a large screen);
// here rows that show one picture only are copied whole, and the others are
// put together row by row, each pixel from one picture or the other, and
// drawn in bands. False when a side is not an opaque picture (the new one
// then has to be drawn over the old one): the caller draws the areas.
bool drawColumnLines(const Frame &f, int th, RowSpan even, RowSpan odd)
{
    if (f.from.format() != QImage::Format_RGB32 || f.to.format() != QImage::Format_RGB32 || f.from.size() != f.to.size()
        || f.from.width() < f.w || f.from.height() < f.h)
        return false;
    constexpr int kBandRows = 32;
    thread_local std::vector<quint32> mask, buffer;
    mask.resize(f.w);
    for (int x = 0; x < f.w; ++x)
        mask[x] = (x / th) % 2 == 0 ? 0xffffffffu : 0u;
    buffer.resize(size_t(f.w) * kBandRows);
    const QImage band(reinterpret_cast<const uchar *>(buffer.data()), f.w, kBandRows, f.w * 4, QImage::Format_RGB32);
    // 0: old only, 1: even lines new, 2: odd lines new, 3: new only.
    auto kind = [&](int y) { return (even.has(y) ? 1 : 0) | (odd.has(y) ? 2 : 0); };
    for (int y = 0; y < f.h;) {
        const int k = kind(y);
        int end = y + 1;
        while (end < f.h && kind(end) == k)
            ++end;
        if (k == 0) {
            f.old(QRect(0, y, f.w, end - y));
        } else if (k == 3) {
            f.neu(QRect(0, y, f.w, end - y));
        } else {
            const quint32 flip = k == 1 ? 0u : 0xffffffffu; // odd lines: the mask turned over
            for (int yb = y; yb < end; yb += kBandRows) {
                const int rows = std::min(kBandRows, end - yb);
                for (int r = 0; r < rows; ++r) {
                    const auto *o = reinterpret_cast<const quint32 *>(f.from.constScanLine(yb + r));
                    const auto *n = reinterpret_cast<const quint32 *>(f.to.constScanLine(yb + r));
                    quint32 *out = buffer.data() + size_t(r) * f.w;
                    int x = 0;
#ifdef ORVANE_FAMILIES_SSE2
                    const __m128i turn = _mm_set1_epi32(int(flip));
                    for (; x + 4 <= f.w; x += 4) {
                        const __m128i m
                            = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&mask[x])), turn);
                        const __m128i pn = _mm_loadu_si128(reinterpret_cast<const __m128i *>(n + x));
                        const __m128i po = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o + x));
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                                         _mm_or_si128(_mm_and_si128(m, pn), _mm_andnot_si128(m, po)));
                    }
#endif
                    for (; x < f.w; ++x) {
                        const quint32 m = mask[x] ^ flip;
                        out[x] = (n[x] & m) | (o[x] & ~m);
                    }
                }
                f.p.drawImage(QPoint(0, yb), band, QRect(0, 0, f.w, rows));
            }
        }
        y = end;
    }
    return true;
}

} // namespace

void draw(const Frame &f, const Interlace &look)
{
    const Dir dir = look.dir;
    // dir FromLeft: rows wiping sideways; FromTop: columns wiping up and down.
    const int lines = acrossLength(f, dir), len = alongLength(f, dir);
    const int th = lineThickness(lines);
    const int open = lr(f.t * len);
    if (dir == FromTop && drawColumnLines(f, th, openRows(f, FromTop, open), openRows(f, FromBottom, open)))
        return;
    QVector<QRect> areas;
    for (int i = 0, b = 0; b < lines; ++i, b += th) {
        const Dir d = i % 2 == 0 ? dir : (dir == FromLeft ? FromRight : FromBottom);
        areas << band(f, d, 0, open, b, std::min(lines, b + th));
    }
    f.reveal(areas);
}

void draw(const Frame &f, const LinePasses &look)
{
    const Dir dir = look.dir;
    const bool reverse = look.second == BackAgain;
    const int lines = acrossLength(f, dir), len = alongLength(f, dir);
    const int th = lineThickness(lines);
    QVector<QRect> areas;
    const bool second = f.t > 0.5;
    const int open = lr((second ? 2 * f.t - 1 : 2 * f.t) * len);
    const Dir back = dir == FromLeft ? FromRight : FromBottom;
    if (dir == FromTop
        && drawColumnLines(f, th, openRows(f, dir, second ? len : open),
                           second ? openRows(f, reverse ? back : dir, open) : RowSpan()))
        return;
    for (int i = 0, b = 0; b < lines; ++i, b += th) {
        const int b1 = std::min(lines, b + th);
        if (i % 2 == 0)
            areas << band(f, dir, 0, second ? len : open, b, b1);
        else if (second)
            areas << band(f, reverse ? back : dir, 0, open, b, b1);
    }
    f.reveal(areas);
}

void draw(const Frame &f, const BlockPasses &look)
{
    QVector<QRect> areas;
    const Grid g = squareGrid(f, 12);
    const bool second = f.t > 0.5;
    const QVector<QRect> sweep = sweepRects(look.pass, look.dir, second ? 2 * f.t - 1 : 2 * f.t, f.bounds());
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            const bool firstPass = (c + r) % 2 == 0;
            const QRect cell = g.cell(c, r);
            if (firstPass && second) {
                areas << cell;
            } else if (firstPass == !second) {
                for (const QRect &s : sweep) {
                    const QRect part = cell.intersected(s);
                    if (!part.isEmpty())
                        areas << part;
                }
            }
        }
    }
    f.reveal(areas);
}

void draw(const Frame &f, const Checkerboard &)
{
    // Every other square wipes in from its left side, then the rest.
    QVector<QRect> areas;
    const Grid g = squareGrid(f, 8);
    const bool second = f.t > 0.5;
    const double s = second ? 2 * f.t - 1 : 2 * f.t;
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            const bool firstPass = (c + r) % 2 == 0;
            QRect cell = g.cell(c, r);
            if (firstPass == !second)
                cell.setWidth(lr(s * cell.width()));
            else if (!firstPass)
                continue;
            if (!cell.isEmpty())
                areas << cell;
        }
    }
    f.reveal(areas);
}

void draw(const Frame &f, const Blocks &look)
{
    const BlockKind kind = look.kind;
    const Dir dir = look.dir;
    const int cols = kind == Sparkle ? 96 : kind == RandomBlock ? 32 : kind == RowOrder ? 8 : 16;
    const Grid g = squareGrid(f, cols);
    const int n = g.cols * g.rows;
    std::vector<double> time(n);
    auto at = [&](int c, int r) -> double & { return time[r * g.cols + c]; };
    switch (kind) {
    case SwirlIn:
    case SwirlOut: {
        // Walk the grid as a spiral from the outer ring inwards.
        int top = 0, bottom = g.rows - 1, left = 0, right = g.cols - 1, k = 0;
        auto put = [&](int c, int r) {
            const double v = double(k++) / n;
            at(c, r) = kind == SwirlIn ? v : 1.0 - double(k) / n;
        };
        while (top <= bottom && left <= right) {
            for (int c = left; c <= right; ++c)
                put(c, top);
            for (int r = top + 1; r <= bottom; ++r)
                put(right, r);
            if (top < bottom)
                for (int c = right - 1; c >= left; --c)
                    put(c, bottom);
            if (left < right)
                for (int r = bottom - 1; r > top; --r)
                    put(left, r);
            ++top, --bottom, ++left, --right;
        }
        break;
    }
    case RandomBlock: time = shuffledTimes(f, n, 17); break;
    case RowOrder:
        for (int r = 0; r < g.rows; ++r) {
            for (int c = 0; c < g.cols; ++c) {
                const int rr = dir == FromBottom ? g.rows - 1 - r : r;
                const int cc = dir == FromRight ? g.cols - 1 - c : c;
                const int k = vertical(dir) ? rr * g.cols + c : cc * g.rows + r;
                at(c, r) = double(k) / n;
            }
        }
        break;
    case Sparkle: {
        // A band of scattered blocks travels across the screen.
        constexpr double spread = 0.4;
        for (int r = 0; r < g.rows; ++r) {
            for (int c = 0; c < g.cols; ++c) {
                const double x = (c + 0.5) / g.cols, y = (r + 0.5) / g.rows;
                const double along = dir == FromLeft ? x : dir == FromRight ? 1 - x : dir == FromTop ? y : 1 - y;
                at(c, r) = std::min(0.999, along * (1 - spread) + spread * f.chance(quint32(r * g.cols + c)));
            }
        }
        break;
    }
    }
    f.reveal(shownCells(g, [&](int c, int r) { return at(c, r) < f.t; }));
}

void draw(const Frame &f, const RandomLines &)
{
    const int th = lineThickness(f.h);
    const int n = (f.h + th - 1) / th;
    QVector<QRect> areas;
    const std::vector<double> time = shuffledTimes(f, n, 33);
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        const bool on = i < n && time[i] < f.t;
        if (on && start < 0)
            start = i;
        if (!on && start >= 0) {
            areas << QRect(0, start * th, f.w, (i - start) * th);
            start = -1;
        }
    }
    f.reveal(areas);
}

void draw(const Frame &f, const Bars &look)
{
    const Dir dir = look.dir;
    const int len = alongLength(f, dir), across = acrossLength(f, dir);
    QVector<QRect> areas;
    if (look.kind == RandomBars) {
        constexpr int bars = 24;
        for (int k = 0; k < bars; ++k) {
            const double start = 0.5 * f.chance(quint32(k));
            const int open = lr(clamp01((f.t - start) / 0.5) * len);
            if (open > 0)
                areas << band(f, dir, 0, open, edge(k, bars, across), edge(k + 1, bars, across));
        }
        f.reveal(areas);
        return;
    }
    // Drip: thin columns run down at speeds that drift smoothly from column
    // to column, with a little jitter, like paint running down a wall.
    const int cols = std::max(1, std::min(across, 160));
    constexpr int knotEvery = 9;
    for (int k = 0; k < cols; ++k) {
        const int knot = k / knotEvery;
        const double u = double(k % knotEvery) / knotEvery;
        const double a = f.chance(quint32(knot) + 1000), b = f.chance(quint32(knot) + 1001);
        const double smooth = a + (b - a) * (3 * u * u - 2 * u * u * u);
        const double speed = 1.0 + 1.4 * smooth + 0.35 * f.chance(quint32(k) + 5000);
        const int open = lr(std::min(1.0, f.t * speed) * len);
        if (open > 0)
            areas << band(f, dir, 0, open, edge(k, cols, across), edge(k + 1, cols, across));
    }
    f.reveal(areas);
}

namespace {

// Pieces of the new picture: where each lands and what of it shows there.
using Pieces = QVector<QPair<QPoint, QRect>>;

void placePieces(const Frame &f, const Pieces &pieces)
{
    QVector<QRect> landed;
    for (const auto &[at, src] : pieces)
        landed << QRect(at, src.size()).intersected(f.bounds());
    f.oldOutside(landed);
    for (const auto &[at, src] : pieces)
        f.moved(f.to, at, src);
}

} // namespace

void draw(const Frame &f, const Slide &look)
{
    const Dir dir = look.dir;
    Pieces pieces;
    const double u = 1.0 - f.t;
    switch (look.kind) {
    case SingleSlide: {
        const int dx = dir == FromLeft ? -1 : dir == FromRight ? 1 : 0;
        const int dy = dir == FromTop ? -1 : dir == FromBottom ? 1 : 0;
        pieces.append({QPoint(lr(u * dx * f.w), lr(u * dy * f.h)), f.bounds()});
        break;
    }
    case DoubleSlide:
        if (dir == FromLeft) {
            const int half = f.h / 2, off = lr(u * f.w);
            pieces.append({QPoint(-off, 0), QRect(0, 0, f.w, half)});
            pieces.append({QPoint(off, half), QRect(0, half, f.w, f.h - half)});
        } else {
            const int half = f.w / 2, off = lr(u * f.h);
            pieces.append({QPoint(0, -off), QRect(0, 0, half, f.h)});
            pieces.append({QPoint(half, off), QRect(half, 0, f.w - half, f.h)});
        }
        break;
    case InterlaceSlide: {
        const int lines = acrossLength(f, dir), len = alongLength(f, dir);
        const int th = lineThickness(lines) * 3;
        const int off = lr(u * len);
        for (int i = 0, b = 0; b < lines; ++i, b += th) {
            const int b1 = std::min(lines, b + th), s = i % 2 ? off : -off;
            if (dir == FromLeft)
                pieces.append({QPoint(s, b), QRect(0, b, f.w, b1 - b)});
            else
                pieces.append({QPoint(b, s), QRect(b, 0, b1 - b, f.h)});
        }
        break;
    }
    }
    placePieces(f, pieces);
}

void draw(const Frame &f, const DiagonalSlide &look)
{
    const double u = 1.0 - f.t;
    const int dx = (look.from == TopLeft || look.from == BottomLeft) ? -1 : 1;
    const int dy = (look.from == TopLeft || look.from == TopRight) ? -1 : 1;
    placePieces(f, {{QPoint(lr(u * dx * f.w), lr(u * dy * f.h)), f.bounds()}});
}

void draw(const Frame &f, const Push &look)
{
    const Dir dir = look.dir;
    const int dx = dir == FromLeft ? -1 : dir == FromRight ? 1 : 0;
    const int dy = dir == FromTop ? -1 : dir == FromBottom ? 1 : 0;
    const QPoint oldAt(lr(-f.t * dx * f.w), lr(-f.t * dy * f.h));
    const QPoint newAt(oldAt.x() + dx * f.w, oldAt.y() + dy * f.h);
    f.moved(f.from, oldAt, f.bounds());
    f.moved(f.to, newAt, f.bounds());
}

void draw(const Frame &f, const Squeeze &look)
{
    const Dir dir = look.dir;
    // The new picture grows from the start edge, squeezed into its share;
    // Squash squeezes the old picture into the rest, Pull leaves it lying still.
    const double len = alongLength(f, dir), across = acrossLength(f, dir);
    const double cut = f.t * len;
    const QRectF neuArea = bandF(f, dir, 0, cut, 0, across);
    if (look.kind == Squash)
        f.scaled(f.from, bandF(f, dir, cut, len, 0, across), QRectF(f.bounds()));
    else
        f.oldOutside({inner(neuArea)});
    f.scaled(f.to, neuArea, QRectF(f.bounds()));
}

void draw(const Frame &f, const Stretch &look)
{
    const Dir dir = look.dir;
    const double len = alongLength(f, dir), across = acrossLength(f, dir);
    if (look.kind == CenterStretch) {
        const double size = f.t * len;
        const QRectF area = bandF(f, dir, (len - size) / 2, (len + size) / 2, 0, across);
        f.oldOutside({inner(area)});
        f.scaled(f.to, area, QRectF(f.bounds()));
        return;
    }
    // Each half of the new picture is stretched in from its own edge.
    const double size = f.t * len / 2;
    const QRectF firstHalf = bandF(f, dir, 0, len / 2, 0, across);
    const QRectF secondHalf = bandF(f, dir, len / 2, len, 0, across);
    const QRectF first = bandF(f, dir, 0, size, 0, across), second = bandF(f, dir, len - size, len, 0, across);
    f.oldOutside({inner(first), inner(second)});
    f.scaled(f.to, first, firstHalf);
    f.scaled(f.to, second, secondHalf);
}

double FaceView::sourceAt(double a) const
{
    const double den = a * (half1 - half0) + a0 * half0 - a1 * half1;
    return std::abs(den) < 1e-9 ? 0.0 : clamp01(half0 * (a0 - a) / den);
}

namespace {

// Draws a face's picture onto its trapezoid in perspective, for a turn along a
// vertical direction. A projective transform costs several times a plain
// scaled copy per pixel, so the face is drawn as rows, each a smoothly scaled
// copy of the picture row that perspective puts there: long spans are what
// the raster engine copies fastest.
void drawFaceRows(const Frame &f, Dir dir, const QImage &img, const FaceView &v, double shade)
{
    if (!v.seen() || (img.isNull() && !f.fillFor(img).isValid()))
        return;
    const double len = alongLength(f, dir), mid = acrossLength(f, dir) / 2.0;
    const int first = std::max(0, int(std::floor(v.a0))), last = std::min(int(len), int(std::ceil(v.a1)));
    f.p.save();
    f.p.setRenderHint(QPainter::Antialiasing); // soft left and right edges; rows are whole pixels
    for (int s0 = first; s0 < last; ++s0) {
        const double lo = std::max<double>(s0, v.a0), hi = std::min<double>(s0 + 1, v.a1);
        if (hi - lo <= 0)
            continue;
        const double half = v.halfAt((lo + hi) / 2);
        const QRectF dst = bandF(f, dir, lo, hi, mid - half, mid + half);
        const QRectF src = bandF(f, dir, v.sourceAt(lo) * len,
                                 std::max(v.sourceAt(hi) * len, v.sourceAt(lo) * len + 0.01), 0, 2 * mid);
        f.scaled(img, dst, src);
        if (shade > 0.004)
            f.p.fillRect(dst, QColor(0, 0, 0, lr(255 * shade)));
    }
    f.p.restore();
}

// The pictures lie on two faces of a cube that turns by a quarter about its
// middle, seen in perspective from in front: the old face turns away and
// darkens while the new one turns towards the viewer. Positions are measured
// from the edge the new face comes in from (the start edge).
void drawCube(const Frame &f, Dir dir)
{
    const double len = alongLength(f, dir), across = acrossLength(f, dir);
    const double a = f.t * kPi / 2, cs = std::cos(a), sn = std::sin(a);
    const double eye = 2.0 * len; // the viewer's distance from the screen
    // Cube of side len, centre at depth len/2 behind the screen. A point at
    // (x, z) relative to the centre, x measured from the start edge's side.
    auto project = [&](double x, double z, double *pos, double *half) {
        const double xr = x * cs + z * sn, zr = -x * sn + z * cs;
        const double depth = len / 2.0 + zr;
        const double k = eye / (eye + depth);
        *pos = len / 2.0 - xr * k; // screen position along the turn, from the start edge
        *half = across / 2.0 * k;
    };
    FaceView oldFace{}, newFace{};
    // The old face is the front (z = -len/2); the new face lies on the start
    // edge's side (x = +len/2) and turns to the front.
    project(len / 2.0, -len / 2.0, &oldFace.a0, &oldFace.half0);  // shared edge
    project(-len / 2.0, -len / 2.0, &oldFace.a1, &oldFace.half1); // old face's far edge
    project(len / 2.0, len / 2.0, &newFace.a0, &newFace.half0);   // new face's far edge
    newFace.a1 = oldFace.a0;
    newFace.half1 = oldFace.half0;
    // Shrink the cube about the middle so the edge nearest the viewer fits.
    const double nearest = std::max({oldFace.half0, oldFace.half1, newFace.half0});
    const bool oldSeen = oldFace.a1 > oldFace.a0, newSeen = newFace.a1 > newFace.a0;
    const double lo = newSeen ? newFace.a0 : oldFace.a0, hi = oldSeen ? oldFace.a1 : newFace.a1;
    const double fit = std::min({1.0, across / 2.0 / nearest, len / std::max(1.0, hi - lo)});
    const double centre = (lo + hi) / 2.0;
    for (FaceView *v : {&oldFace, &newFace}) {
        v->a0 = len / 2.0 + (v->a0 - centre) * fit;
        v->a1 = len / 2.0 + (v->a1 - centre) * fit;
        v->half0 *= fit;
        v->half1 *= fit;
    }
    if (!vertical(dir)) {
        drawFaceColumns(f, dir, oldFace, 0.6 * sn, newFace, 0.6 * cs);
        return;
    }
    // Behind the cube: black where pictures are shown, nothing where the old
    // picture is transparent.
    if (f.hasOld())
        f.p.fillRect(f.bounds(), Qt::black);
    drawFaceRows(f, dir, f.from, oldFace, 0.6 * sn);
    drawFaceRows(f, dir, f.to, newFace, 0.6 * cs);
}

} // namespace

void draw(const Frame &f, const Rotate &look)
{
    drawCube(f, look.dir);
}

void draw(const Frame &f, const Roll &look)
{
    const Dir dir = look.dir;
    // The new picture unrolls from the start edge; the roll itself shows the
    // next stretch of the picture squeezed to half size, shaded as a cylinder.
    const int len = alongLength(f, dir), across = acrossLength(f, dir);
    const int roll = std::max(2, len / 8);
    const int edgePos = lr(f.t * (len + roll)) - roll;
    if (edgePos > 0)
        f.reveal({band(f, dir, 0, edgePos, 0, across)});
    else
        f.oldAll();
    const int srcEnd = std::min(len, edgePos + 2 * roll);
    const int srcStart = std::max(0, edgePos);
    if (srcEnd <= srcStart)
        return;
    const double rollEnd = edgePos + (srcEnd - edgePos) / 2.0;
    const QRectF dst = bandF(f, dir, std::max(0, edgePos), rollEnd, 0, across);
    const QRectF src = bandF(f, dir, srcStart, srcEnd, 0, across);
    f.scaled(f.to, dst, src);
    const QRectF full = bandF(f, dir, edgePos, rollEnd, 0, across);
    QLinearGradient g(vertical(dir) ? QPointF(0, full.top()) : QPointF(full.left(), 0),
                      vertical(dir) ? QPointF(0, full.bottom()) : QPointF(full.right(), 0));
    const bool flip = dir == FromRight || dir == FromBottom;
    g.setColorAt(flip ? 1.0 : 0.0, QColor(0, 0, 0, 120));
    g.setColorAt(0.35, QColor(255, 255, 255, 70));
    g.setColorAt(flip ? 0.0 : 1.0, QColor(0, 0, 0, 170));
    f.p.fillRect(dst.toAlignedRect(), g);
}

void draw(const Frame &f, const Zoom &look)
{
    const QRectF all(f.bounds());
    auto centred = [&](double s) { return QRectF(f.w * (1 - s) / 2, f.h * (1 - s) / 2, f.w * s, f.h * s); };
    if (look.kind == ZoomIn) {
        f.oldOutside({inner(centred(f.t))});
        f.scaled(f.to, centred(f.t), all);
        return;
    }
    // The old picture shrinks into the middle; the new one lies around it.
    const QRectF oldRect = centred(1 - f.t);
    if (f.hasOld()) {
        f.neuOutside({inner(oldRect)});
        f.scaled(f.from, oldRect, all);
    } else {
        QPainterPath around;
        around.addRect(all);
        around.addRect(oldRect);
        around.setFillRule(Qt::OddEvenFill);
        f.fillPath(f.to, around);
    }
}

void draw(const Frame &f, const Shatter &look)
{
    // Tiles fly out from the middle (explode: the old picture breaking up over
    // the new one) or in towards it (implode: the new picture assembling).
    // Every tile travels the same way along its own ray from the centre,
    // gathering speed, and is off the frame by the end; it shrinks a little.
    const Grid g = squareGrid(f, 8);
    const QPointF c(f.w / 2.0, f.h / 2.0);
    const bool out = look.kind == Explode;
    const double u = out ? f.t : 1 - f.t; // how far the tiles are from home
    const double reach = std::hypot(f.w, f.h) / 2.0 + std::hypot(f.w / double(g.cols), f.h / double(g.rows));
    const double travel = reach * u * (0.4 + 0.6 * u);
    const double size = 1.0 - 0.35 * u;
    QPainterPath tiles;
    QVector<QPair<QRectF, QRect>> placed;
    for (int r = 0; r < g.rows; ++r) {
        for (int col = 0; col < g.cols; ++col) {
            const QRect cell = g.cell(col, r);
            const QPointF home = QPointF(cell.x() + cell.width() / 2.0, cell.y() + cell.height() / 2.0);
            QPointF ray = home - c;
            const double len = std::hypot(ray.x(), ray.y());
            ray = len > 0 ? ray / len : QPointF(0, -1);
            const QPointF mid = home + ray * travel;
            const QSizeF s(cell.width() * size, cell.height() * size);
            const QRectF dst(mid - QPointF(s.width() / 2, s.height() / 2), s);
            placed.append({dst, cell});
            tiles.addRect(dst);
        }
    }
    const QImage &moving = out ? f.from : f.to;
    if (out && !f.hasOld()) {
        QPainterPath rest;
        rest.addRect(QRectF(f.bounds()));
        f.fillPath(f.to, rest.subtracted(tiles));
        return;
    }
    QVector<QRect> covered;
    for (const auto &pr : placed)
        covered << inner(pr.first);
    if (out)
        f.neuOutside(covered);
    else
        f.oldOutside(covered);
    for (const auto &pr : placed)
        f.scaled(moving, pr.first, QRectF(pr.second));
}

} // namespace fxdraw
