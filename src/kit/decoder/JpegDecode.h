// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureDecode.h"

// JPEG photos are decoded by libjpeg-turbo directly, a few rows at a time: at
// the smallest of its fast reduced sizes (1/8, 1/4, 1/2 or whole) that still
// covers the bounding size, each row smoothly shrunk to that size as it comes
// and handed to the sink. No picture-sized buffer is made on the way. Qt's
// reader decodes the whole picture at a reduced size and then scales it: two
// large fresh buffers a picture, and in the helper, which gives its memory
// back after every picture, each of their pages is a page fault (for a
// 6000 × 4000 photo on a 1920 × 1080 screen, more time than the decode).
enum class JpegOutcome {
    Done,     // the picture went to the sink
    Declined, // a colour model left to Qt's reader (CMYK); nothing went to the sink
    Failed,   // damaged or unreadable; `error` says why
    Refused,  // larger than the size limits allow; no decoder may try it
};

// A picture shrunk to fit within `bounding` also loses `frame` on every side
// when one is asked for; `frame->taken` says whether it did.
JpegOutcome decodeJpeg(const PictureSource &source, QSize bounding, PictureFit fit, PictureSink &sink, QString *error,
                       FrameInset *frame = nullptr);

// The EXIF orientation (1 to 8) in the data of an APP1 marker; 1 when it
// holds none.
int exifOrientation(const uchar *data, size_t length);
