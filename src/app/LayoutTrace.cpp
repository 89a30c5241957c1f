// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayoutTrace.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void report(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    // Logical coordinates are scaled by the device pixel ratio so the lines are in physical
    // pixels; at ratio 2 a 100-wide button reports 200.
    const qreal dpr = window->devicePixelRatioF();
    const QByteArray name = window->objectName().toUtf8();
    auto line = [&](const QWidget *w) {
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        std::fprintf(stderr, "orvane-layout: %s %s %d %d %d %d\n", name.constData(),
                     w->objectName().toUtf8().constData(), int(at.x() * dpr), int(at.y() * dpr), int(w->width() * dpr),
                     int(w->height() * dpr));
    };
    line(window);
    for (const QWidget *child : window->findChildren<QWidget *>()) {
        // Unnamed and Qt-internal widgets are skipped, as are widgets hidden within the window and
        // those belonging to another top-level window.
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))
            && child->isVisibleTo(window) && child->window() == window)
            line(child);
    }
    std::fflush(stderr);
}

class LayoutTrace final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show counts from any widget, Move only from a top-level one.
        if (event->type() != QEvent::Show && event->type() != QEvent::Move)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || (event->type() == QEvent::Move && !w->isWindow()))
            return false;
        // A control that appears (a tab brought to the front) reports its
        // window again.
        QWidget *window = w->window();
        // Menus, unnamed windows and a window already waiting for its report are skipped, so a
        // burst of events gives one report.
        if (!window || qobject_cast<QMenu *>(window) || window->objectName().isEmpty() || m_pending.contains(window))
            return false;
        // After the window manager has placed the window.
        m_pending.insert(window);
        // The QPointer turns a window destroyed during the delay into null, which report()
        // ignores. The raw pointer is used only to clear the pending set.
        QPointer<QWidget> guard(window);
        QTimer::singleShot(150, this, [this, guard, window] {
            m_pending.remove(window);
            report(guard);
        });
        return false;
    }

private:
    QSet<QWidget *> m_pending;
};

} // namespace

void installLayoutTrace()
{
    // The filter is application-wide and owned by qApp, so it lasts as long as the application.
    if (!qEnvironmentVariableIsSet("ORVANE_LAYOUT_TRACE") || !qApp)
        return;
    qApp->installEventFilter(new LayoutTrace(qApp));
}
