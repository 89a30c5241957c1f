// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SampleCatalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One file of the local web page: its path below the data folder and how to
// make it. Pictures are rendered from the sample content with the program's
// own transition and border code; the page, its stylesheet and the copy of
// the help pages come from the generator's resources.
struct WebFile
{
    QString relativePath;
    std::function<QByteArray()> make;
};

// The text of WEB/ORVANE.HTM this generator writes.
QByteArray webPageText();

// WEB/ORVANE.HTM and everything it refers to. The catalogue must outlive the
// returned jobs.
QList<WebFile> webPageFiles(const Catalogue &catalogue);
