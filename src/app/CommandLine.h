// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The switches a terminal user expects, read before the XScreenSaver
// switches and the command-line table (which would take "--help" for a
// preview request, since it holds a "p").
enum class TerminalSwitch { None, Help, Version };

// "--help" or "-h", "--version", as any word after the program name.
TerminalSwitch ParseTerminalSwitch(const QStringList &arguments);

// What "--help" prints.
QString UsageText();
