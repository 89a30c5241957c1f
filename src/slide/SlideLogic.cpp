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
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

int drawEffect(qint32 &lastRandomEffect, RandomSource &random)
{
    int n = 0;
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
    if (!options.Effects) {
        choice.picture = 0;
        return choice;
    }
    choice.back = options.BackSequence != 0 ? drawEffect(lastRandomEffect, random) : options.BackEffect;
    switch (options.EffectSequence) {
    case 0:
        choice.picture = drawEffect(lastRandomEffect, random);
        break;
    case 1:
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

QRect PlacePicture(QSize natural, QSize screen, int marqueeHeight)
{
    const double factor = sizeFactor(screen.width());
    int width = static_cast<int>(roundHalfEven(factor * natural.width()));
    int height = static_cast<int>(roundHalfEven(factor * natural.height()));

    const int roomHeight = marqueeHeight > 0 ? screen.height() - marqueeHeight : screen.height();
    if ((width > screen.width() || height > roomHeight) && natural.width() > 0 && natural.height() > 0
        && roomHeight > 0) {
        const double scale = std::min(double(screen.width()) / natural.width(),
                                      double(roomHeight) / natural.height());
        // The longer side meets the limit exactly; the other follows the proportions.
        width = std::clamp(int(std::floor(natural.width() * scale + 1e-9)), 1, screen.width());
        height = std::clamp(int(std::floor(natural.height() * scale + 1e-9)), 1, roomHeight);
    }

    const int left = (screen.width() - width) / 2;
    int top = (screen.height() - height) / 2;
    if (marqueeHeight > 0)
        top = static_cast<int>(roundHalfEven(top - (marqueeHeight / 2.0 + 1)));
    return QRect(left, top, width, height);
}

QString captionText(const QVariant &title, const QVariant &artist, const QVariant &model)
{
    static const QString separator = QStringLiteral("  ***  ");
    QString text = title.isNull() ? QString() : title.toString();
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
