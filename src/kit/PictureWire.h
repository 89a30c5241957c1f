// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QtGlobal>

#include <cstdint>
#include <fcntl.h>

// Frames exchanged with the orvane-decoder helper over the Unix socket that is
// its stdin and stdout (host byte order: both ends are the same machine).
// Pixels travel in an anonymous memory file that the helper fills, seals
// against any change of size or content, and passes with the answer; the
// program maps it as it is, without a copy.
namespace PictureWire {

inline constexpr quint32 kRequestMagic = 0x5156524F;  // "ORVQ"
inline constexpr quint32 kResponseMagic = 0x4156524F; // "ORVA"
inline constexpr quint32 kMaxPayload = 256u * 1024 * 1024;
inline constexpr quint32 kMaxText = 4096;

enum Source : quint32 { FromFile = 0, FromBytes = 1 };

// The picture is stretched to the bounding size exactly (PictureFit::Fill).
inline constexpr quint32 kFillBounding = 1;
// Within the bounding size, a picture that is shrunk to it also loses a
// frame this wide (bits 16 to 31 of the flags) on every side: it comes at the
// size it is shown at inside its frame, scaled once. The answer's flags then
// hold kFrameTaken and the same width; a picture not shrunk comes whole.
inline constexpr int kFrameShift = 16;
inline constexpr int kMaxFrame = 0xFFFF;
inline constexpr quint32 kFrameTaken = 1;

// Followed by `payloadLength` bytes of UTF-8 file path (FromFile) or picture
// bytes (FromBytes).
struct Request
{
    quint32 magic;
    quint32 source;
    quint64 id;
    qint32 boundWidth;
    qint32 boundHeight;
    quint32 flags; // kFillBounding, or a frame width << kFrameShift
    quint32 payloadLength;
};

// Followed by `errorLength` bytes of UTF-8 error text. On success the memory
// file sent with it holds height * bytesPerLine bytes of pixels in
// QImage::Format `format`.
struct Response
{
    quint32 magic;
    quint32 ok;
    quint64 id;
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
    qint32 format;
    quint32 errorLength;
    quint32 flags; // kFrameTaken | the frame width << kFrameShift, or 0
};

// The seals a memory file must carry before the program maps it: once they
// are on, the helper can neither shrink it (a read past its end would kill
// the program) nor change the picture after it was handed over.
inline constexpr int kRequiredSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// The picture in the memory file `fd` as the answer describes it, or a null
// image when the file is not sealed, too small, or the answer is absurd.
// The file descriptor stays the caller's.
QImage adoptPixels(int fd, const Response &resp);

} // namespace PictureWire
