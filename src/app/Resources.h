// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The pictures the program carries: the window icon "orvico", the globe
// "earth", the corner arrows "ARROWNW", "ARROWNE", "ARROWSE", "ARROWSW",
// "playbtn", "pausebtn", "stopbtn" and "blackbk". They are drawn as SVG, so
// every size and device pixel ratio gets a sharp picture.
namespace resources {

// True when the program carries a picture of that name.
bool has(const QString &name);
// An icon that renders the picture afresh for each requested size and
// device pixel ratio. A null icon for an unknown name.
QIcon icon(const QString &name);
// The picture at `size` device-independent pixels for a screen of device
// pixel ratio `dpr` (the pixmap carries that ratio).
QPixmap pixmap(const QString &name, QSize size, qreal dpr = 1.0);
// The picture at exactly `size` pixels.
QImage image(const QString &name, QSize size);

} // namespace resources
