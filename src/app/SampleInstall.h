// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An installed Orvane carries its sample content (database, pictures, music,
// web page, catalogue) in <prefix>/share/orvane/sample, found from the
// executable's own place, so an unpacked package works as well as an
// installed one. The first start of each user copies it into the user's
// data folder and names the copy in ORVANE.INI; the installed copy is never
// written to, and nothing the user already has is replaced.

enum class SampleCopy {
    Copied,       // the sample is now in the data folder
    AlreadyThere, // the data folder had a database: it is named, not replaced
    NoSample,     // this is not an installed program (or its sample is damaged)
    Failed,       // see the message
};

// <folder of the executable>/../share/orvane/sample when it holds a
// database; otherwise empty.
QString InstalledSampleDir();

// Copies `sampleDir` into `dataDir` and writes DATABASE into ORVANE.INI in
// `windowsDir`. The database's picture and song paths, which name the
// folder the sample was installed to (read from the sample's own
// ORVANE.INI), are pointed at `dataDir`. Files are copied into a temporary
// folder first and moved into place one by one, the database last, under
// the same lock as the sample generator, so two first starts at once (one
// show per monitor) copy once.
SampleCopy CopySampleContent(const QString &sampleDir, const QString &dataDir, const QString &windowsDir,
                             QString *message = nullptr);
