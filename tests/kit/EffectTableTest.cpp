// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/EffectTable.h"

#include "kit/FxImage.h"
#include "kit/Transition.h"

#include <gtest/gtest.h>

namespace {

// Checks effectNames against fixed places in its list of 114 entries, and that effectName gives an
// empty string just outside that range, at -1 and at 114.
TEST(EffectTable, NamesInListOrder)
{
    const QStringList names = effectNames();
    ASSERT_EQ(names.size(), 114);
    EXPECT_EQ(names[0], QStringLiteral("No Effect"));
    EXPECT_EQ(names[13], QStringLiteral("Diagonal TL - BR"));
    EXPECT_EQ(names[36], QStringLiteral("Double Blind"));
    EXPECT_EQ(names[51], QStringLiteral("No Picture2"));
    EXPECT_EQ(names[106], QStringLiteral("Double Pass Horiz. Wipe In"));
    EXPECT_EQ(names[113], QStringLiteral("Vert. Interlace Slide"));
    EXPECT_TRUE(effectName(-1).isEmpty());
    EXPECT_TRUE(effectName(114).isEmpty());
}

// One row per case: the effect number and pace factor given to SetEffect, then the MEffect, MDelay
// and MGrain the control should hold afterwards.
struct PaceCase
{
    qint32 n;
    int factor;
    int effect; // MEffect afterwards
    int delay;  // MDelay afterwards (the control starts with 99 / 98)
    int grain;
};

class SetEffectTable : public ::testing::TestWithParam<PaceCase>
{ };

TEST_P(SetEffectTable, SetsEffectThenPace)
{
    const PaceCase c = GetParam();
    FxImage fx;
    fx.setMDelay(99);
    fx.setMGrain(98);
    // Delay and grain start at 99 and 98, values no row gets from a real pace. A row that expects
    // them back shows that SetEffect left both alone, as for effect 51, effect 0 at factor 3, and
    // factors 5 and -1.
    SetEffect(fx, c.n, c.factor);
    EXPECT_EQ(fx.mEffect(), c.effect);
    EXPECT_EQ(fx.mDelay(), c.delay);
    EXPECT_EQ(fx.mGrain(), c.grain);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, SetEffectTable,
    ::testing::Values(PaceCase{36, 2, 36, 5, 10}, // the default BackEffect at the default pace
                      PaceCase{51, 2, 0, 99, 98}, // No Picture2 keeps delay and grain
                      PaceCase{0, 3, 0, 99, 98}, PaceCase{1, 0, 1, 10, 1}, PaceCase{111, 4, 111, 0, 7},
                      PaceCase{59, 1, 59, 7, 10}, PaceCase{40, 0, 40, 15, 3}, PaceCase{109, 4, 109, 0, 10},
                      PaceCase{13, 2, 13, 0, 10}, PaceCase{101, 3, 101, 3, 10}, PaceCase{37, 2, 37, 1, 15},
                      PaceCase{93, 4, 93, 5, 20}, PaceCase{68, 0, 68, 5, 10}, PaceCase{113, 4, 113, 0, 15},
                      PaceCase{500, 1, 500, 3, 10}, PaceCase{-7, 2, -7, 1, 10}, // outside 0..113: the last group
                      PaceCase{5, 5, 5, 99, 98}, PaceCase{5, -1, 5, 99, 98}));  // pace factor out of range

// Every effect from 1 up, except 51, must come to 1200 ms at factor 2. For example, 36 with delay
// 5 and grain 10, and 37 with delay 1 and grain 15, both give 1200 ms.
TEST(EffectTable, EveryEffectTakesOnePointTwoSecondsAtTheDefaultPace)
{
    for (int n = 1; n < kEffectCount; ++n) {
        if (n == 51)
            continue;
        const auto pace = effectPace(n, 2);
        // An effect with no pace stops the loop here and names its number, before the empty value
        // is read.
        ASSERT_TRUE(pace) << n;
        EXPECT_EQ(transitionDurationMs(n, pace->delay, pace->grain), 1200) << effectName(n).toStdString();
    }
}

} // namespace
