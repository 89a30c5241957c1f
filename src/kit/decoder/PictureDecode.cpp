// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureDecode.h"

#include "JpegDecode.h"
#include "MagickDecode.h"

#include "kit/PictureProbe.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <cerrno>

#include <dlfcn.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PictureDecode", text);
}

DecodedPicture failure(const QString &error)
{
    return {QImage(), error};
}

struct MagickState
{
    QByteArray argv0, module, configDir;
    const MagickEntry *entry = nullptr;
    bool tried = false;
};

MagickState &magickState()
{
    static MagickState state;
    return state;
}

const MagickEntry *magick()
{
    MagickState &m = magickState();
    if (m.tried)
        return m.entry;
    m.tried = true;
#ifdef ORVANE_MAGICK_LINKED
    const MagickEntry *entry = orvane_magick_entry();
#else
    void *handle = m.module.isEmpty() ? nullptr : ::dlopen(m.module.constData(), RTLD_NOW | RTLD_LOCAL);
    using EntryFn = const MagickEntry *(*)();
    auto fn = handle ? reinterpret_cast<EntryFn>(::dlsym(handle, "orvane_magick_entry")) : nullptr;
    const MagickEntry *entry = fn ? fn() : nullptr;
#endif
    if (entry)
        entry->init(m.argv0.constData(), m.configDir.constData());
    m.entry = entry;
    return entry;
}

// GraphicsMagick's coder for each kind; the Qt half handles the rest.
const char *magickFormat(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Bmp: return "BMP";
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Png: return "PNG";
    case PictureKind::Gif: return "GIF";
    case PictureKind::Tiff: return "TIFF";
    case PictureKind::WebP: return "WEBP";
    case PictureKind::Pcx: return "PCX";
    case PictureKind::Wmf: return "WMF";
    case PictureKind::Unknown: break;
    }
    return nullptr;
}

// `refused` is set when the picture breaks the size limits: then no other
// decoder may try it either.
// With a frame to take off (see FrameInset), a picture shrunk to its room
// is read at its size inside the frame, scaled once.
DecodedPicture decodeWithQt(const QByteArray &data, PictureKind kind, QSize bounding, PictureFit fit, bool *refused,
                            FrameInset *frame)
{
    const QByteArray format = qtFormatFor(kind);
    if (format.isEmpty())
        return failure(tr("The picture could not be decoded."));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && !pictureSizeAcceptable(natural)) {
        *refused = true;
        return failure(tr("The picture claims a size of %1 × %2 pixels, which is refused.")
                           .arg(natural.width())
                           .arg(natural.height()));
    }
    QSize inner; // the size as shown inside the frame, when it is taken off
    if (natural.isValid() && bounding.isValid() && !bounding.isEmpty()) {
        // The bounding box applies to the picture as shown, after EXIF turning.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize shownBounding = turned ? bounding.transposed() : bounding;
        QSize target = fittedSize(natural, shownBounding, fit);
        if (takesFrame(natural, target, fit, frame)) {
            target -= QSize(2 * frame->width, 2 * frame->width);
            inner = turned ? target.transposed() : target;
        }
        // A reader scales a picture with a colour table as it is (see
        // hasColourTable): those are read whole and scaled as colours.
        if (target != natural && !hasColourTable(reader.imageFormat()))
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return failure(tr("The picture could not be decoded: %1").arg(reader.errorString()));
    if (inner.isValid()) {
        // Brought to exactly that size (a picture with a colour table as colours).
        frame->taken = true;
        return finishDecodedPicture(std::move(image), inner, PictureFit::Fill);
    }
    return finishDecodedPicture(std::move(image), bounding, fit);
}

DecodedPicture decodeWithMagick(const QByteArray &data, PictureKind kind, QSize bounding, PictureFit fit)
{
    const MagickEntry *entry = magick();
    if (!entry)
        return failure(tr("The picture decoder for this kind of file is missing."));
    DecodedPicture picture = entry->decode(data, magickFormat(kind), bounding);
    // The module fits within the bounding size; a fill is stretched here.
    if (fit == PictureFit::Fill && !picture.image.isNull())
        picture = finishDecodedPicture(std::move(picture.image), bounding, fit);
    return picture;
}

} // namespace

void initPictureDecoding(const char *argv0, const QString &magickModule, const QString &magickConfigDir)
{
    MagickState &m = magickState();
    m.argv0 = argv0;
    m.module = magickModule.toLocal8Bit();
    m.configDir = magickConfigDir.toLocal8Bit();
    // Room for the largest accepted picture as 32-bit pixels, and no more.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 64);
}

bool magickLoaded()
{
    return magickState().entry != nullptr;
}

namespace {

DecodedPicture decodeBytes(const QByteArray &data, PictureKind kind, QSize bounding, PictureFit fit,
                           FrameInset *frame)
{
    // Qt's reader cannot read PCX or WMF at all.
    if (kind == PictureKind::Pcx || kind == PictureKind::Wmf)
        return decodeWithMagick(data, kind, bounding, fit);
    bool refused = false;
    DecodedPicture first = decodeWithQt(data, kind, bounding, fit, &refused, frame);
    if (!first.image.isNull() || refused)
        return first;
    // Some colour models and encodings only GraphicsMagick reads (16-bit CMYK TIFF, for one).
    DecodedPicture second = decodeWithMagick(data, kind, bounding, fit);
    return second.image.isNull() ? first : second;
}

} // namespace

QByteArray readFile(int fd, qint64 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

QString decodePicture(const PictureSource &source, QSize bounding, PictureFit fit, PictureSink &sink, FrameInset *frame)
{
    const QByteArray head
        = source.fd >= 0 ? readFile(source.fd, std::min<qint64>(source.size, 4096)) : source.bytes.left(4096);
    const PictureProbe probe = probePicture(head);
    if (probe.kind == PictureKind::Unknown)
        return tr("This is not a picture file that can be shown.");
    if (!probe.error.isEmpty())
        return probe.error;
    QString jpegError;
    if (probe.kind == PictureKind::Jpeg) {
        switch (decodeJpeg(source, bounding, fit, sink, &jpegError, frame)) {
        case JpegOutcome::Done: return QString();
        case JpegOutcome::Refused: return jpegError;
        case JpegOutcome::Declined:
        case JpegOutcome::Failed: break; // Qt's reader, then GraphicsMagick, as for the rest
        }
    }
    const QByteArray data = source.fd >= 0 ? readFile(source.fd, source.size) : source.bytes;
    const DecodedPicture picture = decodeBytes(data, probe.kind, bounding, fit, frame);
    if (picture.image.isNull())
        return jpegError.isEmpty() ? picture.error : jpegError;
    return sink.take(picture.image) ? QString() : tr("No memory for the picture.");
}

DecodedPicture decodePicture(const QByteArray &data, QSize bounding, PictureFit fit)
{
    ImageSink sink;
    const QString error = decodePicture(PictureSource{data, -1, data.size()}, bounding, fit, sink);
    if (!error.isEmpty())
        return {QImage(), error};
    return {sink.image, QString()};
}
