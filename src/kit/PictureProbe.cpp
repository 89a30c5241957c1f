// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureProbe.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// These readers take the offset as given; each caller first makes sure the buffer holds the bytes
// read, either directly or through the minimum sizes checked in probePicture.
quint16 le16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
qint16 les16(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint16>(b.constData() + at);
}
qint32 les32(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}
quint32 be32(const QByteArray &b, int at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

// Returns false instead of reading past the end when the buffer is shorter than at + len.
bool startsWith(const QByteArray &b, const char *magic, int len, int at = 0)
{
    return b.size() >= at + len && std::memcmp(b.constData() + at, magic, size_t(len)) == 0;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("PictureProbe", text);
}

// Reached only with at least kPictureProbeBytes bytes, so header fields up to byte 67 can be read.
// An unknown version, encoding or bit depth returns the kind Unknown, so the file is not treated
// as PCX at all.
PictureProbe probePcx(const QByteArray &b)
{
    PictureProbe p;
    const auto version = quint8(b[1]), encoding = quint8(b[2]), bpp = quint8(b[3]);
    const bool knownVersion = version == 0 || (version >= 2 && version <= 5);
    if (!knownVersion || encoding > 1 || !(bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8))
        return p;
    p.kind = PictureKind::Pcx;
    const int xmin = le16(b, 4), ymin = le16(b, 6), xmax = le16(b, 8), ymax = le16(b, 10);
    const int planes = quint8(b[65]), bytesPerLine = le16(b, 66);
    // The bounds are inclusive: xmin 0 and xmax 99 give a width of 100.
    if (xmax < xmin || ymax < ymin) {
        p.error = tr("The picture's header gives a negative size.");
        return p;
    }
    p.declaredSize = QSize(xmax - xmin + 1, ymax - ymin + 1);
    // A row must hold width × bpp bits. For example, 100 pixels at 8 bits need at least 100 bytes
    // per line, so a bytesPerLine of 99 marks the header damaged.
    if (planes < 1 || planes > 4 || bytesPerLine == 0
        || qint64(bytesPerLine) * 8 < qint64(p.declaredSize.width()) * bpp)
        p.error = tr("The picture's header is damaged.");
    return p;
}

PictureProbe probeWmf(const QByteArray &b)
{
    PictureProbe p;
    p.kind = PictureKind::Wmf;
    // Only the form with this marker carries a size. The other accepted headers keep the kind Wmf
    // but leave the size invalid, which probePicture lets through.
    if (startsWith(b, "\xD7\xCD\xC6\x9A", 4)) {
        p.declaredSize = wmfPixelSize(b);
        if (!p.declaredSize.isValid())
            p.error = tr("The picture's header is damaged.");
    }
    return p;
}

} // namespace

// Converts the bounding box from logical units to 72 dots per inch, rounding up: 1001 units at
// 1440 per inch give (72072 + 1439) / 1440 = 51. Zero units per inch or an empty box gives an
// invalid size. Each side is clamped to between 1 and INT_MAX.
QSize wmfPixelSize(const QByteArray &b)
{
    if (b.size() < 22 || !startsWith(b, "\xD7\xCD\xC6\x9A", 4))
        return {};
    const qint64 left = les16(b, 6), top = les16(b, 8), right = les16(b, 10), bottom = les16(b, 12);
    const qint64 inch = le16(b, 14);
    if (inch == 0 || right == left || bottom == top)
        return {};
    const qint64 w = (qAbs(right - left) * 72 + inch - 1) / inch;
    const qint64 h = (qAbs(bottom - top) * 72 + inch - 1) / inch;
    return QSize(int(std::clamp<qint64>(w, 1, INT_MAX)), int(std::clamp<qint64>(h, 1, INT_MAX)));
}

// Both sides must be positive and at most kMaxPictureSide, and the area at most kMaxPicturePixels.
// So 10000 × 10000 passes, but 20000 × 20000 is refused on area alone.
bool pictureSizeAcceptable(QSize size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
        && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

// Fewer than 12 bytes gives Unknown. The first matching signature decides the kind. JPEG, TIFF and
// WebP get no declared size here, so only their kind is checked.
PictureProbe probePicture(const QByteArray &b)
{
    PictureProbe p;
    if (b.size() < 12)
        return p;
    if (startsWith(b, "\x89PNG\r\n\x1a\n", 8)) {
        p.kind = PictureKind::Png;
        if (b.size() >= 24 && startsWith(b, "IHDR", 4, 12)) {
            const quint32 w = be32(b, 16), h = be32(b, 20);
            // Values above INT_MAX are capped rather than wrapped to negative, so the size check
            // below refuses them instead of seeing an invalid size.
            p.declaredSize = QSize(int(qMin<quint32>(w, INT_MAX)), int(qMin<quint32>(h, INT_MAX)));
        }
    } else if (startsWith(b, "\xFF\xD8\xFF", 3)) {
        p.kind = PictureKind::Jpeg;
    } else if (startsWith(b, "GIF87a", 6) || startsWith(b, "GIF89a", 6)) {
        p.kind = PictureKind::Gif;
        p.declaredSize = QSize(le16(b, 6), le16(b, 8));
    } else if (startsWith(b, "II*\0", 4) || startsWith(b, "MM\0*", 4)) {
        p.kind = PictureKind::Tiff;
    } else if (startsWith(b, "RIFF", 4) && startsWith(b, "WEBP", 4, 8)) {
        p.kind = PictureKind::WebP;
    } else if (startsWith(b, "BM", 2) && b.size() >= 26) {
        p.kind = PictureKind::Bmp;
        const quint32 infoSize = qFromLittleEndian<quint32>(b.constData() + 14);
        // A 12-byte info header stores 16-bit sizes. The larger ones store signed 32-bit values,
        // where a negative height marks rows stored top-down, so its magnitude is used.
        if (infoSize == 12)
            p.declaredSize = QSize(le16(b, 18), le16(b, 20));
        else if (infoSize >= 40 && b.size() >= 26) {
            const qint64 h = les32(b, 22);
            p.declaredSize = QSize(les32(b, 18), int(qMin<qint64>(qAbs(h), INT_MAX)));
        }
    } else if (quint8(b[0]) == 0x0A && b.size() >= kPictureProbeBytes) {
        p = probePcx(b);
    } else if (startsWith(b, "\xD7\xCD\xC6\x9A", 4) || startsWith(b, "\x01\x00\x09\x00\x00\x03", 6)
               || startsWith(b, "\x02\x00\x09\x00\x00\x03", 6)) {
        p = probeWmf(b);
    }
    // The size limits apply only when the kind is known, no earlier error was set and the header
    // gave a size.
    if (p.kind != PictureKind::Unknown && p.error.isEmpty() && p.declaredSize.isValid()
        && !pictureSizeAcceptable(p.declaredSize))
        p.error = tr("The picture claims a size of %1 × %2 pixels, which is refused.")
                      .arg(p.declaredSize.width())
                      .arg(p.declaredSize.height());
    return p;
}

// Pcx, Wmf and Unknown all yield an empty name, so they get no Qt reader from here.
QByteArray qtFormatFor(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Bmp: return "bmp";
    case PictureKind::Jpeg: return "jpeg";
    case PictureKind::Png: return "png";
    case PictureKind::Gif: return "gif";
    case PictureKind::Tiff: return "tiff";
    case PictureKind::WebP: return "webp";
    case PictureKind::Pcx:
    case PictureKind::Wmf:
    case PictureKind::Unknown: break;
    }
    return {};
}
