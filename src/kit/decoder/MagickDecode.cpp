// SPDX-License-Identifier: GPL-3.0-or-later
#include "MagickDecode.h"

#include "kit/PictureProbe.h"

#include <Magick++.h>

#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <tiffio.h>

namespace {

// GraphicsMagick sets libtiff's process-wide error and warning handlers to
// its own, which expect its own state: Qt's TIFF reader in the same process
// would then abort inside them on the next damaged or unusual TIFF. Every
// call into GraphicsMagick puts the handlers back as it found them.
struct TiffHandlersKept
{
    TIFFErrorHandler error = TIFFSetErrorHandler(nullptr);
    TIFFErrorHandler warning = TIFFSetWarningHandler(nullptr);
    TiffHandlersKept() { restore(); }
    ~TiffHandlersKept() { restore(); }
    void restore() const
    {
        TIFFSetErrorHandler(error);
        TIFFSetWarningHandler(warning);
    }
};

QString tr(const char *text)
{
    return QCoreApplication::translate("PictureDecode", text);
}

DecodedPicture failure(const QString &error)
{
    return {QImage(), error};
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
    // Rounded up so the drawing is at least as large as wanted; finishing trims it.
    return std::max(1.0, std::ceil(72 * scale));
}

void init(const char *argv0, const char *configDir)
{
    const TiffHandlersKept kept;
    if (configDir && *configDir)
        qputenv("MAGICK_CONFIGURE_PATH", configDir);
    Magick::InitializeMagick(argv0);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, kMaxPictureSide);
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, kMaxPictureSide);
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxPicturePixels);
    // No pixel cache on disk: the decoder writes no files.
    MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, 0);
    MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
}

DecodedPicture decode(const QByteArray &data, const char *format, QSize bounding)
{
    const TiffHandlersKept kept;
    try {
        const Magick::Blob blob(data.constData(), size_t(data.size()));
        Magick::Image picture;
        picture.quiet(true);
        // Only the first page of a multi-page file is shown; the rest is never read.
        picture.subImage(0);
        picture.subRange(1);
        try {
            if (std::strcmp(format, "WMF") == 0) {
                const double dpi = metafileDensity(blob, bounding);
                picture.density(Magick::Geometry(unsigned(dpi), unsigned(dpi)));
            }
            picture.read(blob, Magick::Geometry(), format);
        } catch (const Magick::Warning &) {
            // A warning still leaves a usable picture (say, a short last line).
        }
        // CMYK, Lab and the like hand out their own channels: turn them into RGB first.
        if (picture.colorSpace() != Magick::RGBColorspace)
            picture.colorSpace(Magick::RGBColorspace);
        const QSize size(int(picture.columns()), int(picture.rows()));
        if (!pictureSizeAcceptable(size))
            return failure(tr("The picture could not be decoded."));
        QImage image(size, QImage::Format_ARGB32);
        if (image.isNull())
            return failure(tr("Not enough memory for the picture."));
        // ARGB32 is stored as B, G, R, A bytes on little-endian machines.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        for (int y = 0; y < size.height(); ++y)
            picture.write(0, y, unsigned(size.width()), 1, "BGRA", Magick::CharPixel, image.scanLine(y));
        if (!picture.matte())
            image.reinterpretAsFormat(QImage::Format_RGB32);
        return finishDecodedPicture(std::move(image), bounding);
    } catch (const std::exception &e) {
        return failure(tr("The picture could not be decoded: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

const MagickEntry kEntry{init, decode};

} // namespace

extern "C" const MagickEntry *orvane_magick_entry()
{
    return &kEntry;
}
