// SPDX-License-Identifier: GPL-3.0-or-later
#include "PcxWriter.h"

#include <QtEndian>

namespace {

void putU16(QByteArray &out, int offset, int value)
{
    qToLittleEndian<quint16>(quint16(value), out.data() + offset);
}

// One plane of one scan line: runs of up to 63 equal bytes. A single byte
// with both top bits set must be written as a run of one, or a reader would
// take it for a count.
void encodeLine(QByteArray &out, const uchar *bytes, int count)
{
    int i = 0;
    while (i < count) {
        const uchar value = bytes[i];
        int run = 1;
        while (i + run < count && run < 63 && bytes[i + run] == value)
            ++run;
        if (run > 1 || value >= 0xC0)
            out.append(char(0xC0 | run));
        out.append(char(value));
        i += run;
    }
}

} // namespace

QByteArray encodePcx(const QImage &image)
{
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const QImage src = indexed ? image : image.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    const int planes = indexed ? 1 : 3;
    const int bytesPerLine = (w + 1) & ~1; // always even

    QByteArray out(128, '\0');
    out[0] = char(0x0A); // manufacturer
    out[1] = char(5);    // version 3.0 and later, with a 256-colour palette
    out[2] = char(1);    // run-length encoded
    out[3] = char(8);    // bits per pixel per plane
    putU16(out, 4, 0);
    putU16(out, 6, 0);
    putU16(out, 8, w - 1);
    putU16(out, 10, h - 1);
    putU16(out, 12, 96);
    putU16(out, 14, 96);
    out[65] = char(planes);
    putU16(out, 66, bytesPerLine);
    putU16(out, 68, 1); // colour palette
    putU16(out, 70, w);
    putU16(out, 72, h);

    QByteArray line(bytesPerLine, '\0');
    for (int y = 0; y < h; ++y) {
        if (indexed) {
            memcpy(line.data(), src.constScanLine(y), size_t(w));
            encodeLine(out, reinterpret_cast<const uchar *>(line.constData()), bytesPerLine);
            continue;
        }
        const auto *px = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < w; ++x)
                line[x] = char(plane == 0 ? qRed(px[x]) : plane == 1 ? qGreen(px[x]) : qBlue(px[x]));
            encodeLine(out, reinterpret_cast<const uchar *>(line.constData()), bytesPerLine);
        }
    }
    if (indexed) {
        out.append(char(0x0C));
        const QList<QRgb> table = src.colorTable();
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < table.size() ? table[i] : 0;
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return out;
}
