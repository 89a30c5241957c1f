// SPDX-License-Identifier: GPL-3.0-or-later
#include "Display.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QRect devicePixels(const QScreen *s)
{
    const QRect g = s->geometry();
    const qreal dpr = s->devicePixelRatio();
    return QRect(g.topLeft(), (QSizeF(g.size()) * dpr).toSize());
}

} // namespace

QRect QtDisplayInfo::primaryGeometry() const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? devicePixels(s) : QRect();
}

QList<QRect> QtDisplayInfo::screenGeometries() const
{
    QList<QRect> out;
    for (const QScreen *s : QGuiApplication::screens())
        out.append(devicePixels(s));
    return out;
}

int QtDisplayInfo::bitsPerPixel() const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 0;
}
