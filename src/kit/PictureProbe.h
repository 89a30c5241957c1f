// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// What a picture file is, told from its first bytes rather than its name, and
// the size its header claims, so an absurd claim is refused before a decoder
// allocates anything.
enum class PictureKind { Unknown, Bmp, Jpeg, Png, Gif, Tiff, WebP, Pcx, Wmf };

struct PictureProbe
{
    PictureKind kind = PictureKind::Unknown;
    QSize declaredSize; // invalid when the header alone does not say
    QString error;      // set when the file must not be decoded
    bool acceptable() const { return kind != PictureKind::Unknown && error.isEmpty(); }
};

// Refusal limits: no side above this, and no more pixels than kMaxPicturePixels.
inline constexpr int kMaxPictureSide = 30000;
inline constexpr qint64 kMaxPicturePixels = 100'000'000;
// The smallest header that can be told apart; callers pass at least this much.
inline constexpr int kPictureProbeBytes = 128;

PictureProbe probePicture(const QByteArray &head);
bool pictureSizeAcceptable(QSize size);
// Qt's name of the reader for a kind ("bmp", "jpeg" ...); empty for kinds Qt cannot read.
QByteArray qtFormatFor(PictureKind kind);
// Natural pixel size of a placeable WMF drawn at 72 dots per inch, the way the decoder renders it.
QSize wmfPixelSize(const QByteArray &head);
