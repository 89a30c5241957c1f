// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The one decode function of the decoder helper (and of the fuzz targets):
// bytes in, a picture no larger than `bounding` out, or an error text.
struct DecodedPicture {
    QImage image; // ARGB32 or RGB32; null on failure
    QString error;
};

// Once per process, before the first decode: the Qt reader's limits, and
// where the GraphicsMagick half is found (its module file, which is loaded
// only when a picture needs it; empty when it is linked in) and its font map
// folder (may be empty).
void initPictureDecoding(const char *argv0, const QString &magickModule, const QString &magickConfigDir);

// Pictures go to Qt's reader first, PCX and WMF to GraphicsMagick; a picture
// one of them refuses is tried with the other, under the same size limits.
DecodedPicture decodePicture(const QByteArray &data, QSize bounding);

// True once the GraphicsMagick half has been loaded into this process.
bool magickLoaded();

// The size a picture of `natural` size is decoded to for `bounding`.
inline QSize boundedSize(QSize natural, QSize bounding)
{
    if (!bounding.isValid() || bounding.isEmpty()
        || (natural.width() <= bounding.width() && natural.height() <= bounding.height()))
        return natural;
    return natural.scaled(bounding, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// True for the formats whose pixels are indexes into a colour table. Qt's
// smooth scaling shrinks a 1-bit picture by more than half as a 1-bit picture
// in black and white, its own colours lost, so these are scaled only after
// they are turned into colours.
inline bool hasColourTable(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

// Shrinks a decoded picture to `bounding` and brings it to ARGB32 or RGB32.
inline DecodedPicture finishDecodedPicture(QImage image, QSize bounding)
{
    if (image.isNull())
        return {QImage(), QStringLiteral("The picture could not be decoded.")};
    auto toColours = [](QImage &img) {
        if (img.format() != QImage::Format_ARGB32 && img.format() != QImage::Format_RGB32)
            img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    };
    if (hasColourTable(image.format()))
        toColours(image);
    const QSize target = boundedSize(image.size(), bounding);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    toColours(image);
    return {image, QString()};
}
