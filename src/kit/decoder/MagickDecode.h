// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureDecode.h"

// The GraphicsMagick half of the decoder. It lives in a module of its own
// (orvane-magick.so) that the helper loads only when a picture needs it, so a
// JPEG never pays for GraphicsMagick and its forty libraries.
struct MagickEntry
{
    // Once, before the first decode: the font map folder (may be empty) and
    // the same size limits as the Qt half.
    void (*init)(const char *argv0, const char *configDir);
    // `format` is GraphicsMagick's name for the kind ("PCX", "TIFF" ...): the
    // bytes are never sniffed, so a file cannot steer us to another coder.
    DecodedPicture (*decode)(const QByteArray &data, const char *format, QSize bounding);
};

extern "C" __attribute__((visibility("default"))) const MagickEntry *orvane_magick_entry();
