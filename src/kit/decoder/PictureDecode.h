// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/PictureFit.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstring>

// The decode functions of the decoder helper (and of the fuzz targets): a
// picture's bytes in, the picture fitted to `bounding` (see PictureFit) out,
// or an error text.
struct DecodedPicture
{
    QImage image; // ARGB32 or RGB32; null on failure
    QString error;
};

// A picture's bytes: in memory, or in an open plain file that is read from
// its start, as the decoder goes, up to `size` bytes.
struct PictureSource
{
    QByteArray bytes; // when `fd` is -1
    int fd = -1;
    qint64 size = 0;
};

// Where a decoder puts the finished picture: whole, or row by row as a
// streaming decoder finishes them (the helper writes them straight into the
// memory file it hands over).
class PictureSink
{
public:
    virtual ~PictureSink() = default;
    // Before the first row, with the picture's size and format (ARGB32 or
    // RGB32); again when a decode starts over, which drops what came before.
    // False when there is no memory for the picture.
    virtual bool start(QSize size, QImage::Format format) = 0;
    // Rows first to first + count - 1, `bytesPerLine` apart from `bits`.
    virtual bool put(const uchar *bits, qsizetype bytesPerLine, int first, int count) = 0;
    // A whole picture at once.
    virtual bool take(const QImage &image)
    {
        return start(image.size(), image.format()) && put(image.constBits(), image.bytesPerLine(), 0, image.height());
    }
};

// Keeps the picture as an image.
class ImageSink : public PictureSink
{
public:
    bool start(QSize size, QImage::Format format) override
    {
        image = QImage(size, format);
        return !image.isNull();
    }
    bool put(const uchar *bits, qsizetype bytesPerLine, int first, int count) override
    {
        const qsizetype bytes = std::min(bytesPerLine, image.bytesPerLine());
        for (int i = 0; i < count; ++i)
            std::memcpy(image.scanLine(first + i), bits + i * bytesPerLine, size_t(bytes));
        return true;
    }
    bool take(const QImage &picture) override
    {
        image = picture;
        return true;
    }
    QImage image;
};

// Up to `length` bytes of an open file from its start, fewer when it ends
// sooner; empty when it cannot be read.
QByteArray readFile(int fd, qint64 length);

// Once per process, before the first decode: the Qt reader's limits, and
// where the GraphicsMagick half is found (its module file, which is loaded
// only when a picture needs it; empty when it is linked in) and its font map
// folder (may be empty).
void initPictureDecoding(const char *argv0, const QString &magickModule, const QString &magickConfigDir);

// A frame to take off a picture shrunk to its bounding size (see
// PictureWire::kFrameShift): its width, and whether it was taken. The JPEG
// decoder and Qt's readers take it; GraphicsMagick's pictures (PCX, WMF)
// come whole.
struct FrameInset
{
    int width = 0;
    bool taken = false;
};

// Whether a picture of `natural` size decoded at `target` within its room
// comes without the frame `frame` asks to take off: only when it is shrunk,
// and the frame leaves something of it.
inline bool takesFrame(QSize natural, QSize target, PictureFit fit, const FrameInset *frame)
{
    const int inset = frame && fit == PictureFit::Within ? frame->width : 0;
    return inset > 0 && target != natural && target.width() > 2 * inset && target.height() > 2 * inset;
}

// Pictures go to Qt's reader first, PCX and WMF to GraphicsMagick; a picture
// one of them refuses is tried with the other, under the same size limits.
// JPEG photos in colour or grey are decoded row by row instead (see
// JpegDecode.h); one that decoder cannot read goes the same way as the rest.
// Returns the error text, empty when the picture went to `sink`.
QString decodePicture(const PictureSource &source, QSize bounding, PictureFit fit, PictureSink &sink,
                      FrameInset *frame = nullptr);
DecodedPicture decodePicture(const QByteArray &data, QSize bounding, PictureFit fit = PictureFit::Within);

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

// The size a picture of `natural` size is decoded to for `bounding` and `fit`.
inline QSize fittedSize(QSize natural, QSize bounding, PictureFit fit)
{
    if (fit == PictureFit::Fill && bounding.isValid() && !bounding.isEmpty())
        return bounding;
    return boundedSize(natural, bounding);
}

// Fits a decoded picture to `bounding` and brings it to ARGB32 or RGB32.
inline DecodedPicture finishDecodedPicture(QImage image, QSize bounding, PictureFit fit = PictureFit::Within)
{
    if (image.isNull())
        return {QImage(), QStringLiteral("The picture could not be decoded.")};
    auto toColours = [](QImage &img) {
        if (img.format() != QImage::Format_ARGB32 && img.format() != QImage::Format_RGB32)
            img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    };
    if (hasColourTable(image.format()))
        toColours(image);
    const QSize target = fittedSize(image.size(), bounding, fit);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    toColours(image);
    return {image, QString()};
}
