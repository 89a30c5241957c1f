// SPDX-License-Identifier: GPL-3.0-or-later
#include "PhotoMetadata.h"

#include "folders/exiv2/ExivEntry.h"
#include "platform/ProgramFiles.h"

#include <QtDebug>

#include <mutex>

namespace folders {

namespace {

// Exiv2 and the libraries under it are loaded with the first photo read, not
// with the program: a show starts without them, and they are the only user.
const ExivEntry *exiv2()
{
    static const ExivEntry *entry = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        using EntryFn = const ExivEntry *(*)();
        if (const auto fn = reinterpret_cast<EntryFn>(moduleFunction(QStringLiteral("orvane-exiv2.so"),
                                                                     QStringLiteral(ORVANE_EXIV2_MODULE),
                                                                     "orvane_exiv2_entry", nullptr))) {
            entry = fn();
            return;
        }
        qWarning("orvane: the photo metadata reader (orvane-exiv2.so) could not be loaded; photos get no captions "
                 "of their own");
    });
    return entry;
}

} // namespace

PhotoMetadata readPhotoMetadata(const QString &path)
{
    const ExivEntry *entry = exiv2();
    return entry ? entry->read(path) : PhotoMetadata();
}

} // namespace folders
