// SPDX-License-Identifier: GPL-3.0-or-later
#include "ForeignWindow.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// This is Qt's own xcb connection, so requests made here share its event stream. It is null when
// there is no application or it is not on the xcb platform.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// An xcb reply, given back with free() however the function is left.
struct FreeReply
{
    // xcb replies are allocated with malloc and must be released with free(), not delete.
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Geometry
{
    QSize size;
    QPoint onScreen;
};

// Makes two round trips: one for the window's size, then one for its origin translated into
// root-window coordinates. Ids that do not fit an xcb_window_t are refused before the cast.
std::optional<Geometry> geometryOf(quint64 id)
{
    xcb_connection_t *c = connection();
    if (!c || id == 0 || id > 0xffffffffull)
        return std::nullopt;
    const auto window = static_cast<xcb_window_t>(id);
    // A null reply means the request failed, for example when no window has that id.
    const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!g)
        return std::nullopt;
    Geometry result{QSize(g->width, g->height), QPoint()};
    const Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, g->root, 0, 0), nullptr));
    // When the translation fails, the position stays (0,0) while the size is still reported.
    if (t)
        result.onScreen = QPoint(t->dst_x, t->dst_y);
    return result;
}

} // namespace

ForeignHost::ForeignHost(quint64 windowId, QObject *parent)
    : QObject(parent)
    , m_id(windowId)
{ }

ForeignHost::~ForeignHost()
{
    // Guarded because the destructor may run after the application object is gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<quint64> ForeignHost::parseWindowId(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    quint64 id = 0;
    // The prefix test ignores case, so "0X1A00007" parses as hex 0x1a00007 = 27263015. Text such
    // as "12abc" fails the conversion and yields no value.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        id = t.mid(2).toULongLong(&ok, 16);
    else
        id = t.toULongLong(&ok, 10);
    // X window ids are 29-bit numbers.
    if (!ok || id == 0 || id > 0x1fffffffull)
        return std::nullopt;
    return id;
}

quint64 ForeignHost::rootWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Only the first screen of the setup is taken; it.rem is 0 when the setup lists none.
    return it.rem > 0 ? it.data->root : 0;
}

bool ForeignHost::exists() const
{
    // Once the host's destruction has been noticed, m_gone answers without asking the server.
    return !m_gone && geometryOf(m_id).has_value();
}

QSize ForeignHost::size() const
{
    const auto g = geometryOf(m_id);
    return g ? g->size : QSize();
}

QPoint ForeignHost::screenPosition() const
{
    const auto g = geometryOf(m_id);
    return g ? g->onScreen : QPoint();
}

bool ForeignHost::embed(QWidget *widget)
{
    const auto g = geometryOf(m_id);
    if (!g || !widget)
        return false;
    m_widget = widget;
    // QWindow::fromWinId wraps the other program's window, so that Qt can parent our widget's
    // window to it.
    m_foreign = QWindow::fromWinId(WId(m_id));
    m_foreign->setParent(nullptr);
    widget->setAttribute(Qt::WA_NativeWindow);
    // The widget needs a native window of its own, which winId() creates, before its QWindow can
    // be reparented into the host.
    widget->winId();
    widget->windowHandle()->setParent(m_foreign);
    // The widget is sized at once from the geometry just read, before any ConfigureNotify arrives.
    followSize(g->size);

    // Structure events of the host tell us when it is resized or destroyed.
    // The event mask is per client, so XScreenSaver's own mask stays as it is.
    xcb_connection_t *c = connection();
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Selecting StructureNotify for this client brings the host's DestroyNotify and
    // ConfigureNotify into Qt's event stream, and so into nativeEventFilter.
    xcb_change_window_attributes(c, xcb_window_t(m_id), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The host may have gone between the look-up and the selection.
    if (!geometryOf(m_id)) {
        m_gone = true;
        // Deferred to the event loop, so a receiver connected after embed returns true still gets
        // the signal.
        QTimer::singleShot(0, this, &ForeignHost::hostDestroyed);
    }
    return true;
}

void ForeignHost::followSize(QSize devicePixels)
{
    if (!m_widget || devicePixels.isEmpty())
        return;
    // Converts device pixels to the widget's logical size. For example, 1920x1080 at ratio 2 gives
    // 960x540, and a width of 1921 gives qRound(960.5) = 961. A ratio of 0 or less is treated as
    // 1.
    const qreal dpr = m_widget->devicePixelRatioF() > 0 ? m_widget->devicePixelRatioF() : 1.0;
    m_widget->setGeometry(0, 0, qRound(devicePixels.width() / dpr), qRound(devicePixels.height() / dpr));
}

bool ForeignHost::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<xcb_generic_event_t *>(message);
    const xcb_window_t own = m_widget && m_widget->internalWinId() ? xcb_window_t(m_widget->internalWinId()) : 0;
    // The high bit of response_type marks events sent by another client; masking it off handles
    // those like events from the server.
    switch (event->response_type & 0x7f) {
    case XCB_DESTROY_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        // Our own window goes first when the host is destroyed with it.
        if (!m_gone && (e->window == xcb_window_t(m_id) || (own && e->window == own))) {
            // Setting m_gone before queuing means a second DestroyNotify, such as the host's own
            // after our window's, emits nothing more.
            m_gone = true;
            // Queued, so the signal is emitted from the event loop rather than inside Qt's native
            // event dispatch.
            QMetaObject::invokeMethod(this, &ForeignHost::hostDestroyed, Qt::QueuedConnection);
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (e->window == xcb_window_t(m_id)) {
            const QSize size(e->width, e->height);
            // The resize is queued too, and the new size comes from the event itself, with no
            // further round trip.
            QMetaObject::invokeMethod(
                this, [this, size] { followSize(size); }, Qt::QueuedConnection);
        }
        break;
    }
    default: break;
    }
    // Returning false lets Qt go on processing every event, including those for the embedded
    // widget.
    return false;
}
