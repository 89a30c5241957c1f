// SPDX-License-Identifier: GPL-3.0-or-later
#include "slide/FrameStyles.h"

#include "kit/FxImage.h"

#include <gtest/gtest.h>

namespace {

// Checks that the list holds 65 names with "No Frame" at index 0, and that a name can repeat:
// indexes 9 and 59 both read "Wide Yellow", so a name alone does not single out a row.
TEST(FrameStyles, NamesInListOrder)
{
    const QStringList names = frameStyleNames();
    ASSERT_EQ(names.size(), 65);
    EXPECT_EQ(names[0], QStringLiteral("No Frame"));
    EXPECT_EQ(names[1], QStringLiteral("Wide Brn/Grey/Wht"));
    EXPECT_EQ(names[9], QStringLiteral("Wide Yellow"));
    EXPECT_EQ(names[59], QStringLiteral("Wide Yellow"));
    EXPECT_EQ(names[16], QStringLiteral("Border-Fuscia"));
    EXPECT_EQ(names[64], QStringLiteral("Wide Dk. Green"));
}

// Each row is compared whole through BorderStyle's equality, so all ten values must match; row 0
// is all zeros except two fields that hold 1.
TEST(FrameStyles, RowsHoldTheTenProperties)
{
    EXPECT_EQ(frameStyle(1), (BorderStyle{2, 8, 0x000040, 0x000080, 4, 0x808080, 1, 2, 0xFFFFFF, 0x000000}));
    EXPECT_EQ(frameStyle(22), (BorderStyle{1, 3, 0x000000, 0xC0C0C0, 2, 0xFFFFFF, 1, 3, 0xC0C0C0, 0x404040}));
    EXPECT_EQ(frameStyle(64), (BorderStyle{0, 1, 0x808080, 0xFFFFFF, 15, 0x008000, 0, 1, 0x808080, 0xFFFFFF}));
    EXPECT_EQ(frameStyle(0), (BorderStyle{0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
}

// One parameterised case: label names the test instance, value is what ApplyFrameStyle receives,
// and row is the frameStyle row the image must end up with.
struct FrameCase
{
    const char *label;
    QVariant value;
    int row;
};

class ApplyFrameStyleTable : public ::testing::TestWithParam<FrameCase>
{ };

TEST_P(ApplyFrameStyleTable, PicksTheRow)
{
    FxImage fx;
    ApplyFrameStyle(fx, QVariant(44)); // a wide band first, so row 0 must clear it
    ApplyFrameStyle(fx, GetParam().value);
    // The whole style is compared, so falling back to row 0 must overwrite every field that row 44
    // set, not just the band.
    EXPECT_EQ(fx.borderStyle(), frameStyle(GetParam().row));
}

// Traced cases: " 12 " is read as 12 despite its spaces, "twelve" falls to row 0, 2.5 gives 2 and
// 3.5 gives 4 because halves go to the even neighbour, and 65, -1, 1e12 and 4294967297 all give
// row 0; 4294967297 is 2^32 + 1, so it would read as 1 if it were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(Values, ApplyFrameStyleTable,
                         ::testing::Values(FrameCase{"Empty", QVariant(), 0}, FrameCase{"Zero", QVariant(0), 0},
                                           FrameCase{"One", QVariant(1), 1}, FrameCase{"Last", QVariant(64), 64},
                                           FrameCase{"PastTheEnd", QVariant(65), 0},
                                           FrameCase{"Negative", QVariant(-1), 0},
                                           FrameCase{"Text", QVariant(QStringLiteral(" 12 ")), 12},
                                           FrameCase{"NotANumber", QVariant(QStringLiteral("twelve")), 0},
                                           FrameCase{"HalfRoundsToEvenDown", QVariant(2.5), 2},
                                           FrameCase{"HalfRoundsToEvenUp", QVariant(3.5), 4},
                                           FrameCase{"TooLarge", QVariant(1e12), 0},
                                           FrameCase{"LongLong", QVariant(qint64(4294967297LL)), 0}),
                         [](const auto &testCase) { return std::string(testCase.param.label); });

} // namespace
