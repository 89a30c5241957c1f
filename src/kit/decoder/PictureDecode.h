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

// Once per process, before the first decode: starts GraphicsMagick with the
// shipped font map folder (may be empty) and its resource limits.
void initPictureDecoding(const char *argv0, const QString &magickConfigDir);

DecodedPicture decodePicture(const QByteArray &data, QSize bounding);

// The size a picture of `natural` size is decoded to for `bounding`.
QSize boundedSize(QSize natural, QSize bounding);
