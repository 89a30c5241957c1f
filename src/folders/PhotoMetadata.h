// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace folders {

// What a photo says about itself, read once into a small value. Texts are
// trimmed; a text the photo does not set is null.
struct PhotoMetadata
{
    QString title;  // XMP dc:title, else IPTC object name, else EXIF image description
    QString artist; // EXIF Artist, else XMP dc:creator, else IPTC by-line
    QString model;  // XMP Iptc4xmpExt:PersonInImage
    // EXIF DateTimeOriginal as seconds since 1970 (read as local time).
    std::optional<qint64> taken;
};

// Reads the metadata of the picture file at `path` with Exiv2, read only.
// Any failure (no metadata, damaged metadata, a kind Exiv2 does not read)
// gives what could be read, never an exception.
PhotoMetadata readPhotoMetadata(const QString &path);

// A metadata text as a person reads it: UTF-8 when the bytes are valid
// UTF-8, else Latin-1 (old IPTC and EXIF writers), with the blanks and
// control characters at either end and the NULs some writers leave
// removed. `utf8` says the format promises UTF-8 (XMP, IPTC marked so).
QString metadataText(const QByteArray &bytes, bool utf8);

} // namespace folders
