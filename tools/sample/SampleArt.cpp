// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleArt.h"

#include "Noise.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double Pi = std::numbers::pi;

// Linear blend of all four channels including alpha; t is clamped, so out-of-range factors such as
// the honeycomb's v * 1.4 - 0.2 stop at either colour.
QColor mix(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QRgb mixRgb(QRgb a, QRgb b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5f); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

// Multiplies each channel by f and rounds, clamping at 255 so factors above one brighten without
// wrapping.
QRgb scaleRgb(QRgb c, float f)
{
    auto ch = [f](int x) { return std::clamp(int(x * f + 0.5f), 0, 255); };
    return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// A soft darkening toward the edges, as a lens gives it.
void vignette(QImage &img, int strength)
{
    // The gradient radius is the half-diagonal, so it reaches exactly to the corners; the inner 55
    // percent stays clear and opacity rises to strength at the corners.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(img.width() / 2.0, img.height() / 2.0);
    QRadialGradient g(c, std::hypot(c.x(), c.y()));
    g.setColorAt(0.55, QColor(0, 0, 0, 0));
    g.setColorAt(1.0, QColor(0, 0, 0, strength));
    p.fillRect(img.rect(), g);
}

// Fine noise so smooth gradients do not band when saved as JPEG.
void grain(QImage &img, int amount, uint32_t seed)
{
    // Fixed seed makes the grain identical on each run. The same offset goes to all three
    // channels, so it shifts brightness without tinting; amount 2 gives offsets from -2 to 2.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amount, amount);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = d(rng);
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
}

void drawSky(QPainter &p, const LandscapeStyle &s, QSize size, double groundY, std::mt19937 &rng)
{
    const int w = size.width(), h = size.height();
    // The gradient ends at groundY and the fill runs two pixels past it, so no unpainted seam
    // shows under the first mountain layer.
    QLinearGradient sky(0, 0, 0, groundY);
    sky.setColorAt(0, s.skyTop);
    sky.setColorAt(0.65, mix(s.skyTop, s.skyHorizon, 0.55));
    sky.setColorAt(1, s.skyHorizon);
    p.fillRect(QRectF(0, 0, w, groundY + 2), sky);

    std::uniform_real_distribution<double> u(0, 1);
    if (s.stars) {
        // Star count scales with area, e.g. 1920 by 1080 gives 2304. Raising u to 1.4 crowds stars
        // toward the top, and alpha fades as y nears the ground line.
        for (int i = 0; i < w * h / 900; ++i) {
            const double x = u(rng) * w, y = std::pow(u(rng), 1.4) * groundY * 0.9;
            const double b = u(rng);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 240, int(60 + 195 * b * (1 - y / groundY))));
            const double r = 0.5 + 1.3 * b * b;
            p.drawEllipse(QPointF(x, y), r, r);
        }
    }
    if (s.aurora) {
        // Its own seed offset keeps the aurora pattern apart from the mountain noise made from
        // s.seed.
        ValueNoise n(s.seed * 7 + 3);
        for (int band = 0; band < 3; ++band) {
            const double base = groundY * (0.25 + 0.12 * band);
            const QColor col = band == 1 ? QColor(120, 255, 190) : QColor(80, 230, 140);
            // Each band is painted as 2-pixel columns whose base wavers by a sine plus noise and
            // whose height and opacity come from further noise, fading upward into transparent
            // violet.
            for (int x = 0; x < w; x += 2) {
                const double fx = double(x) / w;
                const double y = base + std::sin(fx * 7 + band * 2) * groundY * 0.06
                    + (n.fbm(fx * 6, band * 3.0f, 3) - 0.5) * groundY * 0.15;
                const double ht = groundY * (0.12 + 0.2 * n.fbm(fx * 14 + 3, band * 5.0f + 1, 3));
                const int alpha = int(40 + 70 * n.fbm(fx * 20, band * 9.0f, 2));
                QLinearGradient g(0, y, 0, y - ht);
                g.setColorAt(0, withAlpha(col, alpha));
                g.setColorAt(0.3, withAlpha(col, alpha / 2));
                g.setColorAt(1, withAlpha(QColor(150, 90, 220), 0));
                p.fillRect(QRectF(x, y - ht, 2, ht + 4), g);
            }
        }
    }
    if (s.sunRadius > 0) {
        // Sun position is a fraction of the image size and its radius a fraction of the height;
        // the glow spans seven radii, and a moon gets a fainter glow.
        const QPointF c(s.sun.x() * w, s.sun.y() * h);
        const double r = s.sunRadius * h;
        QRadialGradient glow(c, r * 7);
        glow.setColorAt(0, withAlpha(s.sunColour, s.moon ? 70 : 150));
        glow.setColorAt(0.35, withAlpha(s.sunColour, s.moon ? 20 : 50));
        glow.setColorAt(1, withAlpha(s.sunColour, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, r * 7, r * 7);
        QRadialGradient disc(c, r);
        disc.setColorAt(0, s.moon ? QColor(250, 250, 235) : QColor(255, 255, 240));
        disc.setColorAt(0.8, s.sunColour.lighter(s.moon ? 100 : 115));
        disc.setColorAt(1, withAlpha(s.sunColour, 220));
        p.setBrush(disc);
        p.drawEllipse(c, r, r);
        if (s.moon) {
            // A few soft grey seas on the moon's face.
            std::uniform_real_distribution<double> off(-0.55, 0.55);
            // These draws take from the shared generator, so turning the moon on or off changes
            // where later clouds and trees land.
            for (int i = 0; i < 6; ++i) {
                const QPointF m(c.x() + off(rng) * r, c.y() + off(rng) * r);
                const double mr = r * (0.12 + 0.2 * u(rng));
                QRadialGradient sea(m, mr);
                sea.setColorAt(0, QColor(150, 150, 160, 90));
                sea.setColorAt(1, QColor(150, 150, 160, 0));
                p.setBrush(sea);
                p.drawEllipse(m, mr, mr);
            }
        }
    }
    p.setPen(Qt::NoPen);
    // Each cloud is nine soft ellipses around a random centre in the upper part of the sky, tinted
    // a third of the way toward the horizon colour.
    for (int i = 0; i < s.clouds; ++i) {
        const QPointF c(u(rng) * w, (0.1 + 0.45 * u(rng)) * groundY);
        const double cw = w * (0.08 + 0.12 * u(rng));
        const QColor tint = mix(QColor(255, 255, 255), s.skyHorizon, 0.35);
        for (int k = 0; k < 9; ++k) {
            const QPointF e(c.x() + (u(rng) - 0.5) * cw * 1.6, c.y() + (u(rng) - 0.5) * cw * 0.18);
            const double rx = cw * (0.25 + 0.35 * u(rng)), ry = rx * (0.28 + 0.12 * u(rng));
            // A unit radial gradient drawn under a scale of rx by ry becomes a soft-edged ellipse;
            // save and restore keep that transform from leaking into the next puff.
            QRadialGradient g(0, 0, 1);
            g.setColorAt(0, withAlpha(tint, 110));
            g.setColorAt(1, withAlpha(tint, 0));
            p.save();
            p.translate(e);
            p.scale(rx, ry);
            p.setBrush(g);
            p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
            p.restore();
        }
    }
}

void drawMountains(QPainter &p, const LandscapeStyle &s, QSize size, double groundY, std::mt19937 &rng)
{
    const int w = size.width(), h = size.height();
    const bool water = s.water > 0;
    ValueNoise n(s.seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < s.layers; ++k) {
        // t runs from 0 for the farthest layer to 1 for the nearest; a single layer counts as
        // nearest.
        const double t = s.layers == 1 ? 1.0 : double(k) / (s.layers - 1);
        // Over water all layers share the water line so the reflection matches; on land nearer
        // layers sit lower, by up to three quarters of the space below groundY.
        const double base = water ? groundY : groundY + t * (h - groundY) * 0.75;
        // Far layers get taller, smoother ranges and near ones lower, busier hills: amplitude
        // falls from 30 to 13 percent of the height as frequency rises from 2.4 to 5.9.
        const double amp = h * (0.30 - 0.17 * t) * s.roughness;
        const double lift = h * (0.10 - 0.08 * t);
        const float freq = float(2.4 + 3.5 * t);
        QPainterPath path;
        path.moveTo(0, h + 1);
        double top = h;
        QList<QPointF> ridge;
        // Sampled every 4 pixels up to w + 4 so the ridge covers the right edge; top records the
        // highest point, where the colour gradient begins.
        for (int x = 0; x <= w + 4; x += 4) {
            const float fx = float(x) / float(w) * freq;
            const float a = n.fbm(fx, float(k) * 11.3f, 6);
            // Folding noise about its midpoint gives sharp crests; averaging it with plain fbm and
            // raising the result to 1.8 flattens the valleys and keeps the peaks pointed.
            const float b = 1.0f - std::fabs(2.0f * n.fbm(fx * 1.3f + 40, float(k) * 7.1f + 2, 5) - 1.0f);
            const double y = base - lift - amp * 1.5 * std::pow(0.5 * a + 0.5 * b, 1.8);
            ridge.append(QPointF(x, y));
            path.lineTo(x, y);
            top = std::min(top, y);
        }
        path.lineTo(w + 4, h + 1);
        path.closeSubpath();

        QColor rock = mix(s.farColour, s.nearColour, t);
        // Far layers are pulled up to 35 percent toward the horizon colour so distant ranges fade
        // into the sky.
        rock = mix(rock, s.skyHorizon, (1 - t) * 0.35);
        QLinearGradient g(0, top, 0, base);
        // Snow only on layers with t below 0.75; the white gives way to rock a quarter of the way
        // down from the highest point.
        if (s.snowCaps && t < 0.75) {
            g.setColorAt(0, s.snowColour);
            g.setColorAt(0.14, mix(s.snowColour, rock, 0.35));
            g.setColorAt(0.26, rock);
        } else {
            g.setColorAt(0, rock.lighter(112));
            g.setColorAt(0.4, rock);
        }
        g.setColorAt(1, rock.darker(125));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(path);

        // Trees go on only the two nearest layers, the nearest one darker. The index steps 2 to 5
        // ridge samples at random, and each triangle's base sits 3 pixels below the ridge so it
        // overlaps the rock.
        if (s.trees && k >= s.layers - 2) {
            const QColor tree = rock.darker(k == s.layers - 1 ? 170 : 135);
            p.setBrush(tree);
            for (int i = 0; i < ridge.size(); i += 2 + int(u(rng) * 4)) {
                const QPointF r = ridge[i];
                const double th = h * (0.02 + 0.035 * u(rng)) * (0.6 + t);
                const double tw = th * 0.32;
                QPolygonF tri;
                tri << QPointF(r.x(), r.y() - th) << QPointF(r.x() - tw, r.y() + 3) << QPointF(r.x() + tw, r.y() + 3);
                p.drawPolygon(tri);
            }
        }
    }
}

// Mirror the scene above the water line with ripples, fading into the water's tint.
void drawReflection(QImage &img, const LandscapeStyle &s, double groundY)
{
    const int w = img.width(), h = img.height();
    const int top = int(groundY);
    ValueNoise n(s.seed * 13 + 5);
    const QRgb tint = s.waterTint.rgb();
    const double sunX = s.sun.x() * w;
    // Rows are written only from top downward and read only from rows above top, so every source
    // row is still the untouched scene.
    for (int y = top; y < h; ++y) {
        const double d = y - top;
        const double depth = d / std::max(1, h - top);
        // Source row mirrors about the water line with 10 percent compression, plus a sine ripple
        // that grows with depth; e.g. at d = 10 the mirror row is about 10 rows above top.
        const int srcY = std::clamp(int(top - 1 - d * 0.9 + std::sin(d * 0.45) * (0.6 + depth * 2.5)), 0, top - 1);
        const auto *src = reinterpret_cast<const QRgb *>(img.constScanLine(srcY));
        auto *dst = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Horizontal wobble grows from plus or minus 1 pixel at the shore to about 10 at the
            // bottom.
            const double wobble = (n.at(float(x) * 0.02f, float(d) * 0.35f) - 0.5) * (2 + depth * 18);
            const int sx = std::clamp(int(x + wobble), 0, w - 1);
            // Deeper rows take more water tint (28 to 73 percent) and get darker (scale 0.92 down
            // to 0.67).
            QRgb c = mixRgb(src[sx], tint, float(0.28 + 0.45 * depth));
            c = scaleRgb(c, float(0.92 - 0.25 * depth));
            if (s.sunRadius > 0) {
                // The sun's glitter path on the water.
                const double spread = w * (0.02 + 0.07 * depth);
                // Gaussian falloff around the sun's column, widening from 2 to 9 percent of the
                // width with depth; only noise above 0.62 sparkles, and a moon glints at 60
                // percent.
                const double near = std::exp(-std::pow((x - sunX) / spread, 2));
                const float sparkle = n.at(float(x) * 0.15f, float(d) * 0.9f);
                if (sparkle > 0.62f)
                    c = mixRgb(c, s.sunColour.rgb(), float(near * (sparkle - 0.62) * 2.2 * (s.moon ? 0.6 : 1.0)));
            }
            dst[x] = c;
        }
    }
}

int escapeBandIndex(double nu, const FractalStyle &s)
{
    // Only the fractional part of nu * bandsPerEscape is used, mapped to palette entries 1 to 255;
    // entry 0 is left for points that never escape. E.g. 0.33 gives int(84.15) + 1 = 85.
    const double t = nu * s.bandsPerEscape;
    return 1 + std::clamp(int((t - std::floor(t)) * 255.0), 0, 254);
}

} // namespace

QColor cyclicColour(const QList<QColor> &stops, double t)
{
    // Wrapping t into [0, 1) makes the palette cyclic: the last stop blends back into the first.
    t -= std::floor(t);
    const int n = int(stops.size());
    const double pos = t * n;
    // E.g. four stops and t = 0.6: pos 2.4, so stops 2 and 3 are mixed at smoothstep(0.4) = 0.352.
    const int i = std::min(int(pos), n - 1);
    const double f = pos - i;
    // Smoothstep between stops avoids visible kinks in the colour bands.
    return mix(stops[i], stops[(i + 1) % n], f * f * (3 - 2 * f));
}

QImage paintLandscape(const LandscapeStyle &s, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // One generator is shared by sky and mountains in that order, so changing what the sky draws
    // moves the trees.
    std::mt19937 rng(s.seed);
    const double groundY = s.water > 0 ? size.height() * (1 - s.water) : size.height() * s.horizon;
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Without water the sky is painted down to 80 percent of the height, and the mountain
        // layers cover the part below the horizon.
        drawSky(p, s, size, s.water > 0 ? groundY : size.height() * 0.8, rng);
        drawMountains(p, s, size, groundY, rng);
    }
    if (s.water > 0)
        drawReflection(img, s, groundY);
    vignette(img, 80);
    grain(img, 2, s.seed);
    return img;
}

QImage paintFractal(const FractalStyle &s, QSize size)
{
    QImage img(size, QImage::Format_Indexed8);
    // Entry 0 holds the inside colour; entries 1 to 255 walk once round the cyclic palette.
    QList<QRgb> table(256);
    table[0] = s.inside.rgb();
    for (int i = 1; i < 256; ++i)
        table[i] = cyclicColour(s.stops, (i - 1) / 255.0).rgb();
    img.setColorTable(table);

    // Pixels are square in the complex plane: width fixes the scale, and the vertical span follows
    // from the image height.
    const double scale = s.width / size.width();
    const double left = s.centre.x() - s.width / 2;
    const double top = s.centre.y() - scale * size.height() / 2;
    // A large escape radius keeps the smooth-iteration estimate below accurate.
    constexpr double Bailout = 256.0 * 256.0;
    for (int py = 0; py < size.height(); ++py) {
        uchar *line = img.scanLine(py);
        const double ci0 = top + py * scale;
        for (int px = 0; px < size.width(); ++px) {
            const double cr0 = left + px * scale;
            // A Julia set starts z at the pixel with c fixed; the Mandelbrot set starts z at zero
            // with c at the pixel.
            double zr = s.julia ? cr0 : 0, zi = s.julia ? ci0 : 0;
            const double cr = s.julia ? s.c.real() : cr0, ci = s.julia ? s.c.imag() : ci0;
            if (!s.julia) {
                // Skip the main cardioid and the period-2 bulb: they never escape.
                const double q = (cr - 0.25) * (cr - 0.25) + ci * ci;
                if (q * (q + (cr - 0.25)) <= 0.25 * ci * ci || (cr + 1) * (cr + 1) + ci * ci <= 0.0625) {
                    line[px] = 0;
                    continue;
                }
            }
            int it = 0;
            double r2 = zr * zr + zi * zi;
            while (r2 <= Bailout && it < s.maxIterations) {
                const double nzr = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = nzr;
                r2 = zr * zr + zi * zi;
                ++it;
            }
            if (it >= s.maxIterations) {
                line[px] = 0;
                continue;
            }
            // log(r2) / 2 is log|z|, so nu is the smooth escape count that removes the stepping
            // between whole iteration counts.
            const double nu = it + 1 - std::log2(std::log(r2) / 2 / std::log(2.0));
            line[px] = uchar(escapeBandIndex(nu, s));
        }
    }
    return img;
}

QImage paintPlasma(QSize size, const QList<QColor> &stops, uint32_t seed)
{
    QImage img(size, QImage::Format_RGB32);
    ValueNoise n(seed);
    const double w = size.width(), h = size.height();
    // A 1024-entry lookup built once avoids calling cyclicColour per pixel.
    QList<QRgb> lut(1024);
    for (int i = 0; i < lut.size(); ++i)
        lut[i] = cyclicColour(stops, i / double(lut.size())).rgb();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const double fy = y / h;
        for (int x = 0; x < size.width(); ++x) {
            const double fx = x / w;
            // Noise warps all four sine waves, bending their straight and circular bands.
            const double warp = n.fbm(float(fx * 3), float(fy * 3), 4) * 4;
            double v = std::sin(fx * 9 + warp) + std::sin((fy * 7 + warp * 0.5)) + std::sin((fx + fy) * 6 + warp * 0.7)
                + std::sin(std::hypot(fx - 0.6, fy - 0.4) * 16 - warp);
            // The four sines sum to between -4 and 4, so (v + 4) / 8 lies in [0, 1]; scaling by
            // 1.5 walks the palette one and a half times, and the fractional part picks the entry.
            v = (v + 4) / 8 * 1.5;
            line[x] = lut[int((v - std::floor(v)) * lut.size()) % lut.size()];
        }
    }
    vignette(img, 50);
    return img;
}

QImage paintStarTiles(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(18, 40, 70));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Nine cells across; columns -1 to 10 and an extra row at each end let partial tiles fill the
    // borders.
    const double cell = size.width() / 9.0;
    const QColor a(28, 110, 140), b(200, 150, 60), c(170, 50, 60);
    auto star = [](QPointF centre, double outer, double inner, int points, double turn) {
        QPolygonF poly;
        for (int i = 0; i < points * 2; ++i) {
            // Vertices alternate outer and inner radius, 2 * points in all, pi / points apart.
            const double ang = turn + i * Pi / points;
            const double r = (i % 2) ? inner : outer;
            poly << centre + QPointF(std::cos(ang) * r, std::sin(ang) * r);
        }
        return poly;
    };
    for (int gy = -1; gy <= int(size.height() / cell) + 1; ++gy) {
        for (int gx = -1; gx <= 10; ++gx) {
            const QPointF c0((gx + 0.5) * cell, (gy + 0.5) * cell);
            // Crosses in the gaps between the stars.
            const QPointF cc = c0 + QPointF(cell / 2, cell / 2);
            QRadialGradient cg(cc, cell * 0.45);
            cg.setColorAt(0, a.lighter(150));
            cg.setColorAt(1, a);
            p.setPen(QPen(QColor(230, 200, 120), cell * 0.025));
            p.setBrush(cg);
            p.drawPolygon(star(cc, cell * 0.42, cell * 0.2, 4, Pi / 4));

            QRadialGradient g(c0, cell * 0.5);
            // Stars alternate two colours in a checkerboard by the parity of gx + gy.
            const QColor main = ((gx + gy) % 2 == 0) ? b : c;
            g.setColorAt(0, main.lighter(160));
            g.setColorAt(0.7, main);
            g.setColorAt(1, main.darker(130));
            p.setBrush(g);
            p.drawPolygon(star(c0, cell * 0.48, cell * 0.3, 8, 0));
            p.setBrush(QColor(245, 235, 200));
            p.drawPolygon(star(c0, cell * 0.16, cell * 0.08, 8, Pi / 8));
        }
    }
    p.end();
    vignette(img, 60);
    return img;
}

QImage paintHoneycomb(QSize size, uint32_t seed)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(40, 22, 5));
    ValueNoise n(seed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = size.width() / 22.0;
    // Pointy-top hexagons: centres sqrt(3) * r apart in a row and 1.5 * r between rows, odd rows
    // shifted half a step. Drawing at 0.9 r leaves the dark fill showing as wax walls.
    const double dx = std::sqrt(3.0) * r, dy = 1.5 * r;
    for (int row = -1; row * dy < size.height() + r; ++row) {
        for (int col = -1; col * dx < size.width() + r; ++col) {
            const QPointF c(col * dx + (row % 2 ? dx / 2 : 0), row * dy);
            QPolygonF hex;
            for (int i = 0; i < 6; ++i) {
                const double ang = Pi / 6 + i * Pi / 3;
                hex << c + QPointF(std::cos(ang) * r * 0.9, std::sin(ang) * r * 0.9);
            }
            const double v = n.fbm(float(c.x() / size.width() * 4), float(c.y() / size.height() * 4), 3);
            const QColor honey = mix(QColor(190, 105, 10), QColor(255, 205, 70), v * 1.4 - 0.2);
            // The highlight sits up and left of centre, so each cell looks lit from the same side.
            QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.3), r * 1.1);
            g.setColorAt(0, honey.lighter(140));
            g.setColorAt(0.6, honey);
            g.setColorAt(1, honey.darker(160));
            p.setPen(QPen(QColor(90, 50, 10), r * 0.08));
            p.setBrush(g);
            p.drawPolygon(hex);
        }
    }
    p.end();
    vignette(img, 90);
    return img;
}

QImage paintStarfield(QSize size, uint32_t seed)
{
    QImage img(size, QImage::Format_RGB32);
    ValueNoise n1(seed), n2(seed + 1);
    const double w = size.width(), h = size.height();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const float fx = float(x / w * 3), fy = float(y / h * 2);
            // Raising each noise field to a power leaves dark sky with scattered bright nebula
            // patches; the two fields are tinted red-violet and blue.
            const float a = std::pow(n1.fbm(fx, fy, 6), 2.2f) * 1.6f;
            const float b = std::pow(n2.fbm(fx * 1.3f + 4, fy * 1.3f, 6), 2.5f) * 1.6f;
            line[x] = qRgb(std::clamp(int(8 + 150 * a + 40 * b), 0, 255), std::clamp(int(6 + 30 * a + 60 * b), 0, 255),
                           std::clamp(int(20 + 120 * a + 170 * b), 0, 255));
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    p.setPen(Qt::NoPen);
    // One faint star per 500 pixels; b = u cubed makes most of them dim and small.
    for (int i = 0; i < int(w * h / 500); ++i) {
        const double b = std::pow(u(rng), 3);
        p.setBrush(QColor(255, 250, 240, int(80 + 175 * b)));
        p.drawEllipse(QPointF(u(rng) * w, u(rng) * h), 0.5 + b * 1.2, 0.5 + b * 1.2);
    }
    // Fourteen bright stars, each a glow three radii wide plus horizontal and vertical spikes
    // twelve radii long, cycling through blue, warm and white tints.
    for (int i = 0; i < 14; ++i) {
        const QPointF c(u(rng) * w, u(rng) * h);
        const double r = h * (0.01 + 0.025 * u(rng));
        const QColor tint
            = i % 3 == 0 ? QColor(170, 200, 255) : (i % 3 == 1 ? QColor(255, 230, 190) : QColor(255, 255, 255));
        QRadialGradient g(c, r * 3);
        g.setColorAt(0, withAlpha(tint, 255));
        g.setColorAt(0.15, withAlpha(tint, 160));
        g.setColorAt(1, withAlpha(tint, 0));
        p.setBrush(g);
        p.drawEllipse(c, r * 3, r * 3);
        for (int k = 0; k < 2; ++k) {
            QLinearGradient sg = k ? QLinearGradient(c.x(), c.y() - r * 6, c.x(), c.y() + r * 6)
                                   : QLinearGradient(c.x() - r * 6, c.y(), c.x() + r * 6, c.y());
            sg.setColorAt(0, withAlpha(tint, 0));
            sg.setColorAt(0.5, withAlpha(tint, 200));
            sg.setColorAt(1, withAlpha(tint, 0));
            p.fillRect(k ? QRectF(c.x() - 0.8, c.y() - r * 6, 1.6, r * 12)
                         : QRectF(c.x() - r * 6, c.y() - 0.8, r * 12, 1.6),
                       sg);
        }
    }
    return img;
}

QImage paintRipples(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    const QList<QColor> stops = {QColor(5, 30, 70),     QColor(10, 90, 140),  QColor(60, 180, 200),
                                 QColor(220, 250, 255), QColor(60, 180, 200), QColor(10, 90, 140)};
    const QPointF src[] = {{0.3, 0.35}, {0.72, 0.4}, {0.5, 0.8}};
    const double w = size.width(), h = size.height();
    QList<QRgb> lut(1024);
    for (int i = 0; i < lut.size(); ++i)
        lut[i] = cyclicColour(stops, i / double(lut.size())).rgb();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            double v = 0;
            for (const QPointF &s : src) {
                // Both offsets are divided by the width, so rings stay circular whatever the
                // aspect ratio.
                const double d = std::hypot(x / w - s.x(), (y - s.y() * h) / w);
                // Each source adds a wave damped with distance, in [-1, 1], so three sources give
                // [-3, 3], mapped to [0, 1] below.
                v += std::cos(d * 90) / (1 + d * 6);
            }
            v = (v + 3) / 6;
            // Clamping below 1 keeps the index under 1024.
            const double t = std::clamp(v, 0.0, 0.999);
            line[x] = lut[int(t * lut.size())];
        }
    }
    vignette(img, 90);
    return img;
}

QImage paintSpirograph(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient bg(size.width() / 2.0, size.height() / 2.0, size.width() * 0.7);
    bg.setColorAt(0, QColor(25, 25, 60));
    bg.setColorAt(1, QColor(5, 5, 18));
    p.fillRect(img.rect(), bg);
    // Wheel radius p/q of the ring's: the curve closes after p turns.
    struct Curve
    {
        int p, q;
        double d, size;
        QColor colour;
    };
    const Curve curves[] = {{3, 8, 0.55, 0.46, QColor(255, 120, 200)},
                            {5, 13, 0.32, 0.34, QColor(120, 220, 255)},
                            {2, 7, 0.26, 0.22, QColor(255, 220, 110)},
                            {1, 6, 0.12, 0.1, QColor(140, 255, 160)}};
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    for (const Curve &k : curves) {
        // Hypotrochoid with ring radius 1 and wheel radius p/q. The scale maps the farthest reach,
        // R - r + d, to k.size of the image height; e.g. the first curve spans 0.625 + 0.55 =
        // 1.175 units, drawn as 0.46 of the height.
        const double R = 1.0, r = double(k.p) / k.q;
        const double scale = size.height() * k.size / (R - r + k.d);
        QPainterPath path;
        // 4000 line segments per turn of the wheel keep the curve smooth.
        const int steps = 4000 * k.p;
        const double turns = 2 * Pi * k.p;
        for (int i = 0; i <= steps; ++i) {
            const double t = turns * i / steps;
            const double x = (R - r) * std::cos(t) + k.d * std::cos((R - r) / r * t);
            const double y = (R - r) * std::sin(t) - k.d * std::sin((R - r) / r * t);
            const QPointF pt = c + QPointF(x, y) * scale;
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        p.setBrush(Qt::NoBrush);
        // Each path is stroked twice, first wide and faint as a glow, then narrow and bright on
        // top.
        p.setPen(QPen(withAlpha(k.colour, 45), 7));
        p.drawPath(path);
        p.setPen(QPen(withAlpha(k.colour, 220), 2));
        p.drawPath(path);
    }
    return img;
}

QImage paintRoses(QSize size, uint32_t seed)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0, QColor(40, 80, 40));
    bg.setColorAt(1, QColor(12, 35, 15));
    p.fillRect(img.rect(), bg);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const QColor hues[] = {QColor(200, 30, 60), QColor(240, 120, 160), QColor(250, 200, 80), QColor(245, 245, 240),
                           QColor(170, 60, 170)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        // Leaves first, so the blossoms lie on top.
        const QPointF c(u(rng) * size.width(), u(rng) * size.height());
        p.save();
        p.translate(c);
        p.rotate(u(rng) * 360);
        QLinearGradient lg(0, -20, 0, 20);
        lg.setColorAt(0, QColor(70, 140, 60));
        lg.setColorAt(1, QColor(30, 80, 30));
        p.setBrush(lg);
        const double len = size.height() * (0.05 + 0.05 * u(rng));
        // The ellipse is centred one length along the rotated axis, so each leaf grows outward
        // from its random point.
        p.drawEllipse(QPointF(len, 0), len, len * 0.38);
        p.restore();
    }
    for (int i = 0; i < 11; ++i) {
        const QPointF c(u(rng) * size.width(), u(rng) * size.height());
        const double r = size.height() * (0.07 + 0.07 * u(rng));
        const QColor hue = hues[i % 5];
        const double turn = u(rng) * 360;
        // Five petal rings from outside in: each ring has one more petal, is 17 percent smaller
        // and darker, and is turned 23 degrees further, so petals overlap.
        for (int layer = 0; layer < 5; ++layer) {
            const int petals = 5 + layer;
            const double lr = r * (1 - layer * 0.17);
            const QColor col = hue.darker(100 + layer * 12);
            for (int k = 0; k < petals; ++k) {
                p.save();
                p.translate(c);
                p.rotate(turn + layer * 23 + k * 360.0 / petals);
                QRadialGradient g(QPointF(lr * 0.5, 0), lr * 0.6);
                g.setColorAt(0, col.lighter(125));
                g.setColorAt(0.8, col);
                g.setColorAt(1, col.darker(150));
                p.setBrush(g);
                p.drawEllipse(QPointF(lr * 0.5, 0), lr * 0.52, lr * 0.34);
                p.restore();
            }
        }
        QRadialGradient heart(c, r * 0.18);
        heart.setColorAt(0, QColor(255, 220, 90));
        heart.setColorAt(1, hue.darker(200));
        p.setBrush(heart);
        p.drawEllipse(c, r * 0.18, r * 0.18);
    }
    p.end();
    vignette(img, 90);
    return img;
}

QImage paintSnowflake(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient bg(size.width() / 2.0, size.height() / 2.0, size.width() * 0.7);
    bg.setColorAt(0, QColor(30, 70, 130));
    bg.setColorAt(1, QColor(5, 15, 45));
    p.fillRect(img.rect(), bg);

    // Koch curve on each side of a triangle, several generations nested.
    auto koch = [](QPointF centre, double radius, int depth) {
        QList<QPointF> pts;
        for (int i = 0; i < 3; ++i) {
            // Starting at -pi/2 puts the first vertex straight above the centre; the first point
            // is repeated at the end to close the outline.
            const double a = -Pi / 2 + i * 2 * Pi / 3;
            pts << centre + QPointF(std::cos(a), std::sin(a)) * radius;
        }
        pts << pts.front();
        for (int d = 0; d < depth; ++d) {
            QList<QPointF> next;
            for (int i = 0; i + 1 < pts.size(); ++i) {
                const QPointF a = pts[i], b = pts[i + 1], v = (b - a) / 3;
                // Each segment is split into thirds, with an extra point pushed sideways by
                // sqrt(3)/2 of a third to form an equilateral bump; one generation multiplies the
                // segment count by four.
                const QPointF peak = a + v * 1.5 + QPointF(v.y(), -v.x()) * std::sqrt(3.0) / 2;
                next << a << a + v << peak << a + v * 2;
            }
            next << pts.back();
            pts = next;
        }
        return QPolygonF(pts);
    };
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    for (int g = 0; g < 5; ++g) {
        const double r = size.height() * (0.46 - g * 0.085);
        QRadialGradient fill(c, r);
        fill.setColorAt(0, QColor(255, 255, 255, 90));
        fill.setColorAt(1, QColor(150, 210, 255, 40 + g * 20));
        p.setBrush(fill);
        p.setPen(QPen(QColor(220, 240, 255, 220), 1.5));
        p.save();
        p.translate(c);
        p.rotate(g * 12);
        p.translate(-c);
        // Depth runs 5, 4, 3, 2, 2 as the outlines shrink, about 3073 points for the largest; each
        // is rotated 12 degrees more about the centre.
        p.drawPolygon(koch(c, r, 5 - std::min(g, 3)));
        p.restore();
    }
    // A fixed seed gives the same snow dots on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor(255, 255, 255, int(60 + 150 * u(rng))));
        const double r = 0.8 + 2.2 * u(rng) * u(rng);
        p.drawEllipse(QPointF(u(rng) * size.width(), u(rng) * size.height()), r, r);
    }
    return img;
}

QImage paintBackground(Texture texture, QSize size, uint32_t seed)
{
    QImage img(size, QImage::Format_RGB32);
    // Two independent fields: n shapes the main pattern and m the detail, seeded 99 apart.
    ValueNoise n(seed), m(seed + 99);
    const float w = float(size.width()), h = float(size.height());
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const float fy = y / h;
        for (int x = 0; x < size.width(); ++x) {
            const float fx = x / w;
            // A texture without a case here stays black.
            QRgb c = 0;
            switch (texture) {
            case Texture::Marble: {
                const float t = n.fbm(fx * 3, fy * 2, 7);
                const float v = std::fabs(std::sin((fx * 2.5f + fy * 1.5f + t * 3.5f) * float(Pi)));
                // Veins appear where the warped sine passes zero; the fifth power keeps them thin.
                const float vein = std::pow(1 - v, 5.0f);
                c = mixRgb(qRgb(238, 235, 230), qRgb(205, 200, 196), m.fbm(fx * 5, fy * 5, 5));
                c = mixRgb(c, qRgb(125, 120, 135), vein * 0.55f);
                break;
            }
            case Texture::Wood: {
                const float warp = n.fbm(fx * 2, fy * 12, 5);
                // Rings are distances from a point above the image, stretched seven times more
                // vertically, so they cross it as gently curving bands; fmod keeps the fraction,
                // and noise bends each ring.
                const float ring = std::fmod(std::hypot((fx - 0.4f) * 2, (fy + 1.6f) * 14) * 1.6f + warp * 2.5f, 1.0f);
                const float streak = m.at(fx * 300, fy * 6);
                c = mixRgb(qRgb(196, 140, 84), qRgb(128, 78, 40), std::pow(ring, 3.0f) * 0.8f + streak * 0.2f);
                break;
            }
            case Texture::Paper:
            case Texture::Parchment: {
                const float blotch = n.fbm(fx * 6, fy * 4, 5);
                const float fibre = m.at(fx * 900, fy * 120);
                const bool parchment = texture == Texture::Parchment;
                c = mixRgb(parchment ? qRgb(236, 214, 168) : qRgb(246, 241, 228),
                           parchment ? qRgb(196, 160, 105) : qRgb(226, 218, 198), blotch * 0.9f + fibre * 0.15f);
                if (parchment) {
                    // Parchment edges darken with distance from the centre in the larger of the
                    // two axes, starting 60 percent out and reaching 0.7 strength at the border.
                    const float edge = std::max(std::fabs(fx - 0.5f) * 2, std::fabs(fy - 0.5f) * 2);
                    c = mixRgb(c, qRgb(120, 80, 40), std::pow(std::max(0.0f, edge - 0.6f) / 0.4f, 2.0f) * 0.7f);
                }
                break;
            }
            case Texture::Twilight:
            case Texture::Dawn: {
                const bool dawn = texture == Texture::Dawn;
                // Mostly a vertical ramp, lowered near a point at (0.7, 0.9); dawn runs its
                // colours the opposite way.
                const float t = std::clamp(fy * 0.8f + std::hypot(fx - 0.7f, fy - 0.9f) * -0.25f + 0.1f, 0.0f, 1.0f);
                c = dawn ? mixRgb(qRgb(250, 215, 170), qRgb(120, 150, 205), 1 - t)
                         : mixRgb(qRgb(18, 30, 80), qRgb(70, 130, 150), t);
                c = scaleRgb(c, 0.96f + 0.08f * n.fbm(fx * 3, fy * 3, 3));
                break;
            }
            case Texture::Linen: {
                // Phase comes from pixel coordinates, so thread spacing stays at about four pixels
                // whatever the image size; noise only jitters it.
                const float wx = 0.5f + 0.5f * std::sin(x * 1.6f + n.at(fx * 40, fy * 400) * 3);
                const float wy = 0.5f + 0.5f * std::sin(y * 1.6f + m.at(fx * 400, fy * 40) * 3);
                const float t = (wx * 0.5f + wy * 0.5f) * 0.7f + n.fbm(fx * 10, fy * 10, 3) * 0.3f;
                c = mixRgb(qRgb(222, 210, 185), qRgb(175, 160, 130), t);
                break;
            }
            case Texture::Velvet: {
                const float fold = n.fbm(fx * 3, fy * 1.5f, 5);
                const float sheen = std::pow(0.5f + 0.5f * std::sin((fx * 4 + fold * 5) * float(Pi)), 3.0f);
                c = mixRgb(qRgb(70, 5, 20), qRgb(170, 30, 55), fold * 0.6f + sheen * 0.4f);
                break;
            }
            case Texture::Clouds: {
                // Noise below 0.38 is open sky and above about 0.80 full cloud.
                const float cl = std::clamp((n.fbm(fx * 4, fy * 3, 6) - 0.38f) * 2.4f, 0.0f, 1.0f);
                c = mixRgb(mixRgb(qRgb(60, 120, 200), qRgb(150, 195, 235), fy), qRgb(250, 250, 255), cl);
                break;
            }
            case Texture::Slate: {
                const float base = n.fbm(fx * 6, fy * 6, 6);
                // About twenty horizontal layer lines, bent by the base noise.
                const float layer = 0.5f + 0.5f * std::sin((fy * 40 + base * 6) * float(Pi));
                c = mixRgb(qRgb(58, 66, 78), qRgb(110, 118, 130), base * 0.8f + layer * 0.2f);
                break;
            }
            }
            line[x] = c;
        }
    }
    // Grain is added last so the smooth ramps do not band when saved.
    grain(img, 2, seed);
    return img;
}
