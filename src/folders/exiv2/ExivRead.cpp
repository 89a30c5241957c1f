// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-exiv2.so: reads what a photo says about itself with Exiv2. Only the
// folder reader needs it, so the program loads it when a folder is first
// read rather than at every start.
#include "ExivEntry.h"

#include <QDateTime>
#include <QFile>

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace folders {

namespace {

// The XMP toolkit must be set up once before any thread uses it; with a
// lock it may then be used from any thread.
void initialiseExiv2()
{
    static std::once_flag once;
    static std::mutex xmpMutex;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(
            [](void *data, bool lock) {
                auto *m = static_cast<std::mutex *>(data);
                if (lock)
                    m->lock();
                else
                    m->unlock();
            },
            &xmpMutex);
    });
}

QString firstSet(std::initializer_list<QString> texts)
{
    for (const QString &t : texts) {
        if (!t.isEmpty())
            return t;
    }
    return {};
}

QByteArray bytesOf(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Every element of an XMP array (creators, people), joined as a list.
QString xmpList(const Exiv2::XmpData &xmp, const char *key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end())
        return {};
    QStringList parts;
    const long n = it->count();
    for (long i = 0; i < n; ++i) {
        const QString part = metadataText(bytesOf(it->toString(i)), true);
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// The default-language title, else the first language there is.
QString xmpLangAlt(const Exiv2::XmpData &xmp, const char *key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end())
        return {};
    if (const auto *alt = dynamic_cast<const Exiv2::LangAltValue *>(&it->value())) {
        const auto def = alt->value_.find("x-default");
        if (def != alt->value_.end())
            return metadataText(bytesOf(def->second), true);
        if (!alt->value_.empty())
            return metadataText(bytesOf(alt->value_.begin()->second), true);
        return {};
    }
    return metadataText(bytesOf(it->toString()), true);
}

QString iptcList(const Exiv2::IptcData &iptc, const char *key, bool utf8)
{
    QStringList parts;
    const Exiv2::IptcKey wanted(key);
    for (const auto &datum : iptc) {
        if (datum.tag() != wanted.tag() || datum.record() != wanted.record())
            continue;
        const QString part = metadataText(bytesOf(datum.toString()), utf8);
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QString exifText(const Exiv2::ExifData &exif, const char *key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return {};
    return metadataText(bytesOf(it->toString()), false);
}

std::optional<qint64> exifDate(const Exiv2::ExifData &exif)
{
    const QString text = exifText(exif, "Exif.Photo.DateTimeOriginal");
    // "YYYY:MM:DD HH:MM:SS"; cameras without a clock write zeros or blanks.
    const QDateTime when = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!when.isValid() || when.date().year() < 1800)
        return std::nullopt;
    return when.toSecsSinceEpoch();
}

PhotoMetadata readWithExiv2(const QString &path)
{
    initialiseExiv2();
    PhotoMetadata meta;
    try {
        // A local path: Exiv2 reads from the file only, never the network.
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()), false);
        if (!image.get())
            return meta;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        const Exiv2::IptcData &iptc = image->iptcData();
        const Exiv2::XmpData &xmp = image->xmpData();
        const bool iptcUtf8 = qstrcmp(iptc.detectCharset(), "UTF-8") == 0;
        meta.title
            = firstSet({xmpLangAlt(xmp, "Xmp.dc.title"), iptcList(iptc, "Iptc.Application2.ObjectName", iptcUtf8),
                        exifText(exif, "Exif.Image.ImageDescription")});
        meta.artist = firstSet({exifText(exif, "Exif.Image.Artist"), xmpList(xmp, "Xmp.dc.creator"),
                                iptcList(iptc, "Iptc.Application2.Byline", iptcUtf8)});
        meta.model = xmpList(xmp, "Xmp.iptcExt.PersonInImage");
        meta.taken = exifDate(exif);
    } catch (...) {
        // Exiv2 reports damaged or foreign files by throwing; what was read
        // before the throw is kept.
    }
    return meta;
}


const ExivEntry kEntry{readWithExiv2};

} // namespace

} // namespace folders

extern "C" __attribute__((visibility("default"))) const folders::ExivEntry *orvane_exiv2_entry()
{
    return &folders::kEntry;
}
