// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// WEB/ORVANE.HTM: the small local page the settings dialog opens.
QByteArray webPage();
// THEMEPK.TXT: the add-on catalogue shown under "Theme Packs".
QByteArray themePackCatalogue();
