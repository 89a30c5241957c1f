// SPDX-License-Identifier: GPL-3.0-or-later
// The faces of a sideways cube turn, put together pixel by pixel.
//
// An upright turn is drawn as rows, each one smoothly scaled copy of a picture
// row. Turned sideways those rows become columns, and a scaled copy one pixel
// wide costs the raster engine a call per pixel, while drawing the turn
// upright and turning the frame costs two full-frame rotations. So here each
// screen column samples the picture column that perspective puts there,
// stretched over the face's height at that column, blending two picture
// columns and two picture rows: the upright turn's geometry with x and y
// swapped.
//
// Down a picture column every pixel lies on another memory page, so the frame
// is put together in bands of whole rows: within a band the groups of
// columns, left to right, read along the same few picture rows, which stay in
// the cache. The pictures are read as they are, without a turned copy: making
// one (a page fault per page of fresh memory, 33 MB per picture at 3840 x
// 2160) cost a turn's first frames more than reading along the bands ever
// saves. Four or eight neighbouring columns of a face are drawn at once, down
// the band, with vector instructions (AVX2 where the processor has it, as
// Qt's own drawing does).
#include "TransitionFamilies.h"

#include "Transition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVANE_FACE_COLUMNS_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ORVANE_FACE_COLUMNS_AVX2 1
#endif
#endif

namespace fxdraw {

namespace {

// Rows per band: the band and the picture rows it reads stay in the cache.
constexpr int kBandRows = 24;

// Four 8-bit channels at once: a * wa + b * wb, with wa + wb at most 256.
inline quint32 mixPixels(quint32 a, quint32 wa, quint32 b, quint32 wb)
{
    const quint32 rb = (((a & 0xff00ffu) * wa + (b & 0xff00ffu) * wb) >> 8) & 0xff00ffu;
    const quint32 ag = (((a >> 8) & 0xff00ffu) * wa + ((b >> 8) & 0xff00ffu) * wb) & 0xff00ff00u;
    return rb | ag;
}

inline quint32 scalePixel(quint32 p, quint32 k)
{
    return mixPixels(p, k, 0, 0);
}

// Premultiplied `top` over `under`.
inline quint32 overPixel(quint32 top, quint32 under)
{
    const quint32 a = top >> 24;
    return top + scalePixel(under, 256 - a - (a >> 7));
}

quint32 weight256(double w)
{
    return quint32(std::clamp(int(std::lround(w * 256)), 0, 256));
}

// Division rounding down and up, for a positive divisor.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return -floorDiv(-a, b);
}

// One screen column of a face.
struct FaceColumn
{
    int face = -1; // 0 old, 1 new; -1: no face here
    // The face's pixels: the picture (rows `rowPixels` apart); null: the face
    // is the plain colour `fill`.
    const quint32 *bits = nullptr;
    qsizetype rowPixels = 0;
    int lastRow = 0;          // of the picture
    int u0 = 0, u1 = 0;       // the two picture columns that are blended
    quint32 w0 = 0, w1 = 0;   // and their weights (an opaque face's shade folded in)
    qint64 v = 0, dv = 0;     // picture row at screen row 0 and per screen row (16.16, less half a pixel)
    int top = 0, bottom = -1; // screen rows touched
    quint32 coverTop = 256, coverBottom = 256, coverX = 256; // coverage of the edge pixels
    quint32 keep = 256; // shade of a face with transparency: its colour only, never its alpha
    quint32 fill = 0;   // the plain colour, shaded
    bool opaque = true;
    int whole0 = 0, whole1 = -1; // rows of whole pixels whose two picture rows both exist

    bool inside(int y) const { return y > top && y < bottom && coverX == 256; }
    quint32 cover(int y) const
    {
        quint32 c = coverX;
        if (y == top)
            c = c * coverTop >> 8;
        if (y == bottom)
            c = c * coverBottom >> 8;
        return c;
    }
    quint32 pixel(int row, int column) const { return bits[row * rowPixels + column]; }
    quint32 sample(int y) const
    {
        if (!bits)
            return fill;
        const qint64 sv = v + y * dv;
        int r = int(sv >> 16);
        quint32 wy = quint32(sv >> 8) & 0xffu;
        if (r < 0) {
            r = 0;
            wy = 0;
        } else if (r >= lastRow) {
            r = lastRow;
            wy = 0;
        }
        const int below = wy ? r + 1 : r;
        const quint32 left = mixPixels(pixel(r, u0), 256 - wy, pixel(below, u0), wy);
        const quint32 right = mixPixels(pixel(r, u1), 256 - wy, pixel(below, u1), wy);
        const quint32 p = mixPixels(left, w0, right, w1);
        if (opaque)
            return p | 0xff000000u;
        return (scalePixel(p, keep) & 0xffffffu) | (p & 0xff000000u);
    }
};

// Neighbouring columns of one face, and the screen rows where all of them are
// whole pixels read without clamping: there they are drawn together.
struct ColumnGroup
{
    int y0 = 0, y1 = -1;
};

// The faces' columns in the layout the groups read them: per screen column its
// left picture column, the two columns' weights (repeated in both 16-bit halves) and
// the picture row at screen row 0 and per screen row (16.16).
struct GroupLayout
{
    std::vector<qint32> offset, v, dv;
    std::vector<quint32> w0, w1;
};

// Draws rows y0..y1 of the group of columns starting at x into `out` (the
// band's pixel at row y0 and column x, rows `stride` bytes apart).
using GroupRows
    = void (*)(const FaceColumn *columns, const GroupLayout &l, int x, int y0, int y1, uchar *out, qsizetype stride);

void fillRows(quint32 fill, int count, int y0, int y1, uchar *out, qsizetype stride)
{
    for (int y = y0; y <= y1; ++y, out += stride)
        std::fill_n(reinterpret_cast<quint32 *>(out), count, fill);
}

// Bytes ahead along a picture row that are asked for before they are read:
// the next groups to the right read the next lines of the same picture rows.
constexpr int kPrefetchBytes = 512;

#ifdef ORVANE_FACE_COLUMNS_SSE2
// Per 32-bit lane: a * wa + b * wb for its four channels; the weights are
// 16-bit, repeated in both halves of each lane, wa + wb at most 256.
inline __m128i mixLanes(__m128i a, __m128i wa, __m128i b, __m128i wb)
{
    const __m128i low = _mm_set1_epi32(0x00ff00ff);
    const __m128i rb
        = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, low), wa), _mm_mullo_epi16(_mm_and_si128(b, low), wb));
    const __m128i ag
        = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(a, 8), wa), _mm_mullo_epi16(_mm_srli_epi16(b, 8), wb));
    return _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_andnot_si128(low, ag));
}

// Two neighbouring pixels at `p` and two at `q`, as [p0, p1, q0, q1].
inline __m128i pairsOf(const quint32 *p, const quint32 *q)
{
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))),
                                         reinterpret_cast<const double *>(q)));
}

// Two screen columns a and b, each the blend of its four picture pixels by
// their rows (weights `wy`, lanes [wa, wa, wb, wb]), as [left a, right a,
// left b, right b]: `p` holds [left, right] of a and b on the upper row and
// `q` on the lower.
inline __m128i twoColumns(__m128i p, __m128i q, __m128i wy)
{
    const __m128i w = _mm_shuffle_epi32(wy, _MM_SHUFFLE(1, 1, 0, 0));
    return mixLanes(p, _mm_sub_epi16(_mm_set1_epi16(256), w), q, w);
}

void fourColumnRows(const FaceColumn *columns, const GroupLayout &l, int x, int y0, int y1, uchar *out,
                    qsizetype stride)
{
    const FaceColumn &face = columns[0];
    if (!face.bits) {
        fillRows(face.fill, 4, y0, y1, out, stride);
        return;
    }
    const qsizetype next = face.rowPixels;
    const quint32 *bits = face.bits;
    const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&l.w0[x]));
    const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&l.w1[x]));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&l.dv[x]));
    const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&l.offset[x]));
    // One picture row in pixels, for a 16-bit multiply-add (rows and widths stay below 32768).
    const __m128i rowPixels = _mm_set1_epi32(int(next));
    __m128i acc = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&l.v[x])),
                                _mm_setr_epi32(y0 * l.dv[x], y0 * l.dv[x + 1], y0 * l.dv[x + 2], y0 * l.dv[x + 3]));
    const __m128i byteMask = _mm_set1_epi32(0xff);
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u)), keep = _mm_set1_epi16(short(face.keep));
    alignas(16) qint32 at[4];
    for (int y = y0; y <= y1; ++y, out += stride, acc = _mm_add_epi32(acc, dv)) {
        const __m128i row = _mm_srai_epi32(acc, 16);
        _mm_store_si128(reinterpret_cast<__m128i *>(at), _mm_add_epi32(_mm_madd_epi16(row, rowPixels), offsets));
        const quint32 *a = bits + at[0], *b = bits + at[1], *c = bits + at[2], *d = bits + at[3];
        _mm_prefetch(reinterpret_cast<const char *>(a) + kPrefetchBytes, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(d) + kPrefetchBytes, _MM_HINT_T0);
        // Each lane's weight of its lower picture row, in both 16-bit halves.
        __m128i wy = _mm_and_si128(_mm_srli_epi32(acc, 8), byteMask);
        wy = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
        const __m128i ab = twoColumns(pairsOf(a, b), pairsOf(a + next, b + next), wy);
        const __m128i cd
            = twoColumns(pairsOf(c, d), pairsOf(c + next, d + next), _mm_shuffle_epi32(wy, _MM_SHUFFLE(3, 2, 3, 2)));
        const __m128 abs = _mm_castsi128_ps(ab), cds = _mm_castsi128_ps(cd);
        const __m128i left = _mm_castps_si128(_mm_shuffle_ps(abs, cds, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i right = _mm_castps_si128(_mm_shuffle_ps(abs, cds, _MM_SHUFFLE(3, 1, 3, 1)));
        __m128i p = mixLanes(left, w0, right, w1);
        if (face.opaque) {
            p = _mm_or_si128(p, alpha);
        } else if (face.keep < 256) {
            const __m128i shaded = mixLanes(p, keep, _mm_setzero_si128(), _mm_setzero_si128());
            p = _mm_or_si128(_mm_andnot_si128(alpha, shaded), _mm_and_si128(alpha, p));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), p);
    }
}
#else
void fourColumnRows(const FaceColumn *columns, const GroupLayout &, int, int y0, int y1, uchar *out, qsizetype stride)
{
    for (int y = y0; y <= y1; ++y, out += stride)
        for (int i = 0; i < 4; ++i)
            reinterpret_cast<quint32 *>(out)[i] = columns[i].sample(y);
}
#endif

#ifdef ORVANE_FACE_COLUMNS_AVX2
// The same as fourColumnRows, eight columns at once.
__attribute__((target("avx2"))) inline __m256i mixLanes8(__m256i a, __m256i wa, __m256i b, __m256i wb)
{
    const __m256i low = _mm256_set1_epi32(0x00ff00ff);
    const __m256i rb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low), wa),
                                        _mm256_mullo_epi16(_mm256_and_si256(b, low), wb));
    const __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), wa),
                                        _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), wb));
    return _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_andnot_si256(low, ag));
}

// [p0, p1, q0, q1 | r0, r1, s0, s1]
__attribute__((target("avx2"))) inline __m256i pairsOf8(const quint32 *p, const quint32 *q, const quint32 *r,
                                                        const quint32 *s)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(pairsOf(p, q)), pairsOf(r, s), 1);
}

// twoColumns for two pairs of screen columns; `wy` holds the weights of
// columns [0, 1, 2, 3 | 4, 5, 6, 7], `Half` says which two of each four.
template<int Half>
__attribute__((target("avx2"))) inline __m256i twoColumns8(__m256i p, __m256i q, __m256i wy)
{
    const __m256i w = Half == 0 ? _mm256_shuffle_epi32(wy, _MM_SHUFFLE(1, 1, 0, 0))
                                : _mm256_shuffle_epi32(wy, _MM_SHUFFLE(3, 3, 2, 2));
    return mixLanes8(p, _mm256_sub_epi16(_mm256_set1_epi16(256), w), q, w);
}

__attribute__((target("avx2"))) void eightColumnRows(const FaceColumn *columns, const GroupLayout &l, int x, int y0,
                                                     int y1, uchar *out, qsizetype stride)
{
    const FaceColumn &face = columns[0];
    if (!face.bits) {
        fillRows(face.fill, 8, y0, y1, out, stride);
        return;
    }
    const qsizetype next = face.rowPixels;
    const quint32 *bits = face.bits;
    const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&l.w0[x]));
    const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&l.w1[x]));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&l.dv[x]));
    const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&l.offset[x]));
    const __m256i rowPixels = _mm256_set1_epi32(int(next));
    __m256i acc = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(&l.v[x])),
                                   _mm256_mullo_epi32(dv, _mm256_set1_epi32(y0)));
    const __m256i byteMask = _mm256_set1_epi32(0xff);
    const __m256i alpha = _mm256_set1_epi32(int(0xff000000u)), keep = _mm256_set1_epi16(short(face.keep));
    alignas(32) qint32 at[8];
    for (int y = y0; y <= y1; ++y, out += stride, acc = _mm256_add_epi32(acc, dv)) {
        const __m256i row = _mm256_srai_epi32(acc, 16);
        _mm256_store_si256(reinterpret_cast<__m256i *>(at),
                           _mm256_add_epi32(_mm256_mullo_epi32(row, rowPixels), offsets));
        const quint32 *p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = bits + at[i];
        _mm_prefetch(reinterpret_cast<const char *>(p[0]) + kPrefetchBytes, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(p[7]) + kPrefetchBytes, _MM_HINT_T0);
        __m256i wy = _mm256_and_si256(_mm256_srli_epi32(acc, 8), byteMask);
        wy = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        // Columns 0, 1, 4, 5 and 2, 3, 6, 7: each 128-bit half holds two columns.
        const __m256i first = twoColumns8<0>(pairsOf8(p[0], p[1], p[4], p[5]),
                                             pairsOf8(p[0] + next, p[1] + next, p[4] + next, p[5] + next), wy);
        const __m256i second = twoColumns8<1>(pairsOf8(p[2], p[3], p[6], p[7]),
                                              pairsOf8(p[2] + next, p[3] + next, p[6] + next, p[7] + next), wy);
        const __m256 a = _mm256_castsi256_ps(first), b = _mm256_castsi256_ps(second);
        const __m256i left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        __m256i px = mixLanes8(left, w0, right, w1);
        if (face.opaque) {
            px = _mm256_or_si256(px, alpha);
        } else if (face.keep < 256) {
            const __m256i shaded = mixLanes8(px, keep, _mm256_setzero_si256(), _mm256_setzero_si256());
            px = _mm256_or_si256(_mm256_andnot_si256(alpha, shaded), _mm256_and_si256(alpha, px));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), px);
    }
}
#endif

// Eight columns at once where the processor can, else four.
int groupWidth(GroupRows *draw)
{
#ifdef ORVANE_FACE_COLUMNS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        *draw = eightColumnRows;
        return 8;
    }
#endif
    *draw = fourColumnRows;
    return 4;
}

// One side of the turn: its picture as given and in a format read here.
struct Side
{
    const QImage &picture;
    QImage pixels;

    explicit Side(const QImage &img)
        : picture(img)
    { }
};

// The columns a face covers, each put into `primary` or, where the other
// face already has the column (their shared edge), into `extra`.
void faceColumns(const Frame &f, Dir dir, int face, Side &side, const FaceView &v, double shade,
                 std::vector<FaceColumn> &primary, std::vector<std::pair<int, FaceColumn>> &extra)
{
    const QImage &img = side.picture;
    const QColor fill = f.fillFor(img);
    if (!v.seen() || (img.isNull() && !fill.isValid()))
        return;
    const double len = f.w, mid = f.h / 2.0;
    const quint32 keep = shade > 0.004 ? weight256(1.0 - shade) : 256;
    FaceColumn base;
    base.face = face;
    if (img.isNull()) {
        const quint32 colour = qPremultiply(fill.rgba());
        base.fill = (scalePixel(colour, keep) & 0xffffffu) | (colour & 0xff000000u);
    } else {
        // A picture the transition was given in its own format is read as it is.
        side.pixels = toTransitionFormat(img, img.size());
        base.bits = reinterpret_cast<const quint32 *>(side.pixels.constBits());
        base.rowPixels = side.pixels.bytesPerLine() / 4;
        base.lastRow = img.height() - 1;
        base.opaque = !img.hasAlphaChannel();
        base.keep = keep;
    }
    const int lastColumn = img.width() - 1;
    const int first = std::max(0, int(std::floor(v.a0))), last = std::min(f.w, int(std::ceil(v.a1)));
    for (int s0 = first; s0 < last; ++s0) {
        const double lo = std::max<double>(s0, v.a0), hi = std::min<double>(s0 + 1, v.a1);
        if (hi - lo < 1.0 / 256)
            continue;
        const double at = (lo + hi) / 2, half = v.halfAt(at);
        const double top = mid - half, bottom = mid + half;
        if (bottom - top < 0.5)
            continue;
        // Positions along the turn are measured from the start edge.
        const int x = dir == FromRight ? f.w - 1 - s0 : s0;
        FaceColumn c = base;
        c.top = std::max(0, int(std::floor(top)));
        c.bottom = std::min(f.h - 1, int(std::ceil(bottom)) - 1);
        c.coverTop = weight256(std::min<double>(c.top + 1, bottom) - std::max<double>(c.top, top));
        c.coverBottom = weight256(std::min<double>(c.bottom + 1, bottom) - std::max<double>(c.bottom, top));
        c.coverX = weight256(hi - lo);
        if (c.coverX == 256) {
            c.whole0 = c.top + 1;
            c.whole1 = c.bottom - 1;
        }
        if (c.bits) {
            const double u = dir == FromRight ? len - v.sourceAt(at) * len : v.sourceAt(at) * len;
            const double fu = u - 0.5;
            int u0 = int(std::floor(fu));
            quint32 right = weight256(fu - u0);
            if (lastColumn < 1) {
                u0 = 0;
                right = 0;
            } else if (u0 < 0) {
                u0 = 0;
                right = 0;
            } else if (u0 >= lastColumn) {
                u0 = lastColumn - 1;
                right = 256;
            }
            c.u0 = u0;
            c.u1 = std::min(u0 + 1, lastColumn);
            c.w1 = c.opaque ? right * keep >> 8 : right;
            c.w0 = (c.opaque ? keep : 256) - c.w1;
            // The face's height at this column holds the picture's whole height.
            const double scale = 2 * mid / (bottom - top);
            c.v = std::llround(((0.5 - top) * scale - 0.5) * 65536);
            c.dv = std::max<qint64>(1, std::llround(scale * 65536));
            // The groups step through picture rows in 32 bits.
            const bool fits = std::abs(c.v) < (qint64(1) << 30) && qint64(f.h) * c.dv < (qint64(1) << 30);
            if (c.u1 == c.u0 + 1 && fits) {
                c.whole0 = int(std::max<qint64>(c.whole0, ceilDiv(-c.v, c.dv)));
                c.whole1 = int(std::min<qint64>(c.whole1, floorDiv(qint64(c.lastRow) * 65536 - 1 - c.v, c.dv)));
            } else {
                c.whole1 = c.whole0 - 1;
            }
        }
        if (primary[x].face < 0)
            primary[x] = c;
        else
            extra.emplace_back(x, c);
    }
}

// What a frame works in, kept from frame to frame so that a frame allocates
// nothing (fresh memory costs a page fault per page).
struct FrameBuffers
{
    std::vector<FaceColumn> primary;
    std::vector<std::pair<int, FaceColumn>> extra;
    GroupLayout layout;
    std::vector<ColumnGroup> groups;
    std::vector<quint32> band;
};

FrameBuffers &frameBuffers()
{
    thread_local FrameBuffers b;
    return b;
}

} // namespace

void drawFaceColumns(const Frame &f, Dir dir, const FaceView &oldFace, double oldShade, const FaceView &newFace,
                     double newShade)
{
    Side from(f.from), to(f.to);
    FrameBuffers &buf = frameBuffers();
    std::vector<FaceColumn> &primary = buf.primary;
    std::vector<std::pair<int, FaceColumn>> &extra = buf.extra;
    primary.assign(f.w, FaceColumn());
    extra.clear();
    faceColumns(f, dir, 0, from, oldFace, oldShade, primary, extra);
    faceColumns(f, dir, 1, to, newFace, newShade, primary, extra);
    GroupLayout &layout = buf.layout;
    layout.offset.resize(f.w);
    layout.v.assign(f.w, 0);
    layout.dv.assign(f.w, 0);
    layout.w0.resize(f.w);
    layout.w1.resize(f.w);
    for (int x = 0; x < f.w; ++x) {
        const FaceColumn &c = primary[x];
        layout.offset[x] = c.u0;
        layout.w0[x] = c.w0 * 0x10001u;
        layout.w1[x] = c.w1 * 0x10001u;
        if (c.whole0 <= c.whole1) {
            layout.v[x] = qint32(c.v);
            layout.dv[x] = qint32(c.dv);
        }
    }
    GroupRows drawGroup = nullptr;
    const int width = groupWidth(&drawGroup);
    // The groups find pixels by a 16-bit multiply of rows and row lengths.
    auto fits = [&](const Side &s) {
        return s.picture.isNull() || (f.h < 32768 && s.picture.height() < 32768 && s.pixels.bytesPerLine() / 4 < 32768);
    };
    const bool small = fits(from) && fits(to);
    std::vector<ColumnGroup> &groups = buf.groups;
    groups.assign(small ? f.w / width : 0, ColumnGroup());
    for (size_t g = 0; g < groups.size(); ++g) {
        const FaceColumn *c = &primary[g * width];
        bool same = c[0].face >= 0;
        for (int i = 1; i < width && same; ++i)
            same = c[i].face == c[0].face;
        if (!same)
            continue;
        groups[g] = {c[0].whole0, c[0].whole1};
        for (int i = 1; i < width; ++i) {
            groups[g].y0 = std::max(groups[g].y0, c[i].whole0);
            groups[g].y1 = std::min(groups[g].y1, c[i].whole1);
        }
    }
    // Behind the cube: black where pictures are shown, nothing where the old
    // picture is transparent.
    const quint32 behind = f.hasOld() ? 0xff000000u : 0u;
    const bool opaque = f.hasOld() && f.newOpaque() && (f.from.isNull() || !f.from.hasAlphaChannel());
    const quint32 solid = opaque ? 0xff000000u : 0u;
    const int bandRows = std::min(kBandRows, f.h);
    buf.band.resize(size_t(f.w) * bandRows);
    QImage band(reinterpret_cast<uchar *>(buf.band.data()), f.w, bandRows, f.w * 4,
                opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    const qsizetype stride = band.bytesPerLine();
    uchar *const bandBits = band.bits();
    int yb = 0; // the band's top row
    // The pixels of column x in rows y0..y1 one by one.
    auto pixels = [&](int x, int y0, int y1) {
        const FaceColumn &c = primary[x];
        const qsizetype step = stride / 4;
        quint32 *out = reinterpret_cast<quint32 *>(bandBits + (y0 - yb) * stride) + x;
        const int faceFrom = std::max(y0, c.top), faceTo = std::min(y1, c.bottom);
        int y = y0;
        for (; y <= y1 && y < faceFrom; ++y, out += step)
            *out = behind;
        for (; y <= faceTo; ++y, out += step)
            *out = c.inside(y) ? c.sample(y) : overPixel(scalePixel(c.sample(y), c.cover(y)), behind) | solid;
        for (; y <= y1; ++y, out += step)
            *out = behind;
    };
    for (yb = 0; yb < f.h; yb += bandRows) {
        const int last = std::min(f.h, yb + bandRows) - 1;
        int x = 0;
        for (size_t g = 0; g < groups.size(); ++g, x += width) {
            const int a = std::max(yb, groups[g].y0), b = std::min(last, groups[g].y1);
            for (int i = x; i < x + width; ++i) {
                if (a > b) {
                    pixels(i, yb, last);
                } else {
                    pixels(i, yb, a - 1);
                    pixels(i, b + 1, last);
                }
            }
            if (a <= b)
                drawGroup(&primary[x], layout, x, a, b, bandBits + (a - yb) * stride + x * 4, stride);
        }
        for (; x < f.w; ++x)
            pixels(x, yb, last);
        for (const auto &[ex, c] : extra) {
            for (int y = std::max(yb, c.top); y <= last && y <= c.bottom; ++y) {
                auto *out = reinterpret_cast<quint32 *>(bandBits + (y - yb) * stride) + ex;
                *out = overPixel(scalePixel(c.sample(y), c.cover(y)), *out) | solid;
            }
        }
        f.p.drawImage(QPoint(0, yb), band, QRect(0, 0, f.w, last - yb + 1));
    }
}

} // namespace fxdraw
