// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemFacts.h"

#include <QString>
#include <QStringList>

class QWidget;

// The text of the system information window: the report on the machine
// (mode 0) and the add-on catalogue (mode 1).
namespace sysinfo {

// n formatted "#,###" up to 1024, "#,###K" (n / 1024) up to 1048576, else
// "#,###M" (n / 1048576); rounded half to even, thousands grouped with the
// locale's separator; 0 (and a negative size) gives "". 64-bit, so sizes
// above 2 GB keep their value.
QString FormatSize(qint64 n);

// Everything the report shows, gathered once per fill.
struct Facts
{
    QString platform;
    sysfacts::Pointer pointer;
    int width = 0, height = 0, bits = 0; // the dialog's screen, device pixels
    QString version;                     // "2.0.3"
    sysfacts::Memory memory;
    QString currentDir, workingDir, systemDir, windowsDir, tempDir;
    QList<sysfacts::Volume> volumes;
    QStringList environment;
};

// This machine's facts for a window on `screenOf` (nullptr: the primary screen).
Facts gatherFacts(const QString &workingPath, const QWidget *screenOf = nullptr);

// The report, lines joined by CR LF; value lines start with a tab. People
// copy this text into bug reports: an environment variable whose name speaks
// of a secret (token, secret, password, passwd, key, credential, auth,
// cookie, session) is shown with its name only, and the report says so.
QString Report(const Facts &facts);

// True when an environment variable's name speaks of a secret.
bool namesASecret(const QString &name);
// "NAME=value" as the report shows it: the value hidden for a secret.
QString shownEnvironmentEntry(const QString &entry);

// The catalogue WorkingPath/THEMEPK.TXT (the name in any letter case): a
// line break before each line. Empty when the file is missing. Read up to
// kCatalogueLimit bytes; a longer file is cut at the last whole line.
constexpr qint64 kCatalogueLimit = 1 << 20;
QString Catalogue(const QString &workingPath);

// A file in `folder` whose name matches `name` without regard to case; the
// exact name wins. Empty when there is none.
QString findFileNoCase(const QString &folder, const QString &name);

} // namespace sysinfo
