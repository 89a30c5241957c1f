// SPDX-License-Identifier: GPL-3.0-or-later
#include "CursorControl.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QtCursorControl::~QtCursorControl()
{
    if (m_overridden && qGuiApp)
        QGuiApplication::restoreOverrideCursor();
}

QPoint QtCursorControl::pos() const
{
    // Qt gives device-independent pixels; scale within the screen under the
    // cursor so positions compare with Display's device-pixel geometry.
    const QPoint p = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(p);
    if (!screen)
        return p;
    const QPoint origin = screen->geometry().topLeft();
    const qreal dpr = screen->devicePixelRatio();
    return origin + (QPointF(p - origin) * dpr).toPoint();
}

int QtCursorControl::showCursor(bool show)
{
    m_count += show ? 1 : -1;
    const bool hide = m_count < 0;
    if (hide && !m_overridden) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        m_overridden = true;
    } else if (!hide && m_overridden) {
        QGuiApplication::restoreOverrideCursor();
        m_overridden = false;
    }
    return m_count;
}
