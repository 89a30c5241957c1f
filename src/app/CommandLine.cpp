// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

// Words are matched exactly and with letter case, so "-help" or "--HELP" give None. The first
// matching word wins: "--version --help" gives Version.
TerminalSwitch ParseTerminalSwitch(const QStringList &arguments)
{
    for (const QString &word : arguments) {
        if (word == QLatin1String("--help") || word == QLatin1String("-h"))
            return TerminalSwitch::Help;
        if (word == QLatin1String("--version"))
            return TerminalSwitch::Version;
    }
    // Also the answer for an empty list.
    return TerminalSwitch::None;
}

QString UsageText()
{
    // The text ends with a newline, so it can be printed as it is. The switches it lists have to
    // stay in step with ParseTerminalSwitch, which handles the last three.
    return QStringLiteral("Usage: orvane [/S | /C | /A | /P]\n"
                          "       orvane --root | --window-id ID\n"
                          "       orvane --help | --version\n"
                          "\n"
                          "A picture slide-show screen saver.\n"
                          "\n"
                          "  (nothing), /C    open the settings dialog\n"
                          "  /S               run the slide show on every screen\n"
                          "  /A               change the show's password\n"
                          "  /P               a preview request: ends at once\n"
                          "  --root           draw in XScreenSaver's window ($XSCREENSAVER_WINDOW)\n"
                          "  --window-id ID   draw in the X window ID (XScreenSaver's preview pane)\n"
                          "  --help, -h       print this text\n"
                          "  --version        print the version\n"
                          "\n"
                          "The rest of the command line is read without regard to letter case: anything\n"
                          "holding an \"A\" asks for the password, anything else holding a \"P\" ends at\n"
                          "once. See man orvane.\n");
}
