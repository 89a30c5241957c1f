// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstdint>

// Frames exchanged with the orvane-decoder helper over its stdin and stdout
// (host byte order: both ends are the same machine). Pixels travel through a
// POSIX shared-memory segment whose name the request carries; the helper
// creates and fills it, the program maps it and unlinks the name.
namespace PictureWire {

inline constexpr quint32 kRequestMagic = 0x5156524F;  // "ORVQ"
inline constexpr quint32 kResponseMagic = 0x4156524F; // "ORVA"
inline constexpr quint32 kMaxPayload = 256u * 1024 * 1024;
inline constexpr quint32 kMaxText = 4096;

enum Source : quint32 { FromFile = 0, FromBytes = 1 };

// Followed by `nameLength` bytes of segment name and `payloadLength` bytes of
// UTF-8 file path (FromFile) or picture bytes (FromBytes).
struct Request {
    quint32 magic;
    quint32 source;
    quint64 id;
    qint32 boundWidth;
    qint32 boundHeight;
    quint32 nameLength;
    quint32 payloadLength;
};

// Followed by `errorLength` bytes of UTF-8 error text. On success the segment
// holds height * bytesPerLine bytes of pixels in QImage::Format `format`.
struct Response {
    quint32 magic;
    quint32 ok;
    quint64 id;
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
    qint32 format;
    quint32 errorLength;
    quint32 reserved;
};

} // namespace PictureWire
