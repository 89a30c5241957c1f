// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/EffectTable.h"
#include "kit/Transition.h"
#include "kit/TransitionFamilies.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QSize kSize(96, 64);

QImage flat(QColor c)
{
    QImage img(kSize, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Old is red, new is blue: shading and scaling keep the dominant channel, so
// every pixel can be told apart as old, new or nothing (transparent).
struct Share
{
    int old = 0, neu = 0, empty = 0;
    double newFraction() const { return double(neu) / (old + neu + empty); }
};

Share share(const QImage &frame)
{
    Share s;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            if (qAlpha(p) == 0)
                ++s.empty;
            else if (qRed(p) > qBlue(p))
                ++s.old;
            else
                ++s.neu;
        }
    }
    return s;
}

class EveryEffect : public ::testing::TestWithParam<int>
{ };

TEST_P(EveryEffect, RunsFromOldToNewThroughAChangingMix)
{
    const int n = GetParam();
    const QImage from = flat(Qt::red), to = flat(Qt::blue);
    EXPECT_EQ(renderTransitionFrame(n, 0.0, from, to), from.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(renderTransitionFrame(n, 1.0, from, to), to.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    const Share quarter = share(renderTransitionFrame(n, 0.25, from, to));
    const Share half = share(renderTransitionFrame(n, 0.5, from, to));
    const Share threeQuarters = share(renderTransitionFrame(n, 0.75, from, to));
    EXPECT_GT(half.old, 0);
    EXPECT_GT(half.neu, 0);
    EXPECT_EQ(half.empty, 0);
    EXPECT_LE(quarter.newFraction(), half.newFraction() + 0.02);
    EXPECT_LE(half.newFraction(), threeQuarters.newFraction() + 0.02);
    EXPECT_LT(quarter.newFraction(), threeQuarters.newFraction());
}

TEST_P(EveryEffect, TransparentOldPictureLeavesTheRestUndrawn)
{
    const int n = GetParam();
    const QImage to = flat(Qt::blue);
    EXPECT_EQ(share(renderTransitionFrame(n, 0.0, QImage(), to)).empty, kSize.width() * kSize.height());
    const Share half = share(renderTransitionFrame(n, 0.5, QImage(), to));
    EXPECT_EQ(half.old, 0);
    EXPECT_GT(half.empty, 0);
    EXPECT_GT(half.neu, 0);
    EXPECT_EQ(share(renderTransitionFrame(n, 1.0, QImage(), to)).neu, kSize.width() * kSize.height());
}

std::vector<int> drawnEffects()
{
    std::vector<int> v;
    for (int n = 1; n < kEffectCount; ++n)
        if (n != 51)
            v.push_back(n);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffect, ::testing::ValuesIn(drawnEffects()),
                         [](const auto &testCase) { return "Effect" + std::to_string(testCase.param); });

TEST(Transition, NoEffectAndNoPicture2DrawTheNewPictureAtOnce)
{
    const QImage from = flat(Qt::red), to = flat(Qt::blue);
    for (int n : {0, 51, -3, 114, 5000}) {
        EXPECT_TRUE(isInstantEffect(n)) << n;
        EXPECT_EQ(share(renderTransitionFrame(n, 0.01, from, to)).newFraction(), 1.0) << n;
    }
}

// Where the new picture shows, for a representative of each family.
struct Spot
{
    int effect;
    double progress;
    double x, y; // as fractions of the frame
    bool showsNew;
};

class Geometry : public ::testing::TestWithParam<Spot>
{ };

TEST_P(Geometry, NewPictureShowsWhereTheNameSays)
{
    const Spot s = GetParam();
    const QImage frame = renderTransitionFrame(s.effect, s.progress, flat(Qt::red), flat(Qt::blue));
    const QRgb p = frame.pixel(int(s.x * (kSize.width() - 1)), int(s.y * (kSize.height() - 1)));
    EXPECT_EQ(qBlue(p) > qRed(p), s.showsNew)
        << "effect " << s.effect << " at " << s.progress << " point " << s.x << "," << s.y;
}

INSTANTIATE_TEST_SUITE_P(
    Families, Geometry,
    ::testing::Values(Spot{1, 0.5, 0.25, 0.5, true}, Spot{1, 0.5, 0.75, 0.5, false}, // Left To Right
                      Spot{2, 0.5, 0.75, 0.5, true}, Spot{2, 0.5, 0.25, 0.5, false}, // Right To Left
                      Spot{3, 0.5, 0.5, 0.25, true}, Spot{3, 0.5, 0.5, 0.75, false}, // Top To Bottom
                      Spot{5, 0.5, 0.1, 0.5, true}, Spot{5, 0.5, 0.5, 0.5, false}, Spot{5, 0.5, 0.9, 0.5, true},
                      Spot{6, 0.5, 0.5, 0.5, true}, Spot{6, 0.5, 0.05, 0.5, false},      // Horizontal Wipe Out
                      Spot{9, 0.5, 0.5, 0.9, true}, Spot{9, 0.5, 0.5, 0.1, false},       // Slide Up
                      Spot{11, 0.5, 0.5, 0.9, true}, Spot{11, 0.5, 0.5, 0.1, false},     // Push Up1
                      Spot{13, 0.5, 0.1, 0.1, true}, Spot{13, 0.5, 0.9, 0.9, false},     // Diagonal TL - BR
                      Spot{16, 0.5, 0.9, 0.9, true}, Spot{16, 0.5, 0.1, 0.1, false},     // Diagonal BR - TL
                      Spot{24, 0.5, 0.5, 0.5, false}, Spot{24, 0.5, 0.02, 0.02, true},   // Zoom Out1
                      Spot{25, 0.5, 0.5, 0.5, true}, Spot{25, 0.5, 0.02, 0.02, false},   // Zoom In1
                      Spot{26, 0.5, 0.05, 0.05, true}, Spot{26, 0.5, 0.5, 0.5, false},   // Corners Out
                      Spot{34, 0.5, 0.5, 0.01, true}, Spot{34, 0.5, 0.5, 0.07, false},   // Horizontal Blind
                      Spot{40, 0.5, 0.05, 0.05, true}, Spot{40, 0.5, 0.15, 0.05, false}, // Checkerboard
                      Spot{41, 0.25, 0.25, 0.1, true}, Spot{41, 0.25, 0.25, 0.9, false}, // Vert. Double Wipe
                      Spot{41, 0.25, 0.75, 0.9, true}, Spot{41, 0.25, 0.75, 0.1, false}, Spot{44, 0.5, 0.5, 0.5, true},
                      Spot{44, 0.5, 0.02, 0.02, false},                                    // Double Wipe Out
                      Spot{45, 0.5, 0.02, 0.02, true}, Spot{45, 0.5, 0.5, 0.5, false},     // Double Wipe In
                      Spot{46, 0.5, 0.5, 0.1, true}, Spot{46, 0.5, 0.5, 0.9, false},       // Vert. Squash1
                      Spot{68, 0.25, 0.75, 0.25, true}, Spot{68, 0.25, 0.25, 0.25, false}, // Clockwise
                      Spot{69, 0.25, 0.25, 0.25, true}, Spot{69, 0.25, 0.75, 0.25, false}, // Counterclockwise
                      Spot{72, 0.3, 0.02, 0.02, true}, Spot{72, 0.3, 0.5, 0.9, false},     // Semicircle-In
                      Spot{73, 0.3, 0.5, 0.95, true}, Spot{73, 0.3, 0.5, 0.3, false},      // Semicircle-Out
                      Spot{82, 0.5, 0.9, 0.5, true}, Spot{82, 0.5, 0.1, 0.5, false},       // Rotate Left
                      Spot{86, 0.5, 0.5, 0.5, true}, Spot{86, 0.5, 0.05, 0.5, false},      // Horiz. Center Stretch
                      Spot{98, 0.5, 0.5, 0.1, true}, Spot{98, 0.5, 0.5, 0.95, false},      // Roll TB
                      Spot{90, 0.5, 0.5, 0.1, true}, Spot{90, 0.5, 0.5, 0.95, false}));    // Blocks TB

// Fidelity faults seen on the contact sheets, each caught on small pictures.

// Pixels that are neither the old nor the new picture's colour: blends made by
// smooth scaling or antialiased edges.
int blendedPixels(const QImage &frame, QRect area, QRgb a, QRgb b)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = frame.pixel(x, y) | 0xff000000u;
            n += p != (a | 0xff000000u) && p != (b | 0xff000000u);
        }
    return n;
}

TEST(TransitionFidelity, SlantedAndCurvedEdgesAreAntialiased)
{
    const QImage from = flat(Qt::red), to = flat(Qt::blue);
    for (int n : {13, 17, 21, 43, 56, 68, 70, 72, 73, 75}) {
        const QImage frame = renderTransitionFrame(n, 0.4, from, to);
        EXPECT_GT(blendedPixels(frame, frame.rect(), qRgb(255, 0, 0), qRgb(0, 0, 255)), 10) << n;
    }
}

TEST(TransitionFidelity, ScaledEffectsAreSmoothlyScaled)
{
    // One-pixel stripes: nearest-pixel scaling keeps pure black and white,
    // filtering mixes them into greys.
    QImage stripes(kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width(); ++x)
            stripes.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (int n : {46, 47, 48, 49, 82, 83, 84, 85, 86, 87, 88, 89}) {
        const QImage frame = renderTransitionFrame(n, 0.4, stripes, stripes);
        int grey = 0;
        for (int y = 0; y < kSize.height(); ++y)
            for (int x = 0; x < kSize.width(); ++x) {
                const int v = qGray(frame.pixel(x, y));
                grey += v > 60 && v < 195;
            }
        EXPECT_GT(grey, kSize.width() * kSize.height() / 10) << n;
    }
}

// The scaled copies the transitions draw themselves must look like the raster
// engine's smooth scaling: same pixels covered, colours within rounding.
TEST(TransitionFidelity, ScaledCopiesMatchTheRasterEngine)
{
    struct Case
    {
        QRectF dst, src;
    };
    const Case cases[] = {
        {{10.3, 0, 40.6, 64}, {0, 0, 96, 64}},      // squeezed across
        {{0, 5.5, 96, 21.2}, {0, 0, 96, 64}},       // squeezed down
        {{-7.4, 3.2, 130.1, 80.7}, {0, 0, 96, 64}}, // enlarged both ways, cut at the edges
        {{20, 12, 48.3, 30.9}, {12, 8, 24, 16}},    // a tile enlarged
        {{5.2, 7.7, 60.3, 40.1}, {8, 4, 80, 56}},   // a tile shrunk both ways
        {{0, 0, 48, 64}, {48, 0, 48, 64}},          // half stretched by a whole number
        {{3, 4, 90.5, 1}, {0, 30.25, 96, 0.4}},     // one row from between two
        {{0, 0, 96, 64}, {0, 0, 96, 64}},           // unscaled
    };
    // Steep ramps up and down: a copy half a pixel off differs by a dozen
    // levels, while rounding (the raster engine's weights are coarser when it
    // shrinks by more than half) stays within a few.
    auto ramp = [](int v, int slope) { return std::abs(v * slope % 510 - 255); };
    QImage rgb(kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width(); ++x)
            rgb.setPixel(x, y, qRgb(ramp(x, 24), ramp(y, 20), ramp(x + y, 16)));
    QImage argb = rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kSize.height(); ++y)
        for (int x = 0; x < kSize.width(); ++x)
            argb.setPixelColor(x, y, QColor(qRed(rgb.pixel(x, y)), 0, 200, ramp(x + 2 * y, 12)));
    for (const QImage *img : {&rgb, &argb}) {
        for (const Case &c : cases) {
            auto draw = [&](bool ours) {
                QImage out(kSize, QImage::Format_ARGB32_Premultiplied);
                out.fill(qRgba(20, 40, 60, 255));
                QPainter p(&out);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                if (!ours)
                    p.drawImage(c.dst, *img, c.src);
                else
                    EXPECT_TRUE(fxdraw::drawScaledCopy(p, *img, c.dst, c.src, out.rect()));
                p.end();
                return out;
            };
            const QImage mine = draw(true), qt = draw(false);
            int worst = 0;
            for (int y = 0; y < kSize.height(); ++y)
                for (int x = 0; x < kSize.width(); ++x) {
                    const QRgb a = mine.pixel(x, y), b = qt.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            EXPECT_LE(worst, 4) << c.dst.x() << "," << c.dst.y() << " " << c.dst.width() << "x" << c.dst.height()
                                << " alpha " << img->hasAlphaChannel();
        }
    }
}

TEST(TransitionFidelity, RotatesTurnInPerspective)
{
    // The new face comes in nearer the viewer at its shared edge than at its
    // far edge: measured across the frame, it is taller (or wider) there.
    struct Turn
    {
        int effect;
        bool horizontal;  // the cube turns sideways
        bool startAtHigh; // the new face comes in from the right or the bottom
    };
    const QSize big(160, 120);
    QImage from(big, QImage::Format_RGB32), to(big, QImage::Format_RGB32);
    from.fill(Qt::red);
    to.fill(Qt::blue);
    for (const Turn &turn :
         {Turn{82, true, true}, Turn{83, true, false}, Turn{84, false, true}, Turn{85, false, false}}) {
        const QImage frame = renderTransitionFrame(turn.effect, 0.6, from, to);
        const int len = turn.horizontal ? big.width() : big.height();
        const int across = turn.horizontal ? big.height() : big.width();
        auto newCount = [&](int at) {
            int c = 0;
            for (int b = 0; b < across; ++b) {
                const QRgb p = turn.horizontal ? frame.pixel(at, b) : frame.pixel(b, at);
                c += qBlue(p) > 128 && qRed(p) < 100;
            }
            return c;
        };
        // Find the new face's extent along the turn.
        int first = -1, last = -1;
        for (int a = 0; a < len; ++a)
            if (newCount(a) > 0) {
                if (first < 0)
                    first = a;
                last = a;
            }
        ASSERT_GE(last - first, 20) << turn.effect;
        const int farEdge = turn.startAtHigh ? last - 3 : first + 3;
        const int nearEdge = turn.startAtHigh ? first + 3 : last - 3;
        EXPECT_GT(newCount(nearEdge), newCount(farEdge) + 4) << turn.effect;
    }
}

TEST(TransitionFidelity, SidewaysTurnsAreTheUprightTurnsOnTheirSide)
{
    // Pictures that differ from their mirror images and their quarter turns,
    // and from each other: a sideways turn must be an upright turn of the
    // pictures turned a quarter, turned back.
    QImage from(160, 96, QImage::Format_RGB32);
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x)
            from.setPixel(x, y, qRgb(255 * x / 159, 255 * y / 95, (x / 20 + y / 16) % 2 ? 230 : 30));
    const QImage to = from.mirrored(true, true);
    const QTransform quarter = QTransform().rotate(90);
    struct Pair
    {
        int sideways, upright;
    };
    for (const Pair pair : {Pair{82, 84}, Pair{83, 85}}) {
        for (double t : {0.15, 0.5, 0.85}) {
            const QImage side = renderTransitionFrame(pair.sideways, t, from, to);
            const QImage turned
                = renderTransitionFrame(pair.upright, t, from.transformed(quarter), to.transformed(quarter))
                      .transformed(quarter.inverted());
            ASSERT_EQ(side.size(), turned.size());
            double sum = 0; // of the largest channel difference
            int far = 0;
            for (int y = 0; y < side.height(); ++y)
                for (int x = 0; x < side.width(); ++x) {
                    const QRgb a = side.pixel(x, y), b = turned.pixel(x, y);
                    const int d = std::max(
                        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                    sum += d;
                    far += d > 48;
                }
            // Only the sampling differs: where a face is seen almost edge on,
            // a column or two that squeezes many picture columns may differ.
            const int pixels = side.width() * side.height();
            EXPECT_LT(sum / pixels, 3.0) << pair.sideways << " at " << t;
            EXPECT_LT(far, pixels / 50) << pair.sideways << " at " << t;
        }
    }
}

// A sideways turn's frame depends on its pictures and progress alone: frames
// drawn before leave nothing behind that a later one reads, and a picture
// changed in place is drawn as it is now.
TEST(TransitionFidelity, SidewaysTurnFramesDoNotDependOnWhatWasDrawnBefore)
{
    auto patterned = [](QSize size, int seed) {
        QImage img(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, qRgb((x * 7 + seed * 50) % 256, (y * 5 + x / 3) % 256, (x ^ y) * seed % 256));
        return img;
    };
    const QImage from = patterned(QSize(2400, 1000), 1), to = patterned(QSize(2400, 1000), 2);
    for (int n : {82, 83}) {
        const QImage first = renderTransitionFrame(n, 0.3, from, to);
        for (int i = 0; i < 3; ++i)
            renderTransitionFrame(n, 0.3, from, to);
        EXPECT_TRUE(renderTransitionFrame(n, 0.3, from, to) == first) << n;
    }
    QImage changing = patterned(QSize(160, 96), 3);
    const QImage other = patterned(QSize(160, 96), 4);
    const QImage before = renderTransitionFrame(82, 0.4, changing, other);
    changing.fill(Qt::green);
    const QImage after = renderTransitionFrame(82, 0.4, changing, other);
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == renderTransitionFrame(82, 0.4, changing.copy(), other));
}

TEST(TransitionFidelity, GrowingBlindsLeaveNoHairlinesOfTheOldPicture)
{
    const QSize big(160, 200);
    QImage from(big, QImage::Format_RGB32), to(big, QImage::Format_RGB32);
    from.fill(Qt::red);
    to.fill(Qt::blue);
    for (int n : {94, 95, 96, 97}) {
        const bool rows = n == 94 || n == 95;
        for (int step = 1; step < 100; ++step) {
            const QImage frame = renderTransitionFrame(n, step / 100.0, from, to);
            // Runs of old between new along the middle line: never a hairline.
            const int len = rows ? big.height() : big.width();
            int run = 0;
            bool afterNew = false;
            for (int a = 0; a < len; ++a) {
                const QRgb p = rows ? frame.pixel(big.width() / 2, a) : frame.pixel(a, big.height() / 2);
                const bool old = qRed(p) > qBlue(p);
                if (old) {
                    ++run;
                } else {
                    if (afterNew && run > 0) {
                        EXPECT_GE(run, 3) << "effect " << n << " at " << step << " %, position " << a;
                    }
                    afterNew = true;
                    run = 0;
                }
            }
        }
    }
}

TEST(TransitionFidelity, KaleidoscopeShowsEightEqualWedges)
{
    const QSize big(200, 200);
    QImage from(big, QImage::Format_RGB32), to(big, QImage::Format_RGB32);
    from.fill(Qt::red);
    to.fill(Qt::blue);
    for (double t : {0.3, 0.5, 0.7}) {
        const QImage frame = renderTransitionFrame(43, t, from, to);
        // Walk a circle round the centre: eight runs of new and eight of old,
        // the runs of each kind about equally long.
        std::vector<int> runs[2];
        const int steps = 720;
        auto isNew = [&](int i) {
            const double a = 2 * 3.14159265358979 * i / steps;
            const QRgb p = frame.pixel(100 + int(80 * std::cos(a)), 100 + int(80 * std::sin(a)));
            return qBlue(p) > qRed(p);
        };
        int start = 0;
        while (start < steps && isNew(start) == isNew(start + 1))
            ++start;
        int run = 0;
        for (int i = start + 1; i <= start + steps; ++i) {
            ++run;
            if (isNew(i) != isNew(i + 1)) {
                runs[isNew(i)].push_back(run);
                run = 0;
            }
        }
        for (const std::vector<int> &kind : runs) {
            ASSERT_EQ(kind.size(), 8u) << t;
            const auto [lo, hi] = std::minmax_element(kind.begin(), kind.end());
            EXPECT_LE(*hi - *lo, 8) << t;
        }
    }
}

TEST(TransitionFidelity, SemicirclesStandOnTheBottomEdge)
{
    // Semicircle-Out at a third: the new half disc is as wide along the bottom
    // edge as twice its height up the middle; nothing shows at the top.
    const QSize big(200, 120);
    QImage from(big, QImage::Format_RGB32), to(big, QImage::Format_RGB32);
    from.fill(Qt::red);
    to.fill(Qt::blue);
    for (int n : {72, 73}) {
        const QImage frame = renderTransitionFrame(n, n == 73 ? 0.35 : 0.65, from, to);
        auto isHalfDisc
            = [&](int x, int y) { return (qBlue(frame.pixel(x, y)) > qRed(frame.pixel(x, y))) == (n == 73); };
        int width = 0, height = 0;
        for (int x = 0; x < big.width(); ++x)
            width += isHalfDisc(x, big.height() - 1);
        for (int y = 0; y < big.height(); ++y)
            height += isHalfDisc(big.width() / 2, y);
        EXPECT_GT(height, 10) << n;
        EXPECT_NEAR(width, 2 * height, 6) << n;
        EXPECT_FALSE(isHalfDisc(big.width() / 2, 0)) << n;
    }
}

TEST(TransitionFidelity, ExplodeSendsItsPiecesOutwards)
{
    // Early on the pieces have left the middle, while those near the corners
    // have hardly opened: they move out rather than shrink in place.
    const QSize big(160, 120);
    QImage from(big, QImage::Format_RGB32), to(big, QImage::Format_RGB32);
    from.fill(Qt::red);
    to.fill(Qt::blue);
    const QImage frame = renderTransitionFrame(22, 0.15, from, to);
    auto oldShare = [&](QRect r) {
        int old = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                old += qRed(frame.pixel(x, y)) > qBlue(frame.pixel(x, y));
        return double(old) / (r.width() * r.height());
    };
    EXPECT_GT(oldShare(QRect(0, 0, 30, 24)), 0.75);
    EXPECT_LT(oldShare(QRect(70, 50, 20, 20)), 0.8);
}

TEST(TransitionFidelity, PlainColourSidesMatchPicturesOfThatColour)
{
    // The black stand-in background is painted as a fill, never as a picture:
    // every effect must look the same as with a black picture.
    const QImage photo = flat(Qt::red), black = flat(Qt::black);
    for (int n = 1; n < kEffectCount; ++n) {
        for (double t : {0.3, 0.7}) {
            const QImage asPicture = renderTransitionFrame(n, t, photo, black, 5);
            const QImage asFill = renderTransitionFrame(n, t, photo, QImage(), 5, QColor(), Qt::black);
            const QImage fromFill = renderTransitionFrame(n, t, QImage(), photo, 5, Qt::black);
            const QImage fromPicture = renderTransitionFrame(n, t, black, photo, 5);
            int differ = 0;
            for (int y = 0; y < kSize.height(); ++y)
                for (int x = 0; x < kSize.width(); ++x) {
                    auto far = [](QRgb a, QRgb b) {
                        return std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8
                            || std::abs(qAlpha(a) - qAlpha(b)) > 8;
                    };
                    differ += far(asPicture.pixel(x, y), asFill.pixel(x, y));
                    differ += far(fromPicture.pixel(x, y), fromFill.pixel(x, y));
                }
            EXPECT_LE(differ, 4) << "effect " << n << " at " << t;
        }
    }
    EXPECT_EQ(plainColour(black), QColor(Qt::black));
    EXPECT_FALSE(plainColour(photo.copy().convertToFormat(QImage::Format_ARGB32_Premultiplied)).isValid()
                 && plainColour(photo) != QColor(Qt::red));
    QImage spot = black.copy();
    spot.setPixel(50, 40, qRgb(0, 0, 1));
    EXPECT_FALSE(plainColour(spot).isValid());
}

TEST(Transition, ChanceComesFromTheSeedAlone)
{
    const QImage from = flat(Qt::red), to = flat(Qt::blue);
    for (int n : {39, 50, 60, 64}) {
        EXPECT_EQ(renderTransitionFrame(n, 0.4, from, to, 7), renderTransitionFrame(n, 0.4, from, to, 7)) << n;
        EXPECT_NE(renderTransitionFrame(n, 0.4, from, to, 7), renderTransitionFrame(n, 0.4, from, to, 8)) << n;
    }
}

TEST(Transition, DurationFollowsGrainAndDelayNotScreenSize)
{
    // Left To Right has a course of 60 units: 20 steps of 3 units, 60 ms each.
    EXPECT_EQ(transitionDurationMs(1, 5, 3), 1200);
    EXPECT_EQ(transitionDurationMs(1, 10, 1), 60 * 110);
    EXPECT_EQ(transitionDurationMs(0, 5, 3), 0);
    EXPECT_EQ(transitionDurationMs(51, 5, 3), 0);
    // Damaged values from a record never stall the show.
    EXPECT_EQ(transitionDurationMs(1, -4, 3), 20 * kStepBaseMs);
    EXPECT_EQ(transitionDurationMs(1, 0, 0), 60 * kStepBaseMs);
    EXPECT_EQ(transitionDurationMs(1, 32767, 1), kMaxTransitionMs);
}

} // namespace
