// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

struct SampleOptions
{
    QString dataDir;
    QString windowsDir;
    QString root; // the folder the database's paths name; empty: dataDir
    bool ifMissing = false;
    bool force = false;
    QStringList photos; // the Nature collection's photo files
};

enum class SampleResult { Built, AlreadyPresent, Refused, Failed };

// Writes the sample content into the data folder. Everything is made in a
// temporary folder beside it first and moved into place file by file; the
// database comes last, so a folder without ORV.MDB is one an interrupted run
// left and the next run builds it again. Files of the data folder that the
// generator does not make are left alone. With `ifMissing` and a database
// present, only an out-of-date web page (WEB/) is written again.
SampleResult buildSample(const SampleOptions &options, QString *message);
