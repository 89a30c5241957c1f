// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct AppContext;
class QWidget;

namespace config {
struct HelpContext;
}

// The configuration mode's factories for the two editors of this folder:
// each loads its window hidden, gives it its popup menu, right-click topics,
// Help button and F1, and registers it.
QWidget *createTimelineEditor(AppContext &context, config::HelpContext &help);
QWidget *createPlaylistEditor(AppContext &context, config::HelpContext &help);
