// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

// ZSoft PCX version 5 with run-length encoding, which Qt cannot write.
// An 8-bit indexed picture is written with its 256-colour palette at the
// end of the file; anything else as 24-bit colour in three planes.
QByteArray encodePcx(const QImage &image);
