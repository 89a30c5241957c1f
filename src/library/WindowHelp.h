// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ConfigWindows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QWidget;
class QAbstractButton;

// Help, popup menus and the window registry as the editors of this folder use
// them.
namespace library {

// Help for a window: "Help" buttons and F1 open the window's topic in the
// help file's Main window.
void showWindowTopic(config::HelpContext &help, int topic);

// "What's This ?" of the Collection Editor, the marquee editor and the file
// chooser: the topic of the last right click, else the focused control's.
void whatsThisByContext(config::HelpContext &help);

// The window registry as the editors use it; each call does nothing
// without a registry.
QWidget *registeredWindow(config::HelpContext &help, config::WindowId id);
void registerWindow(config::HelpContext &help, config::WindowId id, QWidget *window);
// The modal helpers: hidden by Test, closed by Unload.
void registerOther(config::HelpContext &help, QWidget *window);
void showOrFront(config::HelpContext &help, config::WindowId id, QWidget *fallback);
void editorClosed(config::HelpContext &help);

// The settings dialog's Test button, run from an editor's "Test" entry.
void runDialogTest(config::HelpContext &help);

// The popup menu and the right-click topics of one window; each listed
// control (and the window) also keeps its topic for F1 and "What's This ?".
void installWindowMenu(config::MenuKind kind, QWidget *window, config::HelpContext &help, config::WindowId self,
                       int windowTopic, qint32 backgroundTopic, const QHash<QWidget *, qint32> &topics,
                       const QList<config::MenuEntry> &entries, std::function<void()> whatsThis);

} // namespace library
