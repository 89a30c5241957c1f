// SPDX-License-Identifier: GPL-3.0-or-later
#include "EffectTable.h"

#include "kit/FxImage.h"

#include <QCoreApplication>

#include <array>

namespace {

// The position of a name is its effect number, and effectNames() lists them in this order, so an
// entry may only be appended, never inserted or moved. QT_TRANSLATE_NOOP only marks each string
// for extraction under the "EffectTable" context. The text is translated at lookup in
// effectName(), which must use the same context string or no translation is found.
const std::array<const char *, kEffectNameCount> kNames{{
    QT_TRANSLATE_NOOP("EffectTable", "No Effect"),                   // 0
    QT_TRANSLATE_NOOP("EffectTable", "Left To Right"),               // 1
    QT_TRANSLATE_NOOP("EffectTable", "Right To Left"),               // 2
    QT_TRANSLATE_NOOP("EffectTable", "Top To Bottom"),               // 3
    QT_TRANSLATE_NOOP("EffectTable", "Bottom To Top"),               // 4
    QT_TRANSLATE_NOOP("EffectTable", "Horizontal Wipe In"),          // 5
    QT_TRANSLATE_NOOP("EffectTable", "Horizontal Wipe Out"),         // 6
    QT_TRANSLATE_NOOP("EffectTable", "Vertical Wipe In"),            // 7
    QT_TRANSLATE_NOOP("EffectTable", "Vertical Wipe Out"),           // 8
    QT_TRANSLATE_NOOP("EffectTable", "Slide Up"),                    // 9
    QT_TRANSLATE_NOOP("EffectTable", "Slide Down"),                  // 10
    QT_TRANSLATE_NOOP("EffectTable", "Push Up1"),                    // 11
    QT_TRANSLATE_NOOP("EffectTable", "Push Down1"),                  // 12
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal TL - BR"),            // 13
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal BL - TR"),            // 14
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal TR - BL"),            // 15
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal BR - TL"),            // 16
    QT_TRANSLATE_NOOP("EffectTable", "Double Diag. TL - BR"),        // 17
    QT_TRANSLATE_NOOP("EffectTable", "Double Diag. TR - BL"),        // 18
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal Out TL-BR"),          // 19
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal Out TR-BL"),          // 20
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal Quad."),              // 21
    QT_TRANSLATE_NOOP("EffectTable", "Explode"),                     // 22
    QT_TRANSLATE_NOOP("EffectTable", "Implode"),                     // 23
    QT_TRANSLATE_NOOP("EffectTable", "Zoom Out1"),                   // 24
    QT_TRANSLATE_NOOP("EffectTable", "Zoom In1"),                    // 25
    QT_TRANSLATE_NOOP("EffectTable", "Corners Out"),                 // 26
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Interlace"),            // 27
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Interlace"),             // 28
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Pass 2"),        // 29
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Pass 2"),         // 30
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Pass"),          // 31
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Pass"),           // 32
    QT_TRANSLATE_NOOP("EffectTable", "Random Lines"),                // 33
    QT_TRANSLATE_NOOP("EffectTable", "Horizontal Blind"),            // 34
    QT_TRANSLATE_NOOP("EffectTable", "Vertical Blind"),              // 35
    QT_TRANSLATE_NOOP("EffectTable", "Double Blind"),                // 36
    QT_TRANSLATE_NOOP("EffectTable", "Swirl In"),                    // 37
    QT_TRANSLATE_NOOP("EffectTable", "Swirl Out"),                   // 38
    QT_TRANSLATE_NOOP("EffectTable", "Random Block"),                // 39
    QT_TRANSLATE_NOOP("EffectTable", "Checkerboard"),                // 40
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Wipe"),           // 41
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Wipe"),          // 42
    QT_TRANSLATE_NOOP("EffectTable", "Kaleidoscope"),                // 43
    QT_TRANSLATE_NOOP("EffectTable", "Double Wipe Out"),             // 44
    QT_TRANSLATE_NOOP("EffectTable", "Double Wipe In"),              // 45
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Squash1"),               // 46
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Pull1"),                 // 47
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Squash1"),              // 48
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Pull1"),                // 49
    QT_TRANSLATE_NOOP("EffectTable", "Drip"),                        // 50
    QT_TRANSLATE_NOOP("EffectTable", "No Picture2"),                 // 51
    QT_TRANSLATE_NOOP("EffectTable", "Slide Left"),                  // 52
    QT_TRANSLATE_NOOP("EffectTable", "Slide Right"),                 // 53
    QT_TRANSLATE_NOOP("EffectTable", "Push Left1"),                  // 54
    QT_TRANSLATE_NOOP("EffectTable", "Push Right1"),                 // 55
    QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Up"),             // 56
    QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Down"),           // 57
    QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Left"),           // 58
    QT_TRANSLATE_NOOP("EffectTable", "Double Diag. Right"),          // 59
    QT_TRANSLATE_NOOP("EffectTable", "Random Bars Up"),              // 60
    QT_TRANSLATE_NOOP("EffectTable", "Random Bars Down"),            // 61
    QT_TRANSLATE_NOOP("EffectTable", "Random Bars Left"),            // 62
    QT_TRANSLATE_NOOP("EffectTable", "Random Bars Right"),           // 63
    QT_TRANSLATE_NOOP("EffectTable", "Sparkle Up"),                  // 64
    QT_TRANSLATE_NOOP("EffectTable", "Sparkle Down"),                // 65
    QT_TRANSLATE_NOOP("EffectTable", "Sparkle Left"),                // 66
    QT_TRANSLATE_NOOP("EffectTable", "Sparkle Right"),               // 67
    QT_TRANSLATE_NOOP("EffectTable", "Clockwise"),                   // 68
    QT_TRANSLATE_NOOP("EffectTable", "Counterclockwise"),            // 69
    QT_TRANSLATE_NOOP("EffectTable", "Semicircle-RL"),               // 70
    QT_TRANSLATE_NOOP("EffectTable", "Semicircle-LR"),               // 71
    QT_TRANSLATE_NOOP("EffectTable", "Semicircle-In"),               // 72
    QT_TRANSLATE_NOOP("EffectTable", "Semicircle-Out"),              // 73
    QT_TRANSLATE_NOOP("EffectTable", "Double Clockwise"),            // 74
    QT_TRANSLATE_NOOP("EffectTable", "Circular Quad"),               // 75
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide TL-BR"),        // 76
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide TR-BL"),        // 77
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide BL-TR"),        // 78
    QT_TRANSLATE_NOOP("EffectTable", "Diagonal Slide BR-TL"),        // 79
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Double Slide"),         // 80
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Double Slide"),          // 81
    QT_TRANSLATE_NOOP("EffectTable", "Rotate Left"),                 // 82
    QT_TRANSLATE_NOOP("EffectTable", "Rotate Right"),                // 83
    QT_TRANSLATE_NOOP("EffectTable", "Rotate Top"),                  // 84
    QT_TRANSLATE_NOOP("EffectTable", "Rotate Bottom"),               // 85
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Center Stretch"),       // 86
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Center Stretch"),        // 87
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Stretch to Center"),    // 88
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Stretch to Center"),     // 89
    QT_TRANSLATE_NOOP("EffectTable", "Blocks TB"),                   // 90
    QT_TRANSLATE_NOOP("EffectTable", "Blocks BT"),                   // 91
    QT_TRANSLATE_NOOP("EffectTable", "Blocks LR"),                   // 92
    QT_TRANSLATE_NOOP("EffectTable", "Blocks RL"),                   // 93
    QT_TRANSLATE_NOOP("EffectTable", "Growing Blind TB"),            // 94
    QT_TRANSLATE_NOOP("EffectTable", "Growing Blind BT"),            // 95
    QT_TRANSLATE_NOOP("EffectTable", "Growing Blind LR"),            // 96
    QT_TRANSLATE_NOOP("EffectTable", "Growing Blind RL"),            // 97
    QT_TRANSLATE_NOOP("EffectTable", "Roll TB"),                     // 98
    QT_TRANSLATE_NOOP("EffectTable", "Roll BT"),                     // 99
    QT_TRANSLATE_NOOP("EffectTable", "Roll LR"),                     // 100
    QT_TRANSLATE_NOOP("EffectTable", "Roll RL"),                     // 101
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass L to R"),          // 102
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass R to L"),          // 103
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass T to B"),          // 104
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass B to T"),          // 105
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass Horiz. Wipe In"),  // 106
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass Horiz. Wipe Out"), // 107
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass Vert. Wipe In"),   // 108
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass Vert. Wipe Out"),  // 109
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass Implode"),         // 110
    QT_TRANSLATE_NOOP("EffectTable", "Double Pass Explode"),         // 111
    QT_TRANSLATE_NOOP("EffectTable", "Horiz. Interlace Slide"),      // 112
    QT_TRANSLATE_NOOP("EffectTable", "Vert. Interlace Slide"),       // 113
}};

// Pace groups: MDelay / MGrain for EffectFactor 0..4.
using PaceRow = std::array<EffectPace, 5>;
// Each row holds {delay, grain} pairs indexed by EffectFactor, so kPaceWipes at factor 2 gives
// delay 5 and grain 3. From factor 0 to 4 this row's delay falls from 10 to 0 while its grain
// rises from 1 to 7.
constexpr PaceRow kPaceWipes{{{10, 1}, {7, 2}, {5, 3}, {2, 5}, {0, 7}}};
// The grain is 10 at every factor here; only the delay changes, from 10 down to 0.
constexpr PaceRow kPaceBlinds{{{10, 10}, {7, 10}, {5, 10}, {2, 10}, {0, 10}}};
// The grain stays 3 through factor 3 and becomes 10 only at factor 4, where the delay has already
// reached 0.
constexpr PaceRow kPaceDoubles{{{15, 3}, {10, 3}, {5, 3}, {0, 3}, {0, 10}}};
// The delay is 0 at every factor except 3, where it is 3; the grain rises from 3 to 15.
constexpr PaceRow kPaceDiagonals{{{0, 3}, {0, 7}, {0, 10}, {3, 10}, {0, 15}}};
// Delay and grain both grow with the factor here, from {0, 10} at factor 0 to {5, 20} at factor 4.
constexpr PaceRow kPaceBlocks{{{0, 10}, {0, 15}, {1, 15}, {3, 20}, {5, 20}}};
// Serves every number that paceGroup() places in no other group, including 0, 51 and numbers
// outside 0..113.
constexpr PaceRow kPaceOther{{{5, 10}, {3, 10}, {1, 10}, {0, 10}, {0, 15}}};

// Inclusive at both ends: in(12, 1, 12) is true.
bool in(qint32 n, qint32 lo, qint32 hi)
{
    return n >= lo && n <= hi;
}

// Maps an effect number to one of the six pace rows. The sets tested below do not overlap, so the
// order of the tests does not change the result. A row's name does not limit its members; for
// example, kPaceDiagonals also serves 27..32, 52..55 and 98..101.
const PaceRow &paceGroup(qint32 n)
{
    if (in(n, 1, 12) || n == 22 || n == 23 || n == 26 || in(n, 76, 81) || n == 110 || n == 111)
        return kPaceWipes;
    if (in(n, 33, 36) || in(n, 56, 59))
        return kPaceBlinds;
    if (in(n, 40, 49) || in(n, 94, 97) || in(n, 102, 109))
        return kPaceDoubles;
    if (in(n, 13, 21) || n == 24 || n == 25 || in(n, 27, 32) || in(n, 52, 55) || in(n, 98, 101))
        return kPaceDiagonals;
    // Of the 50s, only 50 itself is here; 52..55 take the diagonal row and 56..59 the blinds row.
    if (in(n, 37, 39) || n == 50 || in(n, 60, 67) || in(n, 90, 93))
        return kPaceBlocks;
    // Reached by 68..75, 82..89, 112 and 113, and by 0 and 51, which effectPace() turns away
    // before calling here.
    return kPaceOther;
}

} // namespace

// Returns the name in the current UI language, looked up under the same "EffectTable" context that
// marks it in kNames.
QString effectName(int n)
{
    // Negative numbers and numbers of 114 and above return an empty string instead of indexing
    // past the array.
    if (n < 0 || n >= kEffectNameCount)
        return {};
    return QCoreApplication::translate("EffectTable", kNames[size_t(n)]);
}

// Builds all 114 names in effect-number order, so a list row's index is the n that effectPace()
// and SetEffect() take.
QStringList effectNames()
{
    QStringList names;
    for (int n = 0; n < kEffectNameCount; ++n)
        names << effectName(n);
    return names;
}

// Looks up the pace in two steps: paceGroup() picks the row from the effect number, then
// effectFactor picks the entry.
std::optional<EffectPace> effectPace(qint32 n, int effectFactor)
{
    // Effects 0 and 51 have no pace. Neither does a factor outside 0..4, which would index past
    // the five-entry row. Numbers outside 0..113 are not turned away here and take kPaceOther.
    if (n == 0 || n == 51 || effectFactor < 0 || effectFactor > 4)
        return std::nullopt;
    // Example: effectPace(40, 4) finds 40 in 40..49, so kPaceDoubles[4] gives {0, 10}.
    return paceGroup(n)[size_t(effectFactor)];
}

void SetEffect(FxImage &control, qint32 n, int effectFactor)
{
    // MEffect is written before the pace is looked up. A factor outside 0..4 therefore changes the
    // effect but leaves MDelay and MGrain as they were.
    control.setMEffect(n);
    // Both 0 and 51 end with MEffect 0, and in both cases MDelay and MGrain keep the control's
    // earlier values.
    if (n == 0 || n == 51) {
        control.setMEffect(0);
        return;
    }
    // Example: n = 34 with factor 1 gives kPaceBlinds[1], so MDelay becomes 7 and MGrain 10.
    if (const auto pace = effectPace(n, effectFactor)) {
        control.setMDelay(pace->delay);
        control.setMGrain(pace->grain);
    }
}
