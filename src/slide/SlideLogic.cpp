// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlideLogic.h"

#include "platform/Clock.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace slide {

namespace {

// A stored number as a whole number; outside data may hold anything.
std::optional<qlonglong> wholeNumber(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    // Null gives no number rather than 0, and so does text that does not read as one, such as
    // "abc".
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

int drawEffect(qint32 &lastRandomEffect, RandomSource &random)
{
    int n = 0;
    // Drawn again until it differs from the last number, whichever of back or picture drew that
    // number.
    do {
        n = static_cast<int>(roundHalfEven(random.uniform() * 112 + 1));
    } while (n == lastRandomEffect);
    lastRandomEffect = n;
    return n;
}

EffectChoice chooseEffects(const EffectOptions &options, const QVariant &imageEffect, qint32 &lastRandomEffect,
                           RandomSource &random)
{
    EffectChoice choice;
    // With effects off, back stays 0 and the picture gets 0, not no value, so it does not keep its
    // previous effect.
    if (!options.Effects) {
        choice.picture = 0;
        return choice;
    }
    // The background draws first, so when both are random the picture's draw avoids the
    // background's number.
    choice.back = options.BackSequence != 0 ? drawEffect(lastRandomEffect, random) : options.BackEffect;
    switch (options.EffectSequence) {
    case 0: choice.picture = drawEffect(lastRandomEffect, random); break;
    case 1:
        // No stored whole number leaves the picture without a value; a huge one is clamped before
        // the cast so it cannot wrap.
        if (const auto n = wholeNumber(imageEffect))
            choice.picture = static_cast<int>(std::clamp<qlonglong>(*n, INT_MIN, INT_MAX));
        break;
    default:
        // The effect in force on the background: 51 is stored there as 0.
        if (options.BackSequence != 0)
            choice.picture = choice.back == 51 ? 0 : choice.back;
        else
            choice.picture = options.BackEffect;
        break;
    }
    return choice;
}

double sizeFactor(int screenWidth)
{
    if (screenWidth <= 640)
        return 0.8;
    if (screenWidth <= 800)
        return 1.0;
    return 1.2;
}

QSize pictureRoom(QSize screen, int marqueeHeight, int frame)
{
    // A negative frame counts as none, and a caption taller than the frame takes the frame's place
    // at the bottom: 800x600 with frame 10 and caption 30 gives 780x560.
    frame = std::max(0, frame);
    const int bottom = std::max(frame, marqueeHeight);
    return QSize(std::max(1, screen.width() - 2 * frame), std::max(1, screen.height() - frame - bottom));
}

QRect PlacePicture(QSize natural, QSize screen, int marqueeHeight, int frame)
{
    // At 1024 wide the factor is 1.2, so a 400x300 picture becomes 480x360, centred at 272,204; a
    // 20-pixel caption raises it to 272,193.
    const double factor = sizeFactor(screen.width());
    int width = static_cast<int>(roundHalfEven(factor * natural.width()));
    int height = static_cast<int>(roundHalfEven(factor * natural.height()));

    const QSize room = pictureRoom(screen, marqueeHeight, frame);
    if ((width > room.width() || height > room.height()) && natural.width() > 0 && natural.height() > 0) {
        // 2000x1000 at 1.2 is too big for a 1004x748 room (1024x768 screen, frame 10); scale 0.502
        // gives 1004x502. The 1e-9 stops a product a hair under a whole number from flooring one
        // short.
        const double scale = std::min(double(room.width()) / natural.width(), double(room.height()) / natural.height());
        // The longer side meets the limit exactly; the other follows the proportions.
        width = std::clamp(int(std::floor(natural.width() * scale + 1e-9)), 1, room.width());
        height = std::clamp(int(std::floor(natural.height() * scale + 1e-9)), 1, room.height());
    }

    int left = (screen.width() - width) / 2;
    int top = (screen.height() - height) / 2;
    if (marqueeHeight > 0)
        top = static_cast<int>(roundHalfEven(top - (marqueeHeight / 2.0 + 1)));
    // Raising by the caption may lift a tall picture over the top frame.
    const int inset = std::max(0, frame);
    // Without these checks, a picture with a zero side that skipped the scaling could hand clamp a
    // lower bound above its upper one.
    if (width <= room.width())
        left = std::clamp(left, inset, inset + room.width() - width);
    if (height <= room.height())
        top = std::clamp(top, inset, inset + room.height() - height);
    return QRect(left, top, width, height);
}

QString captionText(const QVariant &title, const QVariant &artist, const QVariant &model)
{
    static const QString separator = QStringLiteral("  ***  ");
    QString text = title.isNull() ? QString() : title.toString();
    // A separator goes only between parts with text: a null title and artist "A" give just "Artist
    // - A".
    if (!artist.isNull()) {
        if (!text.isEmpty())
            text += separator;
        text += QStringLiteral("Artist - ") + artist.toString();
    }
    if (!model.isNull()) {
        if (!text.isEmpty())
            text += separator;
        text += QStringLiteral("Model - ") + model.toString();
    }
    return text;
}

} // namespace slide
