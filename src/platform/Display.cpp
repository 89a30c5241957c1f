// SPDX-License-Identifier: GPL-3.0-or-later
#include "Display.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The top-left stays in Qt's logical coordinates and only the size is scaled by the device pixel
// ratio. For example, a 1280x720 screen at (1280,0) with ratio 1.5 becomes a 1920x1080 rect that
// still sits at (1280,0).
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
    // When Qt reports no primary screen, a null QRect is returned.
    return s ? devicePixels(s) : QRect();
}

QList<QRect> QtDisplayInfo::screenGeometries() const
{
    QList<QRect> out;
    for (const QScreen *s : QGuiApplication::screens())
        out.append(devicePixels(s));
    return out;
}

QtDisplayInfo::QtDisplayInfo() = default;
QtDisplayInfo::~QtDisplayInfo() = default;

void QtDisplayInfo::setChangedHandler(std::function<void()> handler)
{
    DisplayInfo::setChangedHandler(std::move(handler));
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // The handler is stored first, so a later call only swaps it. The connections are made once,
    // and not at all without a QGuiApplication.
    if (m_watch || !app)
        return;
    // The connections forward to whichever handler is current.
    m_watch = std::make_unique<QObject>();
    QObject *watch = m_watch.get();
    const auto follow
        = [this, watch](QScreen *s) { QObject::connect(s, &QScreen::geometryChanged, watch, [this] { changed(); }); };
    for (QScreen *s : QGuiApplication::screens())
        follow(s);
    // A screen added later needs its own geometryChanged connection before the handler is told.
    QObject::connect(app, &QGuiApplication::screenAdded, watch, [this, follow](QScreen *s) {
        follow(s);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, watch, [this] { changed(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, watch, [this] { changed(); });
}

int QtDisplayInfo::bitsPerPixel() const
{
    const QScreen *s = QGuiApplication::primaryScreen();
    // Only the primary screen's depth counts; it is 0 when there is no primary screen.
    return s ? s->depth() : 0;
}
