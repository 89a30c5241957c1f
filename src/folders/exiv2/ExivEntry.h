// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "folders/PhotoMetadata.h"

namespace folders {

// What orvane-exiv2.so hands the program (see PhotoMetadata.cpp).
struct ExivEntry
{
    PhotoMetadata (*read)(const QString &path);
};

} // namespace folders

extern "C" const folders::ExivEntry *orvane_exiv2_entry();
