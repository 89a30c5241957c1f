// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"
#include "slide/SlideLogic.h"

#include <gtest/gtest.h>

#include <vector>

using namespace slide;

// One row of the effect table: the options and stored image effect passed to chooseEffects, the
// random draws queued in order, and the expected back and picture effects, where an empty optional
// means no picture effect is chosen.
struct EffectCase
{
    const char *name;
    EffectOptions options;
    QVariant imageEffect;
    std::vector<double> draws;
    int back;
    std::optional<int> picture;
};

class EffectChoiceTest : public ::testing::TestWithParam<EffectCase>
{ };

// Worked case RandomBothNeverEqual: the draw 0.5 gives round(0.5 * 112 + 1) = 57 for the
// background, the next two 0.5 draws also give 57 and are passed over as equal, and 0.0 gives 1
// for the picture.
TEST_P(EffectChoiceTest, Table)
{
    const EffectCase &c = GetParam();
    // Starts at 0 here; the loop test below passes one such variable to every call across slides.
    qint32 last = 0;
    // The outcome is fixed by the draws each case lists, which are handed out in the order they
    // were pushed.
    ScriptedRandomSource random;
    for (double d : c.draws)
        random.push(d);
    const EffectChoice choice = chooseEffects(c.options, c.imageEffect, last, random);
    EXPECT_EQ(choice.back, c.back);
    EXPECT_EQ(choice.picture, c.picture);
}

// A draw u gives round(u * 112 + 1): 0.0 -> 1, 0.5 -> 57, 50/112 -> 51.
INSTANTIATE_TEST_SUITE_P(
    Slide, EffectChoiceTest,
    ::testing::Values(EffectCase{"EffectsOff", {false, 1, 36, 0}, 5, {0.5}, 0, 0},
                      EffectCase{"SelectedBackCustomPicture", {true, 0, 36, 1}, 12, {}, 36, 12},
                      EffectCase{
                          "CustomWithoutStoredEffectKeepsPrevious", {true, 0, 36, 1}, QVariant(), {}, 36, std::nullopt},
                      EffectCase{"RandomBothNeverEqual", {true, 1, 36, 0}, {}, {0.5, 0.5, 0.5, 0.0}, 57, 1},
                      EffectCase{"SameAsDrawnBackground", {true, 1, 36, 2}, {}, {0.5}, 57, 57},
                      EffectCase{"SameAsDrawn51GivesNone", {true, 1, 36, 2}, {}, {50.0 / 112}, 51, 0},
                      EffectCase{"SameAsSelectedBackground", {true, 0, 70, 9}, {}, {}, 70, 70}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// Over 2000 seeded slides the background stays within 1..113, the range of round(u * 112 + 1), and
// differs from both its own slide's picture effect and the previous slide's; previousPicture
// starts at -1, so the first slide is not held to the second rule.
TEST(EffectChoice, DrawsNeverRepeatAcrossSlides)
{
    qint32 last = 0;
    SeededRandomSource random(99);
    int previousPicture = -1;
    for (int i = 0; i < 2000; ++i) {
        // Uses the same options as the RandomBothNeverEqual row with no stored effect, so both
        // effects come from draws.
        const EffectChoice c = chooseEffects({true, 1, 36, 0}, {}, last, random);
        ASSERT_NE(c.back, *c.picture);
        ASSERT_NE(c.back, previousPicture) << "the background never gets the last slide's picture effect";
        ASSERT_GE(c.back, 1);
        ASSERT_LE(c.back, 113);
        previousPicture = *c.picture;
    }
}

// frame defaults to 0, so only the frame case has to give it; expected is the exact rectangle
// PlacePicture must return.
struct PlaceCase
{
    const char *name;
    QSize natural;
    QSize screen;
    int marquee;
    QRect expected;
    int frame = 0;
};

class PlacePictureTest : public ::testing::TestWithParam<PlaceCase>
{ };

TEST_P(PlacePictureTest, Table)
{
    const PlaceCase &c = GetParam();
    // The arguments are natural size, screen, marquee and frame, in that order.
    EXPECT_EQ(PlacePicture(c.natural, c.screen, c.marquee, c.frame), c.expected);
}

// Traced centring: Wide1024 scales 400x300 to 480x360, giving x = (1024 - 480) / 2 = 272 and y =
// (768 - 360) / 2 = 204; LargePhotoFitsWidth becomes 1620x1080, giving x = (1920 - 1620) / 2 =
// 150; NoPicture is a 0x0 rectangle at the screen's centre, 960,540.
INSTANTIATE_TEST_SUITE_P(
    Slide, PlacePictureTest,
    ::testing::Values(PlaceCase{"Wide1024", {400, 300}, {1024, 768}, 0, {272, 204, 480, 360}},
                      PlaceCase{"Narrow640", {400, 300}, {640, 480}, 0, {160, 120, 320, 240}},
                      PlaceCase{"Middle800", {400, 300}, {800, 600}, 0, {200, 150, 400, 300}},
                      // (768 - 360) / 2 = 204, minus 25/2 + 1 = 13.5 -> 190.5 -> 190 (half to even)
                      PlaceCase{"RaisedByCaption", {400, 300}, {1024, 768}, 25, {272, 190, 480, 360}},
                      // 6000 x 4000 at 1.2 would be far larger: fits the width exactly.
                      PlaceCase{"LargePhotoFitsWidth", {6000, 4000}, {1920, 1080}, 0, {150, 0, 1620, 1080}},
                      // Raising by the caption would lift it 1 px over the top: it stays on screen.
                      PlaceCase{"LargePhotoFitsAboveCaption", {6000, 4000}, {1920, 1080}, 40, {180, 0, 1560, 1040}},
                      // Inside a 6 px screen frame and above the caption.
                      PlaceCase{"LargePhotoInsideScreenFrame", {6000, 4000}, {1920, 1080}, 40, {184, 6, 1551, 1034}, 6},
                      PlaceCase{"TallPicture", {1000, 3000}, {1920, 1080}, 0, {780, 0, 360, 1080}},
                      // Exactly fitting after the factor keeps the factor.
                      PlaceCase{"FitsExactly", {1600, 900}, {1920, 1080}, 0, {0, 0, 1920, 1080}},
                      PlaceCase{"NoPicture", {0, 0}, {1920, 1080}, 0, {960, 540, 0, 0}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// Whatever its size, a picture that fits the room lands inside the screen
// frame and above the caption.
TEST(PlacePicture, FittedPicturesStayInsideFrameAndAboveCaption)
{
    // 3 screens × 3 marquees × 3 frames × 6 sizes gives 162 placements, each checked against its
    // room.
    for (const QSize screen : {QSize(640, 480), QSize(1920, 1080), QSize(3840, 2160)}) {
        for (const int marquee : {0, 25, 48}) {
            for (const int frame : {0, 3, 6}) {
                // The frame is inset on the left, right and top, while the bottom inset is the
                // larger of frame and marquee; for example, 1920x1080 with frame 6 and marquee 48
                // gives QRect(6, 6, 1908, 1026).
                const QRect room(frame, frame, screen.width() - 2 * frame,
                                 screen.height() - frame - std::max(frame, marquee));
                // The last size equals the screen less the marquee, which is larger than the room
                // whenever the frame is above 0, so it must be shrunk to fit.
                for (const QSize natural : {QSize(400, 300), QSize(6000, 4000), QSize(1000, 3000), QSize(4000, 500),
                                            QSize(1600, 900), QSize(screen.width(), screen.height() - marquee)}) {
                    const QRect placed = PlacePicture(natural, screen, marquee, frame);
                    EXPECT_TRUE(room.contains(placed))
                        << natural.width() << "x" << natural.height() << " on " << screen.width() << "x"
                        << screen.height() << " caption " << marquee << " frame " << frame << ": " << placed.x() << ","
                        << placed.y() << " " << placed.width() << "x" << placed.height();
                }
            }
        }
    }
}

// Fields that are present are joined with "  ***  "; the second is labelled "Artist - " and the
// third "Model - ", while the first is bare and a null QVariant adds neither text nor separator;
// in the last case the empty first string adds no separator before "Artist - ".
TEST(Caption, FieldsWithAndWithoutValues)
{
    const QVariant none;
    EXPECT_EQ(captionText("Dawn", "Ann", none), "Dawn  ***  Artist - Ann");
    EXPECT_EQ(captionText("Dawn", "Ann", "Bo"), "Dawn  ***  Artist - Ann  ***  Model - Bo");
    EXPECT_EQ(captionText(none, none, "Bo"), "Model - Bo");
    EXPECT_EQ(captionText(none, none, none), "");
    // An empty text still counts as a value: its label is shown.
    EXPECT_EQ(captionText("", QString(""), none), "Artist - ");
}
