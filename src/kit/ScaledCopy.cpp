// SPDX-License-Identifier: GPL-3.0-or-later
// Smoothly scaled copies of an axis-aligned rectangle of a picture, done here
// instead of by the raster engine.
//
// The raster engine samples a scaled picture through its general transformed
// fetch: four picture pixels and two weights per screen pixel, whichever way
// the picture is scaled, spread over its own worker threads. The transitions'
// scaled copies are plain scales (squash, stretch, zoom, shatter tiles), most
// along one axis only. Bilinear filtering is separable, so here each picture
// row the frame needs is scaled across once (nothing to do when the width is
// unchanged) and each screen row blends the two scaled rows around it (nothing
// to do when the height is unchanged). The samples are the raster engine's:
// pixel centres mapped to the picture, 8-bit weights, edges clamped to the
// source rectangle; the result is drawn in bands of rows from one buffer that
// is reused frame after frame.
#include "TransitionFamilies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVANE_SCALED_COPY_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ORVANE_SCALED_COPY_AVX2 1
#endif
#endif

namespace fxdraw {

namespace {

// Rows per band drawn at once: the band stays in the cache until it is copied out.
constexpr int kBandRows = 32;

// Four 8-bit channels at once: a * (256 - w) + b * w, shifted back to 8 bits.
inline quint32 mix(quint32 a, quint32 b, quint32 w)
{
    const quint32 wa = 256 - w;
    const quint32 rb = (((a & 0xff00ffu) * wa + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    const quint32 ag = (((a >> 8) & 0xff00ffu) * wa + ((b >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

#ifdef ORVANE_SCALED_COPY_AVX2
// blendRows eight pixels at a time; unpacking and packing work within each
// 128-bit half alike, so the pixels keep their order.
__attribute__((target("avx2"))) int blendRows8(const quint32 *a, const quint32 *b, quint32 w, quint32 *out, int n)
{
    const __m256i wb = _mm256_set1_epi16(short(w)), wa = _mm256_set1_epi16(short(256 - w));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + x));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + x));
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb)),
                                             8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb)),
                                             8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}
#endif

// out = a * (256 - w) + b * w for `n` pixels.
void blendRows(const quint32 *a, const quint32 *b, quint32 w, quint32 *out, int n)
{
    int x = 0;
#ifdef ORVANE_SCALED_COPY_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        x = blendRows8(a, b, w, out, n);
#endif
#ifdef ORVANE_SCALED_COPY_SSE2
    const __m128i wb = _mm_set1_epi16(short(w)), wa = _mm_set1_epi16(short(256 - w));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) { // the rest after the wide steps, or all of it
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                                          8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x)
        out[x] = mix(a[x], b[x], w);
}

// out[i] = line[at[i]] * (256 - w[i]) + line[at[i] + 1] * w[i]: one picture
// row scaled across. `pair` holds each weight pair as 16-bit halves
// ((256 - w) | w << 16); null when the row is one pixel wide, so that
// line[at[i] + 1] may not be read.
#ifdef ORVANE_SCALED_COPY_AVX2
// scaleRow eight pixels at a time, for as many whole steps as there are;
// returns how many pixels it did.
__attribute__((target("avx2"))) int scaleRow8(const quint32 *line, const int *at, const quint32 *pair, quint32 *out,
                                              int n)
{
    const __m256i low = _mm256_set1_epi32(0x00ff00ff);
    auto pairs = [&](int a, int b) {
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + a))),
                         reinterpret_cast<const double *>(line + b)));
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // [l0 r0 l1 r1 | l4 r4 l5 r5] and [l2 r2 l3 r3 | l6 r6 l7 r7], then the
        // lefts and the rights apart, in order within each half.
        const __m256 first = _mm256_castsi256_ps(
            _mm256_inserti128_si256(_mm256_castsi128_si256(pairs(at[i], at[i + 1])), pairs(at[i + 4], at[i + 5]), 1));
        const __m256 second = _mm256_castsi256_ps(_mm256_inserti128_si256(
            _mm256_castsi128_si256(pairs(at[i + 2], at[i + 3])), pairs(at[i + 6], at[i + 7]), 1));
        const __m256i left = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m256i right = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pair + i));
        const __m256i wl = _mm256_or_si256(_mm256_and_si256(w, _mm256_set1_epi32(0xffff)), _mm256_slli_epi32(w, 16));
        const __m256i wr = _mm256_or_si256(_mm256_srli_epi32(w, 16), _mm256_andnot_si256(_mm256_set1_epi32(0xffff), w));
        const __m256i rb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(left, low), wl),
                                            _mm256_mullo_epi16(_mm256_and_si256(right, low), wr));
        const __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(left, 8), wl),
                                            _mm256_mullo_epi16(_mm256_srli_epi16(right, 8), wr));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                            _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_andnot_si256(low, ag)));
    }
    return i;
}
#endif

void scaleRow(const quint32 *line, const int *at, const quint32 *weight, const quint32 *pair, quint32 *out, int n)
{
    int i = 0;
#ifdef ORVANE_SCALED_COPY_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && pair)
        i = scaleRow8(line, at, pair, out, n);
#endif
#ifdef ORVANE_SCALED_COPY_SSE2
    const __m128i low = _mm_set1_epi32(0x00ff00ff);
    for (; pair && i + 4 <= n; i += 4) {
        // [l0 r0 l1 r1] and [l2 r2 l3 r3], then the lefts and the rights apart.
        const __m128i p01 = _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + at[i]))),
                         reinterpret_cast<const double *>(line + at[i + 1])));
        const __m128i p23 = _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + at[i + 2]))),
                         reinterpret_cast<const double *>(line + at[i + 3])));
        const __m128i left
            = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(p01), _mm_castsi128_ps(p23), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i right
            = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(p01), _mm_castsi128_ps(p23), _MM_SHUFFLE(3, 1, 3, 1)));
        // The weights, repeated in both 16-bit halves of each lane.
        const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pair + i));
        const __m128i wl = _mm_or_si128(_mm_and_si128(pairs, _mm_set1_epi32(0xffff)), _mm_slli_epi32(pairs, 16));
        const __m128i wr = _mm_or_si128(_mm_srli_epi32(pairs, 16), _mm_andnot_si128(_mm_set1_epi32(0xffff), pairs));
        const __m128i rb = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(left, low), wl),
                                         _mm_mullo_epi16(_mm_and_si128(right, low), wr));
        const __m128i ag = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(left, 8), wl),
                                         _mm_mullo_epi16(_mm_srli_epi16(right, 8), wr));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_or_si128(_mm_srli_epi16(rb, 8), _mm_andnot_si128(low, ag)));
    }
#endif
    for (; i < n; ++i)
        out[i] = weight[i] ? mix(line[at[i]], line[at[i] + 1], weight[i]) : line[at[i]];
}

// Where the screen pixels [first, first + n) of a scaled copy read the picture
// along one axis: the left of the two picture pixels blended and the weight of
// the right one (0..255), the raster engine's bilinear sampling.
struct Taps
{
    std::vector<int> at;
    std::vector<quint32> weight;
    std::vector<quint32> pair; // (256 - weight) | weight << 16
    bool identity = false;     // every pixel reads one picture pixel, first + offset
    qint64 step = 0;           // picture pixels per screen pixel, 16.16

    void set(int first, int n, double dst0, double dstLen, double src0, double srcLen, int lo, int hi)
    {
        at.resize(n);
        weight.resize(n);
        pair.resize(n);
        const double scale = srcLen / dstLen;
        // 16.16 fixed point, as the raster engine steps through the picture.
        step = std::llround(scale * 65536.0);
        qint64 pos = std::llround((src0 + (first + 0.5 - dst0) * scale - 0.5) * 65536.0);
        // A whole-pixel shift of the picture, all inside the source rectangle.
        identity = step == 65536 && (pos & 0xffff) == 0 && (pos >> 16) >= lo && (pos >> 16) + n - 1 <= hi;
        for (int i = 0; i < n; ++i, pos += step) {
            int left = int(pos >> 16);
            quint32 w = quint32(pos >> 8) & 0xffu;
            if (left < lo) {
                left = lo;
                w = 0;
            } else if (left >= hi) {
                // All of the last pixel, read as the right one of a pair that
                // lies inside the picture.
                left = std::max(lo, hi - 1);
                w = hi > lo ? 256 : 0;
            }
            at[i] = left;
            weight[i] = w;
            pair[i] = (256 - w) | w << 16;
        }
    }
};

// The band and the scaled rows, kept between frames so a frame allocates nothing.
struct Buffers
{
    std::vector<quint32> band, rowA, rowB, mixed;
};

Buffers &buffers()
{
    thread_local Buffers b;
    return b;
}

} // namespace

bool drawScaledCopy(QPainter &p, const QImage &img, const QRectF &dst, const QRectF &src, const QRect &bounds)
{
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Screen pixels must be whole pixels of the device, drawn as a plain copy or
    // blend; anything else (antialiased edges, opacity, a turned or scaled
    // painter) is left to the raster engine.
    const QTransform tr = p.combinedTransform();
    if (!p.device() || p.device()->devicePixelRatio() != 1 || tr.type() > QTransform::TxTranslate
        || tr.dx() != std::round(tr.dx()) || tr.dy() != std::round(tr.dy()) || p.opacity() != 1.0
        || p.compositionMode() != QPainter::CompositionMode_SourceOver
        || !p.testRenderHint(QPainter::SmoothPixmapTransform) || p.testRenderHint(QPainter::Antialiasing))
        return false;
    // Pixels are filled whose centres lie inside the target.
    const int x0 = std::max(bounds.left(), int(std::floor(dst.left() + 0.5)));
    const int x1 = std::min(bounds.right() + 1, int(std::floor(dst.right() + 0.5)));
    const int y0 = std::max(bounds.top(), int(std::floor(dst.top() + 0.5)));
    const int y1 = std::min(bounds.bottom() + 1, int(std::floor(dst.bottom() + 0.5)));
    if (x1 <= x0 || y1 <= y0)
        return true;
    // Samples stay inside the whole pixels of the source rectangle.
    const QRect clampTo = src.toAlignedRect().intersected(img.rect());
    if (clampTo.isEmpty())
        return true;
    const int w = x1 - x0;
    const bool pairsSafe = clampTo.width() > 1;
    Taps across, down;
    across.set(x0, w, dst.left(), dst.width(), src.left(), src.width(), clampTo.left(), clampTo.right());
    down.set(y0, y1 - y0, dst.top(), dst.height(), src.top(), src.height(), clampTo.top(), clampTo.bottom());

    Buffers &buf = buffers();
    const int bandRows = std::min(kBandRows, y1 - y0);
    buf.band.resize(size_t(w) * bandRows);
    buf.rowA.resize(w);
    buf.rowB.resize(w);
    const uchar *bits = img.constBits();
    const qsizetype bpl = img.bytesPerLine();
    // The picture row r scaled across: straight from the picture when the
    // width is unchanged, else into one of two row buffers that keep the last
    // rows scaled (an enlarged picture reads each row for several screen rows).
    int cachedRow[2] = {-1, -1};
    quint32 *cache[2] = {buf.rowA.data(), buf.rowB.data()};
    int nextSlot = 0;
    auto scaledRow = [&](int r, int keep) -> const quint32 * {
        const auto *line = reinterpret_cast<const quint32 *>(bits + r * bpl);
        if (across.identity)
            return line + across.at[0];
        for (int s = 0; s < 2; ++s)
            if (cachedRow[s] == r)
                return cache[s];
        // Never overwrite the row the caller still holds.
        int slot = nextSlot;
        if (cachedRow[slot] == keep && keep >= 0)
            slot ^= 1;
        nextSlot = slot ^ 1;
        cachedRow[slot] = r;
        quint32 *out = cache[slot];
        scaleRow(line, across.at.data(), across.weight.data(), pairsSafe ? across.pair.data() : nullptr, out, w);
        return out;
    };

    // A picture shrunk (or barely enlarged) in height reads new rows for nearly
    // every screen row: blending its two rows first, over the columns read,
    // costs less than scaling both across.
    const bool blendFirst = !across.identity && down.step >= 49152;
    const int span0 = across.at.front();
    const int span1 = std::min(clampTo.right(), across.at.back() + 1);
    buf.mixed.resize(size_t(img.width()));
    QImage band(reinterpret_cast<uchar *>(buf.band.data()), w, bandRows, w * 4, img.format());
    for (int yb = y0; yb < y1; yb += bandRows) {
        const int rows = std::min(bandRows, y1 - yb);
        for (int y = yb; y < yb + rows; ++y) {
            quint32 *out = buf.band.data() + size_t(y - yb) * w;
            const int r = down.at[y - y0];
            const quint32 wy = down.weight[y - y0];
            if (wy == 0) {
                // One picture row alone: scaled straight into the band.
                if (across.identity || cachedRow[0] == r || cachedRow[1] == r)
                    std::copy_n(scaledRow(r, -1), w, out);
                else
                    scaleRow(reinterpret_cast<const quint32 *>(bits + r * bpl), across.at.data(), across.weight.data(),
                             pairsSafe ? across.pair.data() : nullptr, out, w);
                continue;
            }
            if (blendFirst) {
                // Two picture rows blended where they are read, then scaled across once.
                const auto *line = reinterpret_cast<const quint32 *>(bits + r * bpl);
                blendRows(line + span0, line + bpl / 4 + span0, wy, buf.mixed.data() + span0, span1 - span0 + 1);
                scaleRow(buf.mixed.data(), across.at.data(), across.weight.data(),
                         pairsSafe ? across.pair.data() : nullptr, out, w);
                continue;
            }
            const quint32 *a = scaledRow(r, -1);
            const quint32 *b = scaledRow(r + 1, r);
            blendRows(a, b, wy, out, w);
        }
        p.drawImage(QPoint(x0, yb), band, QRect(0, 0, w, rows));
    }
    return true;
}

} // namespace fxdraw
