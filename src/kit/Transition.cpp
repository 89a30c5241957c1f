// SPDX-License-Identifier: GPL-3.0-or-later
#include "Transition.h"

#include "EffectTable.h"
#include "TransitionFamilies.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace fxdraw;

void drawTransition(QPainter &painter, const QRect &rect, int effect, double progress, const QImage &from,
                    const QImage &to, quint32 seed, const QColor &fromFill, const QColor &toFill)
{
    // Nothing is drawn for an empty rectangle, and the painter is left untouched.
    if (rect.isEmpty())
        return;
    // A NaN or infinite progress is taken as 1.0, the finished state. Finite values are clamped to
    // 0..1.
    const double t = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
    const Look &look = effectRow(effect).look;
    // The clip, translation, pen and render hint set below are undone by the restore at the end,
    // so the caller's painter comes back unchanged.
    painter.save();
    // A clip costs on every drawing call; a frame that fills its whole target
    // needs none, since the target itself cuts off whatever lies outside.
    const bool wholeTarget = !painter.hasClipping() && painter.device()
        && rect == QRect(QPoint(0, 0), QSize(painter.device()->width(), painter.device()->height()));
    if (!wholeTarget)
        painter.setClipRect(rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // From here on, the families draw in coordinates from (0, 0) to the rectangle's width and
    // height.
    painter.translate(rect.topLeft());
    painter.setPen(Qt::NoPen);
    // Scaled pictures are filtered; plain copies are not affected.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A fill colour is passed only for a side whose picture is null; a side with a picture gets an
    // invalid QColor.
    const Frame f{painter,
                  rect.width(),
                  rect.height(),
                  from,
                  to,
                  t,
                  seed,
                  from.isNull() ? fromFill : QColor(),
                  to.isNull() ? toFill : QColor()};
    // The end state is tested first, so an Instant look shows neuAll even at progress 0.
    if (t >= 1.0 || std::holds_alternative<Instant>(look))
        f.neuAll();
    else if (t <= 0.0)
        f.oldAll();
    else
        std::visit([&f](const auto &family) { draw(f, family); }, look);
    painter.restore();
}

QImage toTransitionFormat(const QImage &image, const QSize &size)
{
    // Returns a null image for a null picture or an empty size. Scaling ignores the aspect ratio,
    // so the result always covers exactly the given size.
    if (image.isNull() || size.isEmpty())
        return {};
    QImage scaled = image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Opaque pictures stay opaque so copies of them are plain memory copies.
    return scaled.convertToFormat(scaled.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
}

QImage renderTransitionFrame(int effect, double progress, const QImage &from, const QImage &to, quint32 seed,
                             const QColor &fromFill, const QColor &toFill)
{
    // The frame takes the size of the new picture, or of the old one when the new one is null.
    const QSize size = to.isNull() ? from.size() : to.size();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent leaves any area that no family paints transparent in the result.
    out.fill(Qt::transparent);
    QPainter p(&out);
    drawTransition(p, out.rect(), effect, progress, toTransitionFormat(from, size), toTransitionFormat(to, size), seed,
                   fromFill, toFill);
    p.end();
    return out;
}

// Returns the single colour when every pixel matches the top-left one and that pixel is opaque;
// otherwise it returns an invalid QColor.
QColor plainColour(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage img = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    // The top byte of an RGB32 pixel is unused, so it is forced to 0xff here and masked out in the
    // comparison below.
    const QRgb first = img.pixel(0, 0) | (img.format() == QImage::Format_RGB32 ? 0xff000000u : 0u);
    if (qAlpha(first) != 255)
        return {};
    const QRgb mask = img.format() == QImage::Format_RGB32 ? 0x00ffffffu : 0xffffffffu;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] ^ first) & mask)
                return {};
    }
    return QColor::fromRgb(first);
}
