// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureDecode.h"

#include "kit/PictureProbe.h"

#include <Magick++.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("PictureDecode", text); }

DecodedPicture failure(const QString &error) { return {QImage(), error}; }

DecodedPicture finish(QImage image, QSize bounding)
{
    if (image.isNull())
        return failure(tr("The picture could not be decoded."));
    const QSize target = boundedSize(image.size(), bounding);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
    return {image, QString()};
}

DecodedPicture decodeWithQt(const QByteArray &data, PictureKind kind, QSize bounding)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatFor(kind));
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && !pictureSizeAcceptable(natural))
        return failure(tr("The picture claims a size of %1 × %2 pixels, which is refused.")
                           .arg(natural.width())
                           .arg(natural.height()));
    if (natural.isValid() && bounding.isValid() && !bounding.isEmpty()) {
        // The bounding box applies to the picture as shown, after EXIF turning.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize shownBounding = turned ? bounding.transposed() : bounding;
        const QSize target = boundedSize(natural, shownBounding);
        if (target != natural)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return failure(tr("The picture could not be decoded: %1").arg(reader.errorString()));
    return finish(std::move(image), bounding);
}

// A metafile has no pixel size of its own: it is drawn at 72 dots per inch,
// but never larger than it will be shown nor above kMaxVectorPixels, since
// drawing a huge canvas only to shrink it costs seconds.
inline constexpr double kMaxVectorPixels = 16e6;

double metafileDensity(const Magick::Blob &blob, QSize bounding)
{
    Magick::Image probe;
    probe.quiet(true);
    probe.magick("WMF");
    probe.ping(blob);
    const double w = probe.columns(), h = probe.rows();
    if (w < 1 || h < 1)
        return 72;
    double scale = std::min(1.0, std::sqrt(kMaxVectorPixels / (w * h)));
    if (bounding.isValid() && !bounding.isEmpty())
        scale = std::min({scale, bounding.width() / w, bounding.height() / h});
    // Rounded up so the drawing is at least as large as wanted; finish() trims it.
    return std::max(1.0, std::ceil(72 * scale));
}

DecodedPicture decodeWithMagick(const QByteArray &data, PictureKind kind, QSize bounding)
{
    try {
        const Magick::Blob blob(data.constData(), size_t(data.size()));
        Magick::Image picture;
        picture.quiet(true);
        try {
            if (kind == PictureKind::Wmf) {
                const double dpi = metafileDensity(blob, bounding);
                picture.density(Magick::Geometry(unsigned(dpi), unsigned(dpi)));
            }
            picture.read(blob, Magick::Geometry(), kind == PictureKind::Pcx ? "PCX" : "WMF");
        } catch (const Magick::Warning &) {
            // A warning still leaves a usable picture (say, a short last line).
        }
        const QSize size(int(picture.columns()), int(picture.rows()));
        if (!pictureSizeAcceptable(size))
            return failure(tr("The picture could not be decoded."));
        QImage image(size, QImage::Format_ARGB32);
        if (image.isNull())
            return failure(tr("Not enough memory for the picture."));
        // ARGB32 is stored as B, G, R, A bytes on little-endian machines.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        for (int y = 0; y < size.height(); ++y)
            picture.write(0, y, unsigned(size.width()), 1, "BGRA", Magick::CharPixel,
                          image.scanLine(y));
        if (!picture.matte())
            image.reinterpretAsFormat(QImage::Format_RGB32);
        return finish(std::move(image), bounding);
    } catch (const std::exception &e) {
        return failure(tr("The picture could not be decoded: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

QSize boundedSize(QSize natural, QSize bounding)
{
    if (!bounding.isValid() || bounding.isEmpty()
        || (natural.width() <= bounding.width() && natural.height() <= bounding.height()))
        return natural;
    return natural.scaled(bounding, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

void initPictureDecoding(const char *argv0, const QString &magickConfigDir)
{
    if (!magickConfigDir.isEmpty())
        qputenv("MAGICK_CONFIGURE_PATH", magickConfigDir.toLocal8Bit());
    Magick::InitializeMagick(argv0);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, kMaxPictureSide);
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, kMaxPictureSide);
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxPicturePixels);
    // No pixel cache on disk: the decoder writes no files.
    MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
    MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
    // Room for the largest accepted picture as 32-bit pixels, and no more.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 64);
}

DecodedPicture decodePicture(const QByteArray &data, QSize bounding)
{
    const PictureProbe probe = probePicture(data.left(4096));
    if (probe.kind == PictureKind::Unknown)
        return failure(tr("This is not a picture file that can be shown."));
    if (!probe.error.isEmpty())
        return failure(probe.error);
    if (probe.kind == PictureKind::Pcx || probe.kind == PictureKind::Wmf)
        return decodeWithMagick(data, probe.kind, bounding);
    return decodeWithQt(data, probe.kind, bounding);
}
