// SPDX-License-Identifier: GPL-3.0-or-later
#include "EffectTable.h"

#include "FxImage.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using P = PaceGroup;

// One row of speed settings per pace group; each kEffects row names its group, and the group picks
// the row here.
struct PaceRow
{
    // Must equal the row's position in kPaceRows, because paceRow() indexes by the group's value.
    PaceGroup group;
    // The course of every effect of the group, in pace units: chosen so that
    // each takes 1.2 s at the default pace (EffectFactor 2).
    int courseUnits;
    // Entry f is what SetEffect() writes for EffectFactor f. For Wipe, factor 0 {10, 1} gives 60
    // steps × 110 ms = 6600 ms. Factor 4 {0, 7} gives ceil(60 / 7) = 9 steps × 10 ms = 90 ms.
    std::array<EffectPace, 5> byFactor; // MDelay and MGrain for EffectFactor 0..4
};

// Rows go in PaceGroup order, one per group. At factor 2 every row comes to 1200 ms: Diagonal is
// 1200 / 10 = 120 steps of 10 ms, and Blocks is 900 / 15 = 60 steps of 10 + 1 × 10 ms.
constexpr PaceRow kPaceRows[] = {
    {P::Instant, 1, {}}, // no frames: the new picture at once, the control's pace untouched
    {P::Wipe, 60, {{{10, 1}, {7, 2}, {5, 3}, {2, 5}, {0, 7}}}},
    {P::Blind, 200, {{{10, 10}, {7, 10}, {5, 10}, {2, 10}, {0, 10}}}},
    {P::Double, 60, {{{15, 3}, {10, 3}, {5, 3}, {0, 3}, {0, 10}}}},
    {P::Diagonal, 1200, {{{0, 3}, {0, 7}, {0, 10}, {3, 10}, {0, 15}}}},
    {P::Blocks, 900, {{{0, 10}, {0, 15}, {1, 15}, {3, 20}, {5, 20}}}},
    {P::Other, 600, {{{5, 10}, {3, 10}, {1, 10}, {0, 10}, {0, 15}}}},
};

// Evaluated at compile time; it gives false at the first row whose group value differs from its
// index.
constexpr bool paceRowsInOrder()
{
    for (size_t i = 0; i < std::size(kPaceRows); ++i)
        if (size_t(kPaceRows[i].group) != i)
            return false;
    return true;
}
// A pace row moved or inserted out of place stops the build instead of giving effects another
// group's pace.
static_assert(paceRowsInOrder(), "the pace table is indexed by pace group");

// Indexes with no bounds check, so each of the seven PaceGroup values needs a row. The Instant
// row's values are never read: effectPace() and transitionDurationMs() both return before looking
// that group up.
const PaceRow &paceRow(PaceGroup group)
{
    return kPaceRows[size_t(group)];
}

using namespace fxdraw;

// Every effect: to add one, add its row here (and, for a new family, its
// look in TransitionLook.h and its drawing in TransitionFamilies.cpp).
constexpr Effect kEffects[] = {
    {0, QT_TRANSLATE_NOOP("EffectTable", "No Effect"), P::Instant, Instant{}},
    {1, QT_TRANSLATE_NOOP("EffectTable", "Left To Right"), P::Wipe, Sweep{Wipe, FromLeft}},
    {2, QT_TRANSLATE_NOOP("EffectTable", "Right To Left"), P::Wipe, Sweep{Wipe, FromRight}},
    {3, QT_TRANSLATE_NOOP("EffectTable", "Top To Bottom"), P::Wipe, Sweep{Wipe, FromTop}},
    {4, QT_TRANSLATE_NOOP("EffectTable", "Bottom To Top"), P::Wipe, Sweep{Wipe, FromBottom}},
    {5, QT_TRANSLATE_NOOP("EffectTable", "Horizontal Wipe In"), P::Wipe, Sweep{HorizIn}},
    {6, QT_TRANSLATE_NOOP("EffectTable", "Horizontal Wipe Out"), P::Wipe, Sweep{HorizOut}},
    {7, QT_TRANSLATE_NOOP("EffectTable", "Vertical Wipe In"), P::Wipe, Sweep{VertIn}},
    {8, QT_TRANSLATE_NOOP("EffectTable", "Vertical Wipe Out"), P::Wipe, Sweep{VertOut}},
    {9, QT_TRANSLATE_NOOP("EffectTable", "Slide Up"), P::Wipe, Slide{SingleSlide, FromBottom}},
    {10, QT_TRANSLATE_NOOP("EffectTable", "Slide Down"), P::Wipe, Slide{SingleSlide, FromTop}},
    {11, QT_TRANSLATE_NOOP("EffectTable", "Push Up1"), P::Wipe, Push{FromBottom}},
    {12, QT_TRANSLATE_NOOP("EffectTable", "Push Down1"), P::Wipe, Push{FromTop}},
    {13, QT_TRANSLATE_NOOP("EffectTable", "Diagonal TL - BR"), P::Diagonal, Polygon{Diagonal, TopLeft}},
    {14, QT_TRANSLATE_NOOP("EffectTable", "Diagonal BL - TR"), P::Diagonal, Polygon{Diagonal, BottomLeft}},
    {15, QT_TRANSLATE_NOOP("EffectTable", "Diagonal TR - BL"), P::Diagonal, Polygon{Diagonal, TopRight}},
    {16, QT_TRANSLATE_NOOP("EffectTable", "Diagonal BR - TL"), P::Diagonal, Polygon{Diagonal, BottomRight}},
    {17, QT_TRANSLATE_NOOP("EffectTable", "Double Diag. TL - BR"), P::Diagonal, Polygon{DoubleDiagonal, TopLeft}},
    {18, QT_TRANSLATE_NOOP("EffectTable", "Double Diag. TR - BL"), P::Diagonal, Polygon{DoubleDiagonal, TopRight}},
    {19, QT_TRANSLATE_NOOP("EffectTable", "Diagonal Out TL-BR"), P::Diagonal, Polygon{DiagonalOut, TopLeft}},
    {20, QT_TRANSLATE_NOOP("EffectTable", "Diagonal Out TR-BL"), P::Diagonal, Polygon{DiagonalOut, TopRight}},
    {21, QT_TRANSLATE_NOOP("EffectTable", "Diagonal Quad."), P::Diagonal, Polygon{Diamond}},
    {22, QT_TRANSLATE_NOOP("EffectTable", "Explode"), P::Wipe, Shatter{Explode}},
    {23, QT_TRANSLATE_NOOP("EffectTable", "Implode"), P::Wipe, Shatter{Implode}},
    {24, QT_TRANSLATE_NOOP("EffectTable", "Zoom Out1"), P::Diagonal, Zoom{ZoomOut}},
    {25, QT_TRANSLATE_NOOP("EffectTable", "Zoom In1"), P::Diagonal, Zoom{ZoomIn}},
    {26, QT_TRANSLATE_NOOP("EffectTable", "Corners Out"), P::Wipe, Sweep{Corners}},
    {27, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Interlace"), P::Diagonal, Interlace{FromLeft}},
    {28, QT_TRANSLATE_NOOP("EffectTable", "Vert. Interlace"), P::Diagonal, Interlace{FromTop}},
    {29, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Pass 2"), P::Diagonal, LinePasses{FromLeft, BackAgain}},
    {30, QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Pass 2"), P::Diagonal, LinePasses{FromTop, BackAgain}},
    {31, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Pass"), P::Diagonal, LinePasses{FromLeft, SameWay}},
    {32, QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Pass"), P::Diagonal, LinePasses{FromTop, SameWay}},
    {33, QT_TRANSLATE_NOOP("EffectTable", "Random Lines"), P::Blind, RandomLines{}},
    {34, QT_TRANSLATE_NOOP("EffectTable", "Horizontal Blind"), P::Blind, Blinds{PlainBlind, FromTop}},
    {35, QT_TRANSLATE_NOOP("EffectTable", "Vertical Blind"), P::Blind, Blinds{PlainBlind, FromLeft}},
    {36, QT_TRANSLATE_NOOP("EffectTable", "Double Blind"), P::Blind, Blinds{DoubleBlind}},
    {37, QT_TRANSLATE_NOOP("EffectTable", "Swirl In"), P::Blocks, Blocks{SwirlIn}},
    {38, QT_TRANSLATE_NOOP("EffectTable", "Swirl Out"), P::Blocks, Blocks{SwirlOut}},
    {39, QT_TRANSLATE_NOOP("EffectTable", "Random Block"), P::Blocks, Blocks{RandomBlock}},
    {40, QT_TRANSLATE_NOOP("EffectTable", "Checkerboard"), P::Double, Checkerboard{}},
    {41, QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Wipe"), P::Double, Sweep{SplitVert}},
    {42, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Wipe"), P::Double, Sweep{SplitHoriz}},
    {43, QT_TRANSLATE_NOOP("EffectTable", "Kaleidoscope"), P::Double, Radial{Kaleidoscope}},
    {44, QT_TRANSLATE_NOOP("EffectTable", "Double Wipe Out"), P::Double, Sweep{BoxOut}},
    {45, QT_TRANSLATE_NOOP("EffectTable", "Double Wipe In"), P::Double, Sweep{BoxIn}},
    {46, QT_TRANSLATE_NOOP("EffectTable", "Vert. Squash1"), P::Double, Squeeze{Squash, FromTop}},
    {47, QT_TRANSLATE_NOOP("EffectTable", "Vert. Pull1"), P::Double, Squeeze{Pull, FromTop}},
    {48, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Squash1"), P::Double, Squeeze{Squash, FromLeft}},
    {49, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Pull1"), P::Double, Squeeze{Pull, FromLeft}},
    {50, QT_TRANSLATE_NOOP("EffectTable", "Drip"), P::Blocks, Bars{Drip, FromTop}},
    {51, QT_TRANSLATE_NOOP("EffectTable", "No Picture2"), P::Instant, Instant{}},
    {52, QT_TRANSLATE_NOOP("EffectTable", "Slide Left"), P::Diagonal, Slide{SingleSlide, FromRight}},
    {53, QT_TRANSLATE_NOOP("EffectTable", "Slide Right"), P::Diagonal, Slide{SingleSlide, FromLeft}},
    {54, QT_TRANSLATE_NOOP("EffectTable", "Push Left1"), P::Diagonal, Push{FromRight}},
    {55, QT_TRANSLATE_NOOP("EffectTable", "Push Right1"), P::Diagonal, Push{FromLeft}},
    {56, QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Up"), P::Blind, Chevron{FromBottom}},
    {57, QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Down"), P::Blind, Chevron{FromTop}},
    {58, QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Left"), P::Blind, Chevron{FromRight}},
    {59, QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Right"), P::Blind, Chevron{FromLeft}},
    {60, QT_TRANSLATE_NOOP("EffectTable", "Random Bars Up"), P::Blocks, Bars{RandomBars, FromBottom}},
    {61, QT_TRANSLATE_NOOP("EffectTable", "Random Bars Down"), P::Blocks, Bars{RandomBars, FromTop}},
    {62, QT_TRANSLATE_NOOP("EffectTable", "Random Bars Left"), P::Blocks, Bars{RandomBars, FromRight}},
    {63, QT_TRANSLATE_NOOP("EffectTable", "Random Bars Right"), P::Blocks, Bars{RandomBars, FromLeft}},
    {64, QT_TRANSLATE_NOOP("EffectTable", "Sparkle Up"), P::Blocks, Blocks{Sparkle, FromBottom}},
    {65, QT_TRANSLATE_NOOP("EffectTable", "Sparkle Down"), P::Blocks, Blocks{Sparkle, FromTop}},
    {66, QT_TRANSLATE_NOOP("EffectTable", "Sparkle Left"), P::Blocks, Blocks{Sparkle, FromRight}},
    {67, QT_TRANSLATE_NOOP("EffectTable", "Sparkle Right"), P::Blocks, Blocks{Sparkle, FromLeft}},
    {68, QT_TRANSLATE_NOOP("EffectTable", "Clockwise"), P::Other, Radial{Clockwise}},
    {69, QT_TRANSLATE_NOOP("EffectTable", "Counterclockwise"), P::Other, Radial{Counterclockwise}},
    {70, QT_TRANSLATE_NOOP("EffectTable", "Semicircle-RL"), P::Other, Radial{FanRL}},
    {71, QT_TRANSLATE_NOOP("EffectTable", "Semicircle-LR"), P::Other, Radial{FanLR}},
    {72, QT_TRANSLATE_NOOP("EffectTable", "Semicircle-In"), P::Other, Radial{IrisIn}},
    {73, QT_TRANSLATE_NOOP("EffectTable", "Semicircle-Out"), P::Other, Radial{IrisOut}},
    {74, QT_TRANSLATE_NOOP("EffectTable", "Double Clockwise"), P::Other, Radial{DoubleClockwise}},
    {75, QT_TRANSLATE_NOOP("EffectTable", "Circular Quad"), P::Other, Radial{CircularQuad}},
    {76, QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide TL-BR"), P::Wipe, DiagonalSlide{TopLeft}},
    {77, QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide TR-BL"), P::Wipe, DiagonalSlide{TopRight}},
    {78, QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide BL-TR"), P::Wipe, DiagonalSlide{BottomLeft}},
    {79, QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide BR-TL"), P::Wipe, DiagonalSlide{BottomRight}},
    {80, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Slide"), P::Wipe, Slide{DoubleSlide, FromLeft}},
    {81, QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Slide"), P::Wipe, Slide{DoubleSlide, FromTop}},
    {82, QT_TRANSLATE_NOOP("EffectTable", "Rotate Left"), P::Other, Rotate{FromRight}},
    {83, QT_TRANSLATE_NOOP("EffectTable", "Rotate Right"), P::Other, Rotate{FromLeft}},
    {84, QT_TRANSLATE_NOOP("EffectTable", "Rotate Top"), P::Other, Rotate{FromBottom}},
    {85, QT_TRANSLATE_NOOP("EffectTable", "Rotate Bottom"), P::Other, Rotate{FromTop}},
    {86, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Center Stretch"), P::Other, Stretch{CenterStretch, FromLeft}},
    {87, QT_TRANSLATE_NOOP("EffectTable", "Vert. Center Stretch"), P::Other, Stretch{CenterStretch, FromTop}},
    {88, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Stretch to Center"), P::Other, Stretch{StretchToCenter, FromLeft}},
    {89, QT_TRANSLATE_NOOP("EffectTable", "Vert. Stretch to Center"), P::Other, Stretch{StretchToCenter, FromTop}},
    {90, QT_TRANSLATE_NOOP("EffectTable", "Blocks TB"), P::Blocks, Blocks{RowOrder, FromTop}},
    {91, QT_TRANSLATE_NOOP("EffectTable", "Blocks BT"), P::Blocks, Blocks{RowOrder, FromBottom}},
    {92, QT_TRANSLATE_NOOP("EffectTable", "Blocks LR"), P::Blocks, Blocks{RowOrder, FromLeft}},
    {93, QT_TRANSLATE_NOOP("EffectTable", "Blocks RL"), P::Blocks, Blocks{RowOrder, FromRight}},
    {94, QT_TRANSLATE_NOOP("EffectTable", "Growing Blind TB"), P::Double, Blinds{GrowingBlind, FromTop}},
    {95, QT_TRANSLATE_NOOP("EffectTable", "Growing Blind BT"), P::Double, Blinds{GrowingBlind, FromBottom}},
    {96, QT_TRANSLATE_NOOP("EffectTable", "Growing Blind LR"), P::Double, Blinds{GrowingBlind, FromLeft}},
    {97, QT_TRANSLATE_NOOP("EffectTable", "Growing Blind RL"), P::Double, Blinds{GrowingBlind, FromRight}},
    {98, QT_TRANSLATE_NOOP("EffectTable", "Roll TB"), P::Diagonal, Roll{FromTop}},
    {99, QT_TRANSLATE_NOOP("EffectTable", "Roll BT"), P::Diagonal, Roll{FromBottom}},
    {100, QT_TRANSLATE_NOOP("EffectTable", "Roll LR"), P::Diagonal, Roll{FromLeft}},
    {101, QT_TRANSLATE_NOOP("EffectTable", "Roll RL"), P::Diagonal, Roll{FromRight}},
    {102, QT_TRANSLATE_NOOP("EffectTable", "Double Pass L to R"), P::Double, BlockPasses{Wipe, FromLeft}},
    {103, QT_TRANSLATE_NOOP("EffectTable", "Double Pass R to L"), P::Double, BlockPasses{Wipe, FromRight}},
    {104, QT_TRANSLATE_NOOP("EffectTable", "Double Pass T to B"), P::Double, BlockPasses{Wipe, FromTop}},
    {105, QT_TRANSLATE_NOOP("EffectTable", "Double Pass B to T"), P::Double, BlockPasses{Wipe, FromBottom}},
    {106, QT_TRANSLATE_NOOP("EffectTable", "Double Pass Horiz. Wipe In"), P::Double, BlockPasses{HorizIn}},
    {107, QT_TRANSLATE_NOOP("EffectTable", "Double Pass Horiz. Wipe Out"), P::Double, BlockPasses{HorizOut}},
    {108, QT_TRANSLATE_NOOP("EffectTable", "Double Pass Vert. Wipe In"), P::Double, BlockPasses{VertIn}},
    {109, QT_TRANSLATE_NOOP("EffectTable", "Double Pass Vert. Wipe Out"), P::Double, BlockPasses{VertOut}},
    {110, QT_TRANSLATE_NOOP("EffectTable", "Double Pass Implode"), P::Wipe, BlockPasses{BoxIn}},
    {111, QT_TRANSLATE_NOOP("EffectTable", "Double Pass Explode"), P::Wipe, BlockPasses{BoxOut}},
    {112, QT_TRANSLATE_NOOP("EffectTable", "Horiz. Interlace Slide"), P::Other, Slide{InterlaceSlide, FromLeft}},
    {113, QT_TRANSLATE_NOOP("EffectTable", "Vert. Interlace Slide"), P::Other, Slide{InterlaceSlide, FromTop}},
};

// Compile-time check that each row's number equals its position, so kEffects[n] is effect n and
// effectNames() puts each name at its number.
constexpr bool rowsInOrder()
{
    for (size_t i = 0; i < std::size(kEffects); ++i)
        if (kEffects[i].number != int(i))
            return false;
    return true;
}
// Adding a row with a skipped or repeated number fails the build.
static_assert(rowsInOrder(), "the table is indexed by effect number");

// Compile-time check that a row has pace Instant exactly when its look holds the Instant
// alternative; in the table these are rows 0 and 51.
constexpr bool instantRowsAgree()
{
    for (const Effect &e : kEffects)
        if ((e.pace == P::Instant) != std::holds_alternative<Instant>(e.look))
            return false;
    return true;
}
// With this in place, isInstantEffect() answers for the look as well as for the pace.
static_assert(instantRowsAgree(), "an effect drawn at once has no pace, and only such an effect");

// True for 0 to 113; negatives and numbers from 114 up are outside.
bool inTable(qint32 n)
{
    return n >= 0 && n < kEffectCount;
}

} // namespace

// The extern declaration in EffectTable.h gives this constexpr definition external linkage, so
// other files can read the count, which is 114.
constexpr int kEffectCount = int(std::size(kEffects));

// Callers may therefore pass any int, including a damaged record's number, without indexing past
// the table.
const Effect &effectRow(int n)
{
    return kEffects[inTable(n) ? n : 0];
}

// Also true for any number outside the table, through effectRow()'s fallback to row 0; inside it
// only 0 and 51 qualify.
bool isInstantEffect(int n)
{
    return effectRow(n).pace == P::Instant;
}

QString effectName(int n)
{
    // There is no fallback here, unlike effectRow(): an unknown number has no name.
    if (!inTable(n))
        return {};
    // The context "EffectTable" matches the one used by the table's QT_TRANSLATE_NOOP marks, so
    // the translation of each marked name is found.
    return QCoreApplication::translate("EffectTable", kEffects[n].name);
}

// Names come in number order, so position i holds effect i's name: 114 entries, translated at the
// time of the call.
QStringList effectNames()
{
    QStringList names;
    for (int n = 0; n < kEffectCount; ++n)
        names << effectName(n);
    return names;
}

std::optional<EffectPace> effectPace(qint32 n, int effectFactor)
{
    // The factor is checked first, so an out-of-range factor gives none even for an effect that
    // has a pace.
    if (effectFactor < 0 || effectFactor > 4)
        return std::nullopt;
    // A number beyond the table (a damaged record) steps as the last group;
    // its control draws it at once all the same.
    const PaceGroup group = inTable(n) ? kEffects[n].pace : P::Other;
    // This is reached with Instant only for effects 0 and 51; an out-of-table number has already
    // become Other.
    if (group == P::Instant)
        return std::nullopt;
    // For example, effect 33 (Random Lines, group Blind) at factor 4 gives {0, 10}, and effect 200
    // at factor 2 gives Other's {1, 10}.
    return paceRow(group).byFactor[size_t(effectFactor)];
}

void SetEffect(FxImage &control, qint32 n, int effectFactor)
{
    // MEffect is written before any check, so an out-of-table number is stored as given.
    control.setMEffect(n);
    // The inTable() test matters: isInstantEffect() also says yes for out-of-table numbers, and
    // without the test those numbers would be stored as 0.
    if (inTable(n) && isInstantEffect(n)) {
        // Effect 51 is stored as 0 too; MDelay and MGrain keep the control's values.
        control.setMEffect(0);
        return;
    }
    // An out-of-table number gets Other's pace: n = 200 at factor 2 leaves MEffect 200, MDelay 1,
    // MGrain 10. A factor outside 0..4 writes neither value.
    if (const auto pace = effectPace(n, effectFactor)) {
        control.setMDelay(pace->delay);
        control.setMGrain(pace->grain);
    }
}

int transitionDurationMs(int n, int delay, int grain)
{
    // Also 0 for any number outside the table, through effectRow()'s fallback to row 0.
    if (isInstantEffect(n))
        return 0;
    // The course length of the effect's group, for example 60 for every Wipe effect.
    const qint64 units = paceRow(effectRow(n).pace).courseUnits;
    // A grain below 1 counts as 1, so the division below never divides by zero or goes negative.
    const qint64 g = std::max(1, grain);
    // Rounds up, so a last partial step counts whole: 60 units at grain 7 take 9 steps, not 8.
    const qint64 steps = (units + g - 1) / g;
    // Worked in qint64, with a negative delay counted as 0. Effect 1 at delay 5 and grain 3 runs
    // 20 steps of 10 + 5 × 10 = 60 ms, 1200 ms in all.
    const qint64 ms = steps * (kStepBaseMs + qint64(std::max(0, delay)) * kDelayUnitMs);
    // The 60 s cap also keeps the cast to int in range: a Blocks effect (900 units) at delay 10
    // and grain 1 would take 900 × 110 = 99000 ms, and gives 60000.
    return int(std::min<qint64>(ms, kMaxTransitionMs));
}
