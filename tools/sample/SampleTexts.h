// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// THEMEPK.TXT: the add-on catalogue shown under "Theme Packs".
QByteArray themePackCatalogue();
