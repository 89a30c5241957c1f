// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unattended.h"

#include <cstdio>

namespace {

// Newlines become spaces so each box is one stderr line. The flush puts it out at once, even when
// the process ends right after.
void toStderr(const QString &title, const QString &text)
{
    QString line = QtPrompter::displayText(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "orvane: %s: %s\n", qPrintable(title), qPrintable(line));
    std::fflush(stderr);
}

} // namespace

// The prompt is printed and the box reads as cancelled. The default text and the password flag are
// not used.
std::optional<QString> StderrPrompter::inputBox(const QString &title, const QString &prompt, const QString &, bool)
{
    toStderr(title, prompt);
    return std::nullopt;
}

void StderrPrompter::criticalBox(const QString &title, const QString &text)
{
    toStderr(title, text);
}

void StderrPrompter::infoBox(const QString &title, const QString &text)
{
    toStderr(title, text);
}

bool StderrPrompter::yesNoBox(const QString &title, const QString &text)
{
    toStderr(title, text);
    return false;
}

// Returns false, so help is never asked for and the caller goes on.
bool StderrPrompter::errorHelpBox(const QString &title, const QString &text)
{
    toStderr(title, text);
    return false;
}
