// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameStyles.h"

#include "kit/FxImage.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <limits>

namespace {

// Name, then the ten border properties in the order of BorderStyle;
// colours are written as 0xBBGGRR colour words.
struct Row
{
    // Untranslated text; frameStyleName() translates it under the "FrameStyles" context that
    // QT_TRANSLATE_NOOP marks it with.
    const char *name;
    // Returned whole, by value, by frameStyle().
    BorderStyle style;
};

// The index is the style number and must stay in step with frameStyleNames(). Names are not
// unique: rows 9 and 59 are both "Wide Yellow", and 10 and 62 are both "Wide Green", with
// different borders, so a style is identified by number, never by name. Row 0 also serves as the
// fallback in frameStyle().
const std::array<Row, kFrameStyleCount> kRows{{
    {QT_TRANSLATE_NOOP("FrameStyles", "No Frame"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 0, 1, 0x000000, 0x000000}}, // 0
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Brn/Grey/Wht"),
     {2, 8, 0x000040, 0x000080, 4, 0x808080, 1, 2, 0xFFFFFF, 0x000000}}, // 1
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Slvr/Blk/Red"),
     {1, 6, 0x808080, 0xFFFFFF, 6, 0x000000, 1, 2, 0x0000FF, 0x0000FF}}, // 2
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Slvr/Blk/Gold"),
     {2, 7, 0x808080, 0xFFFFFF, 3, 0x000000, 1, 4, 0x008080, 0x80FFFF}}, // 3
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Cyan/Black"),
     {2, 6, 0x808000, 0xFFFF00, 2, 0x000000, 1, 6, 0x808000, 0xFFFF00}}, // 4
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Blue/Cyan"),
     {2, 6, 0x800000, 0xFF0000, 1, 0xFFFF00, 1, 6, 0x800000, 0xFF0000}}, // 5
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Blue/Red/Slvr"),
     {1, 6, 0x800000, 0x400000, 2, 0x0000FF, 1, 6, 0x808080, 0xFFFFFF}}, // 6
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Grey"),
     {2, 2, 0x404040, 0xFFFFFF, 10, 0xC0C0C0, 1, 2, 0x404040, 0xFFFFFF}}, // 7
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Purple"),
     {2, 2, 0x000000, 0xFFFFFF, 10, 0x800080, 1, 2, 0x000000, 0xFFFFFF}}, // 8
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Yellow"),
     {2, 2, 0x808080, 0xFFFFFF, 10, 0xC0FFFF, 1, 2, 0x808080, 0xFFFFFF}}, // 9
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Green"),
     {2, 2, 0x404040, 0xFFFFFF, 10, 0x808000, 1, 2, 0x404040, 0xFFFFFF}}, // 10
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Yellow"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0x00FFFF, 0x004040}}, // 11
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Grey"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0xC0C0C0, 0x404040}}, // 12
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Red"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0xC0C0FF, 0x000080}}, // 13
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Blue"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0xFFFFC0, 0x800000}}, // 14
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Turquoise"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0xC0C000, 0x404000}}, // 15
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Fuscia"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0xFF00FF, 0x400040}}, // 16
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Green"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0xC0FFC0, 0x008000}}, // 17
    {QT_TRANSLATE_NOOP("FrameStyles", "Border-Black"),
     {0, 1, 0x000000, 0x000000, 0, 0x000000, 1, 3, 0xFFFFFF, 0x000000}}, // 18
    {QT_TRANSLATE_NOOP("FrameStyles", "Raised-Fuscia"),
     {1, 3, 0xFF00FF, 0x400040, 1, 0xC0C0C0, 1, 3, 0x800080, 0xFF00FF}}, // 19
    {QT_TRANSLATE_NOOP("FrameStyles", "Inset-Yellow"),
     {1, 3, 0x000000, 0x808080, 1, 0x80FFFF, 1, 3, 0x000000, 0x808080}}, // 20
    {QT_TRANSLATE_NOOP("FrameStyles", "Inset-Cyan"),
     {1, 3, 0x000000, 0x808080, 1, 0xFFFF00, 1, 3, 0x000000, 0x808080}}, // 21
    {QT_TRANSLATE_NOOP("FrameStyles", "Raised-Metal"),
     {1, 3, 0x000000, 0xC0C0C0, 2, 0xFFFFFF, 1, 3, 0xC0C0C0, 0x404040}}, // 22
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Black"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x000000, 1, 1, 0x808080, 0xFFFFFF}}, // 23
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Dk. Gray"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x808080, 1, 1, 0x808080, 0xFFFFFF}}, // 24
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Lt. Gray"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xE0E0E0, 1, 1, 0x808080, 0xFFFFFF}}, // 25
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Red"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x0000FF, 1, 1, 0x808080, 0xFFFFFF}}, // 26
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Lt. Red"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xC0C0FF, 1, 1, 0x808080, 0xFFFFFF}}, // 27
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Dk. Red"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x0000C0, 1, 1, 0x808080, 0xFFFFFF}}, // 28
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Blue"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xFF0000, 1, 1, 0x808080, 0xFFFFFF}}, // 29
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Lt. Blue"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xFF8080, 1, 1, 0x808080, 0xFFFFFF}}, // 30
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Dk. Blue"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xC00000, 1, 1, 0x808080, 0xFFFFFF}}, // 31
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Cyan"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xFFFF00, 1, 1, 0x808080, 0xFFFFFF}}, // 32
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Lt. Cyan"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xFFFFC0, 1, 1, 0x808080, 0xFFFFFF}}, // 33
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Dk. Cyan"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xC0C000, 1, 1, 0x808080, 0xFFFFFF}}, // 34
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Fuscia"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xFF00FF, 1, 1, 0x808080, 0xFFFFFF}}, // 35
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Lt. Fuscia"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xFFC0FF, 1, 1, 0x808080, 0xFFFFFF}}, // 36
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Dk. Fuscia"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xC000C0, 1, 1, 0x808080, 0xFFFFFF}}, // 37
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Yellow"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x00FFFF, 1, 1, 0x808080, 0xFFFFFF}}, // 38
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Lt. Yellow"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xC0FFFF, 1, 1, 0x808080, 0xFFFFFF}}, // 39
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Dk. Yellow"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x00C0C0, 1, 1, 0x808080, 0xFFFFFF}}, // 40
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Green"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x00C000, 1, 1, 0x808080, 0xFFFFFF}}, // 41
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Lt. Green"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0xC0FFC0, 1, 1, 0x808080, 0xFFFFFF}}, // 42
    {QT_TRANSLATE_NOOP("FrameStyles", "Matte Dk. Green"),
     {2, 1, 0x808080, 0xFFFFFF, 15, 0x008000, 1, 1, 0x808080, 0xFFFFFF}}, // 43
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Black"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x000000, 0, 1, 0x808080, 0xFFFFFF}}, // 44
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Dk. Gray"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x808080, 0, 1, 0x808080, 0xFFFFFF}}, // 45
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Lt. Gray"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xE0E0E0, 0, 1, 0x808080, 0xFFFFFF}}, // 46
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Red"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x0000FF, 0, 1, 0x808080, 0xFFFFFF}}, // 47
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Lt. Red"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xC0C0FF, 0, 1, 0x808080, 0xFFFFFF}}, // 48
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Dk. Red"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x0000C0, 0, 1, 0x808080, 0xFFFFFF}}, // 49
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Blue"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xFF0000, 0, 1, 0x808080, 0xFFFFFF}}, // 50
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Lt. Blue"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xFF8080, 0, 1, 0x808080, 0xFFFFFF}}, // 51
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Dk. Blue"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xC00000, 0, 1, 0x808080, 0xFFFFFF}}, // 52
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Cyan"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xFFFF00, 0, 1, 0x808080, 0xFFFFFF}}, // 53
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Lt. Cyan"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xFFFFC0, 0, 1, 0x808080, 0xFFFFFF}}, // 54
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Dk. Cyan"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xC0C000, 0, 1, 0x808080, 0xFFFFFF}}, // 55
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Fuscia"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xFF00FF, 0, 1, 0x808080, 0xFFFFFF}}, // 56
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Lt. Fuscia"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xFFC0FF, 0, 1, 0x808080, 0xFFFFFF}}, // 57
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Dk. Fuscia"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xC000C0, 0, 1, 0x808080, 0xFFFFFF}}, // 58
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Yellow"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x00FFFF, 0, 1, 0x808080, 0xFFFFFF}}, // 59
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Lt. Yellow"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xC0FFFF, 0, 1, 0x808080, 0xFFFFFF}}, // 60
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Dk. Yellow"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x00C0C0, 0, 1, 0x808080, 0xFFFFFF}}, // 61
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Green"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x00C000, 0, 1, 0x808080, 0xFFFFFF}}, // 62
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Lt. Green"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0xC0FFC0, 0, 1, 0x808080, 0xFFFFFF}}, // 63
    {QT_TRANSLATE_NOOP("FrameStyles", "Wide Dk. Green"),
     {0, 1, 0x808080, 0xFFFFFF, 15, 0x008000, 0, 1, 0x808080, 0xFFFFFF}}, // 64
}};

} // namespace

QString frameStyleName(int n)
{
    // Negative numbers and numbers of 65 and above return an empty string instead of reading past
    // kRows.
    if (n < 0 || n >= kFrameStyleCount)
        return {};
    // Uses the same context string as the marks in kRows; another context would find no
    // translation and return the source text.
    return QCoreApplication::translate("FrameStyles", kRows[size_t(n)].name);
}

// Builds all 65 names in row order, so a list index is directly a style number for frameStyle().
QStringList frameStyleNames()
{
    QStringList names;
    for (int n = 0; n < kFrameStyleCount; ++n)
        names << frameStyleName(n);
    return names;
}

BorderStyle frameStyle(int n)
{
    // A number outside 1..64 falls back to row 0 instead of failing, so frameStyle(-3) and
    // frameStyle(65) both return the "No Frame" row. 0 reaches row 0 through the same fallback.
    return kRows[size_t(n >= 1 && n < kFrameStyleCount ? n : 0)].style;
}

// Reads a frame number from a QVariant holding text or a number. Every failure gives 0, which
// frameStyle() maps to row 0.
qint32 frameNumber(const QVariant &frameNum)
{
    // A variant with no value, or one QVariant reports as null, is 0 before any conversion is
    // tried.
    if (!frameNum.isValid() || frameNum.isNull())
        return 0;
    double value = 0;
    bool ok = false;
    // Text is parsed here instead of by QVariant's own conversion, trying a whole number first and
    // a decimal one second.
    if (frameNum.typeId() == QMetaType::QString) {
        // Surrounding blanks are removed, so " 7 " reads as 7. Empty text fails both parses below
        // and gives 0.
        const QString text = frameNum.toString().trimmed();
        value = double(text.toLongLong(&ok));
        if (!ok)
            value = text.toDouble(&ok);
    } else {
        // Any other type uses QVariant's own conversion to double; ok comes back false for a type
        // it cannot convert.
        value = frameNum.toDouble(&ok);
    }
    // NaN fails both comparisons in the range test below and would reach the cast, so failed
    // parses, infinities and NaN give 0 here first.
    if (!ok || !std::isfinite(value))
        return 0;
    // nearbyint follows the current floating-point rounding mode. Under the default
    // round-to-nearest, halves go to even: 12.5 gives 12 and 13.5 gives 14.
    value = std::nearbyint(value);
    // Checked after rounding, so 2147483647.4 rounds to 2147483647 and is kept, while 2147483648
    // gives 0. This also keeps the cast below from overflowing, including for whole-number text
    // too large for qint32.
    if (value < double(std::numeric_limits<qint32>::min()) || value > double(std::numeric_limits<qint32>::max()))
        return 0;
    // Any qint32 can come back, such as 200 or -1; whether it names a table row is left to
    // frameStyle().
    return qint32(value);
}

void ApplyFrameStyle(FxImage &control, const QVariant &frameNum)
{
    // An unreadable or out-of-range frameNum ends as row 0 ("No Frame") passed to
    // setBorderStyle(), so the control's border is replaced on every call, never left as it was.
    control.setBorderStyle(frameStyle(frameNumber(frameNum)));
}
