// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/Transition.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Every frame in this file is 96 × 64, which is 6144 pixels, the count the transparent-old-picture
// test expects at progress 0 and at 1.
const QSize kSize(96, 64);

// Builds an opaque picture of one colour. RGB32 carries no alpha, so any fully transparent pixel
// in a rendered frame comes from the effect, never from an input.
QImage flat(QColor c)
{
    QImage img(kSize, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Old is red, new is blue: shading and scaling keep the dominant channel, so
// every pixel can be told apart as old, new or nothing (transparent).
struct Share {
    int old = 0, neu = 0, empty = 0;
    // The denominator counts empty pixels too. For example, 3072 new pixels out of 6144 gives 0.5,
    // whether the rest are old or undrawn.
    double newFraction() const { return double(neu) / (old + neu + empty); }
};

// Sorts each pixel as empty when alpha is 0, as old when red beats blue, and as new otherwise, so
// a tie counts as new.
Share share(const QImage &frame)
{
    Share s;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            // Alpha is tested first so that a transparent pixel is never counted as old or new by
            // whatever colour bits it still holds.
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

class EveryEffect : public ::testing::TestWithParam<int> {};

TEST_P(EveryEffect, RunsFromOldToNewThroughAChangingMix)
{
    const int n = GetParam();
    const QImage from = flat(Qt::red), to = flat(Qt::blue);
    // At progress 0 and 1 the frame must match the input exactly, compared in premultiplied ARGB.
    EXPECT_EQ(renderTransitionFrame(n, 0.0, from, to), from.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(renderTransitionFrame(n, 1.0, from, to), to.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    const Share quarter = share(renderTransitionFrame(n, 0.25, from, to));
    const Share half = share(renderTransitionFrame(n, 0.5, from, to));
    const Share threeQuarters = share(renderTransitionFrame(n, 0.75, from, to));
    // Half way through, both pictures must be on screen and no pixel may be left undrawn.
    EXPECT_GT(half.old, 0);
    EXPECT_GT(half.neu, 0);
    EXPECT_EQ(half.empty, 0);
    // The new share may dip by at most 0.02 (about 123 of 6144 pixels) between neighbouring steps,
    // but from a quarter to three quarters it must strictly grow.
    EXPECT_LE(quarter.newFraction(), half.newFraction() + 0.02);
    EXPECT_LE(half.newFraction(), threeQuarters.newFraction() + 0.02);
    EXPECT_LT(quarter.newFraction(), threeQuarters.newFraction());
}

TEST_P(EveryEffect, TransparentOldPictureLeavesTheRestUndrawn)
{
    const int n = GetParam();
    const QImage to = flat(Qt::blue);
    // With no old picture, progress 0 leaves all 6144 pixels transparent, and progress 1 fills all
    // of them with the new picture.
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
    // Takes every number from 1 below kEffectCount but 51. The instant-effect test shows that 51,
    // like 0, skips straight to the new picture, so it has no mix to check.
    for (int n = 1; n < kEffectCount; ++n)
        if (n != 51)
            v.push_back(n);
    return v;
}

// The name generator turns effect 12 into the test name "Effect12".
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffect, ::testing::ValuesIn(drawnEffects()),
                         [](const auto &info) { return "Effect" + std::to_string(info.param); });

TEST(Transition, NoEffectAndNoPicture2DrawTheNewPictureAtOnce)
{
    const QImage from = flat(Qt::red), to = flat(Qt::blue);
    // Covers 0, 51, a negative number and numbers past the catalogue. Each must be instant and
    // must show only the new picture even at progress 0.01.
    for (int n : {0, 51, -3, 114, 5000}) {
        EXPECT_TRUE(isInstantEffect(n)) << n;
        EXPECT_EQ(share(renderTransitionFrame(n, 0.01, from, to)).newFraction(), 1.0) << n;
    }
}

// Where the new picture shows, for a representative of each family.
struct Spot {
    int effect;
    double progress;
    // The fractions run from 0 to 1 and are mapped onto pixel positions below.
    double x, y; // as fractions of the frame
    bool showsNew;
};

class Geometry : public ::testing::TestWithParam<Spot> {};

TEST_P(Geometry, NewPictureShowsWhereTheNameSays)
{
    const Spot s = GetParam();
    const QImage frame = renderTransitionFrame(s.effect, s.progress, flat(Qt::red), flat(Qt::blue));
    // Multiplying by size − 1 lets 1.0 land on the last pixel. For example, x 0.25 gives int(0.25
    // × 95) = 23 and y 0.5 gives int(0.5 × 63) = 31.
    const QRgb p = frame.pixel(int(s.x * (kSize.width() - 1)), int(s.y * (kSize.height() - 1)));
    EXPECT_EQ(qBlue(p) > qRed(p), s.showsNew)
        << "effect " << s.effect << " at " << s.progress << " point " << s.x << "," << s.y;
}

// Each effect is pinned by one point that must show the new picture and one that must not. Effect
// 5 uses three points and effect 41 uses four.
INSTANTIATE_TEST_SUITE_P(Families, Geometry, ::testing::Values(
    Spot{1, 0.5, 0.25, 0.5, true}, Spot{1, 0.5, 0.75, 0.5, false},          // Left To Right
    Spot{2, 0.5, 0.75, 0.5, true}, Spot{2, 0.5, 0.25, 0.5, false},          // Right To Left
    Spot{3, 0.5, 0.5, 0.25, true}, Spot{3, 0.5, 0.5, 0.75, false},          // Top To Bottom
    Spot{5, 0.5, 0.1, 0.5, true}, Spot{5, 0.5, 0.5, 0.5, false}, Spot{5, 0.5, 0.9, 0.5, true},
    Spot{6, 0.5, 0.5, 0.5, true}, Spot{6, 0.5, 0.05, 0.5, false},           // Horizontal Wipe Out
    Spot{9, 0.5, 0.5, 0.9, true}, Spot{9, 0.5, 0.5, 0.1, false},            // Slide Up
    Spot{11, 0.5, 0.5, 0.9, true}, Spot{11, 0.5, 0.5, 0.1, false},          // Push Up1
    Spot{13, 0.5, 0.1, 0.1, true}, Spot{13, 0.5, 0.9, 0.9, false},          // Diagonal TL - BR
    Spot{16, 0.5, 0.9, 0.9, true}, Spot{16, 0.5, 0.1, 0.1, false},          // Diagonal BR - TL
    Spot{24, 0.5, 0.5, 0.5, false}, Spot{24, 0.5, 0.02, 0.02, true},        // Zoom Out1
    Spot{25, 0.5, 0.5, 0.5, true}, Spot{25, 0.5, 0.02, 0.02, false},        // Zoom In1
    Spot{26, 0.5, 0.05, 0.05, true}, Spot{26, 0.5, 0.5, 0.5, false},        // Corners Out
    Spot{34, 0.5, 0.5, 0.01, true}, Spot{34, 0.5, 0.5, 0.07, false},        // Horizontal Blind
    Spot{40, 0.5, 0.05, 0.05, true}, Spot{40, 0.5, 0.15, 0.05, false},      // Checkerboard
    Spot{41, 0.25, 0.25, 0.1, true}, Spot{41, 0.25, 0.25, 0.9, false},      // Vert. Double Wipe
    Spot{41, 0.25, 0.75, 0.9, true}, Spot{41, 0.25, 0.75, 0.1, false},
    Spot{44, 0.5, 0.5, 0.5, true}, Spot{44, 0.5, 0.02, 0.02, false},        // Double Wipe Out
    Spot{45, 0.5, 0.02, 0.02, true}, Spot{45, 0.5, 0.5, 0.5, false},        // Double Wipe In
    Spot{46, 0.5, 0.5, 0.1, true}, Spot{46, 0.5, 0.5, 0.9, false},          // Vert. Squash1
    Spot{68, 0.25, 0.75, 0.25, true}, Spot{68, 0.25, 0.25, 0.25, false},    // Clockwise
    Spot{69, 0.25, 0.25, 0.25, true}, Spot{69, 0.25, 0.75, 0.25, false},    // Counterclockwise
    Spot{72, 0.3, 0.02, 0.02, true}, Spot{72, 0.3, 0.5, 0.5, false},        // Semicircle-In
    Spot{73, 0.3, 0.5, 0.5, true}, Spot{73, 0.3, 0.02, 0.02, false},        // Semicircle-Out
    Spot{82, 0.5, 0.9, 0.5, true}, Spot{82, 0.5, 0.1, 0.5, false},          // Rotate Left
    Spot{86, 0.5, 0.5, 0.5, true}, Spot{86, 0.5, 0.05, 0.5, false},         // Horiz. Center Stretch
    Spot{98, 0.5, 0.5, 0.1, true}, Spot{98, 0.5, 0.5, 0.95, false},         // Roll TB
    Spot{90, 0.5, 0.5, 0.1, true}, Spot{90, 0.5, 0.5, 0.95, false}));       // Blocks TB

TEST(Transition, ChanceComesFromTheSeedAlone)
{
    const QImage from = flat(Qt::red), to = flat(Qt::blue);
    for (int n : {39, 50, 60, 64}) {
        // The same seed (7) must give identical frames, and a different seed (8) must give a
        // different frame.
        EXPECT_EQ(renderTransitionFrame(n, 0.4, from, to, 7), renderTransitionFrame(n, 0.4, from, to, 7)) << n;
        EXPECT_NE(renderTransitionFrame(n, 0.4, from, to, 7), renderTransitionFrame(n, 0.4, from, to, 8)) << n;
    }
}

TEST(Transition, DurationFollowsGrainAndDelayNotScreenSize)
{
    // Left To Right has a course of 60 units: 20 steps of 3 units, 60 ms each.
    EXPECT_EQ(transitionDurationMs(1, 5, 3), 1200);
    // With 1 unit per step the course takes 60 steps, so 6600 ms means 110 ms per step.
    EXPECT_EQ(transitionDurationMs(1, 10, 1), 60 * 110);
    // Instant effects take no time at all.
    EXPECT_EQ(transitionDurationMs(0, 5, 3), 0);
    EXPECT_EQ(transitionDurationMs(51, 5, 3), 0);
    // Damaged values from a record never stall the show.
    EXPECT_EQ(transitionDurationMs(1, -4, 3), 20 * kStepBaseMs);
    EXPECT_EQ(transitionDurationMs(1, 0, 0), 60 * kStepBaseMs);
    EXPECT_EQ(transitionDurationMs(1, 32767, 1), kMaxTransitionMs);
}

} // namespace
