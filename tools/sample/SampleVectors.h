// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The vector pictures of the sample content, as Windows metafiles.
QByteArray harbourAtDuskWmf();
QByteArray geometryPosterWmf();
