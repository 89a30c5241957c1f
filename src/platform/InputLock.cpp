// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputLock.h"
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Another client's window may vanish between our notice and our request;
// such errors are expected and harmless.
int ignoreXError(::Display *, XErrorEvent *)
{
    // Returning zero lets Xlib drop the error and carry on with no report.
    return 0;
}

// Maps an X keysym to a Qt key code. Named keys come from the table; any other key takes the
// upper-cased first character of its text, so 'a' gives 0x41, the value of Qt::Key_A. A key with
// neither gives Key_unknown. Both Alt and Meta keys report Key_Alt, and Super reports Key_Meta.
int qtKeyFor(KeySym sym, const QString &text)
{
    switch (sym) {
    case XK_Return: return Qt::Key_Return;
    case XK_KP_Enter: return Qt::Key_Enter;
    case XK_Escape: return Qt::Key_Escape;
    case XK_BackSpace: return Qt::Key_Backspace;
    case XK_Delete:
    case XK_KP_Delete: return Qt::Key_Delete;
    case XK_Tab: return Qt::Key_Tab;
    case XK_ISO_Left_Tab: return Qt::Key_Backtab;
    case XK_Left:
    case XK_KP_Left: return Qt::Key_Left;
    case XK_Right:
    case XK_KP_Right: return Qt::Key_Right;
    case XK_Home:
    case XK_KP_Home: return Qt::Key_Home;
    case XK_End:
    case XK_KP_End: return Qt::Key_End;
    case XK_Shift_L:
    case XK_Shift_R: return Qt::Key_Shift;
    case XK_Control_L:
    case XK_Control_R: return Qt::Key_Control;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return Qt::Key_Alt;
    case XK_Super_L:
    case XK_Super_R: return Qt::Key_Meta;
    case XK_space: return Qt::Key_Space;
    default: break;
    }
    if (!text.isEmpty() && !text.at(0).isNull())
        return text.at(0).toUpper().unicode();
    return Qt::Key_unknown;
}

// Owns its own display connection from create and closes it on destruction. engage watches every
// root and grabs keyboard and pointer, retrying every 50 ms until both are held. drain turns
// queued X events into the base class's signals and folds any stacking change into one deferred
// keepOnTop call.
class X11InputLock final : public InputLock
{
public:
    X11InputLock(::Display *dpy, QObject *parent)
        : InputLock(parent)
        , m_dpy(dpy)
    {
        // Xlib keeps one error handler for the whole process, so this one also applies to every
        // other display connection in it.
        XSetErrorHandler(ignoreXError);
        for (int s = 0; s < ScreenCount(m_dpy); ++s)
            m_roots.append(RootWindow(m_dpy, s));
        // Fires only when the socket has unread bytes. Events that Xlib already pulled into its
        // queue during another request do not fire it, which is why takeHold and keepOnTop also
        // schedule a drain.
        m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11InputLock::drain);
        m_retry.setInterval(50);
        connect(&m_retry, &QTimer::timeout, this, &X11InputLock::takeHold);
        // A zero-delay single shot makes a burst of notify events within one drain cost a single
        // restack, run after the drain ends.
        m_restack.setSingleShot(true);
        m_restack.setInterval(0);
        connect(&m_restack, &QTimer::timeout, this, &X11InputLock::keepOnTop);
    }

    ~X11InputLock() override
    {
        // Ungrabbing before closing sends the ungrab requests on the connection that still holds
        // the grabs.
        release();
        XCloseDisplay(m_dpy);
    }

    void engage() override
    {
        // A second engage does nothing; grabs and selections are made only once.
        if (m_engaged)
            return;
        m_engaged = true;
        // Every map, raise and removal of a window on any screen is seen.
        for (Window root : m_roots)
            XSelectInput(m_dpy, root, SubstructureNotifyMask);
        takeHold();
        keepOnTop();
    }

    void release() override
    {
        // Ungrabs only what was actually taken, then flushes so the requests go out at once.
        if (!m_engaged)
            return;
        m_engaged = false;
        m_retry.stop();
        for (Window root : m_roots)
            XSelectInput(m_dpy, root, NoEventMask);
        if (m_keyboard)
            XUngrabKeyboard(m_dpy, CurrentTime);
        if (m_pointer)
            XUngrabPointer(m_dpy, CurrentTime);
        m_keyboard = m_pointer = false;
        XFlush(m_dpy);
    }

    // One grab alone does not count as held and leaves the retry timer running.
    bool isHeld() const override { return m_keyboard && m_pointer; }

    void setKeptOnTop(const QList<WId> &windows) override
    {
        // Replaces the whole list. Its order is the stacking wanted on each screen, with the last
        // window on top.
        m_kept.clear();
        for (WId w : windows)
            m_kept.append(Window(w));
        keepOnTop();
    }

private:
    void takeHold()
    {
        if (!m_engaged)
            return;
        const Window root = DefaultRootWindow(m_dpy);
        // A grab fails while another client holds one, so each missing grab is tried again on
        // every retry tick.
        if (!m_keyboard)
            m_keyboard = XGrabKeyboard(m_dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        // Confined to the show's screen: the pointer cannot wander to an
        // uncovered place, and the hold ends with no window of ours.
        if (!m_pointer)
            m_pointer = XGrabPointer(m_dpy, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                     GrabModeAsync, GrabModeAsync, root, None, CurrentTime)
                == GrabSuccess;
        if (isHeld())
            m_retry.stop();
        else if (!m_retry.isActive())
            m_retry.start();
        XFlush(m_dpy);
        // Grab requests may leave events in Xlib's queue that the socket notifier will not
        // announce.
        scheduleDrain();
    }

    // Puts our windows back on top of their screens, mapped and children of
    // the root, unless they already are.
    void keepOnTop()
    {
        if (!m_engaged || m_kept.isEmpty())
            return;
        for (Window w : m_kept) {
            XWindowAttributes a;
            // A window that has gone is skipped; the error this raises is swallowed by
            // ignoreXError.
            if (!XGetWindowAttributes(m_dpy, w, &a))
                continue;
            Window rootOf = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(m_dpy, w, &rootOf, &parent, &children, &n) && children)
                XFree(children);
            // A window that has been put inside another window, such as a frame, is moved back
            // under its root.
            if (parent && parent != a.root)
                XReparentWindow(m_dpy, w, a.root, a.x, a.y);
            if (a.map_state == IsUnmapped)
                XMapRaised(m_dpy, w);
        }
        for (Window root : m_roots) {
            Window r = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            // XQueryTree lists the children bottom to top, so the top of the stack is the end of
            // the array.
            if (!XQueryTree(m_dpy, root, &r, &parent, &children, &n))
                continue;
            QList<Window> ours; // ours on this screen, bottom to top
            // Keeps m_kept's order, limited to the windows that are children of this root.
            for (Window w : m_kept) {
                for (unsigned int i = 0; i < n; ++i) {
                    if (children[i] == w) {
                        ours.append(w);
                        break;
                    }
                }
            }
            // In order at the very top of the stack?
            bool onTop = n >= unsigned(ours.size());
            // Example: with n = 10 and two windows of ours, children[8] and children[9] must equal
            // ours[0] and ours[1].
            for (qsizetype i = 0; onTop && i < ours.size(); ++i)
                onTop = children[n - ours.size() + i] == ours[i];
            if (children)
                XFree(children);
            if (onTop)
                continue;
            // Raising each window in turn leaves the last one topmost, which restores m_kept's
            // order.
            for (Window w : ours)
                XRaiseWindow(m_dpy, w);
        }
        XFlush(m_dpy);
        scheduleDrain();
    }

    void scheduleDrain() { QTimer::singleShot(0, this, &X11InputLock::drain); }

    void drain()
    {
        // If a slot of a signal emitted below leads back here, this returns at once, so events are
        // still handled in order by the outer loop.
        if (m_draining)
            return;
        m_draining = true;
        bool restack = false;
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            switch (ev.type) {
            case KeyPress:
            case KeyRelease: key(ev.xkey); break;
            case MotionNotify:
                Q_EMIT pointerMoved(QPoint(ev.xmotion.x_root, ev.xmotion.y_root),
                                    int(qMax<qsizetype>(0, m_roots.indexOf(ev.xmotion.root))));
                break;
            case ButtonPress:
            case ButtonRelease: {
                const unsigned b = ev.xbutton.button;
                // Buttons other than 1 to 3, such as wheel steps, are reported as NoButton.
                const Qt::MouseButton button = b == Button1 ? Qt::LeftButton
                    : b == Button2                          ? Qt::MiddleButton
                    : b == Button3                          ? Qt::RightButton
                                                            : Qt::NoButton;
                Q_EMIT buttonEvent(QPoint(ev.xbutton.x_root, ev.xbutton.y_root), button, ev.type == ButtonPress);
                break;
            }
            case DestroyNotify:
                // Only our own windows are dropped from the list and reported; any destroy still
                // asks for a restack.
                if (m_kept.contains(ev.xdestroywindow.window)) {
                    m_kept.removeAll(ev.xdestroywindow.window);
                    Q_EMIT windowDestroyed(WId(ev.xdestroywindow.window));
                }
                restack = true;
                break;
            case MapNotify:
            case UnmapNotify:
            case ConfigureNotify:
            case CirculateNotify:
            case ReparentNotify: restack = true; break;
            default: break;
            }
        }
        m_draining = false;
        // No restacking once released, even if events arrived before the release.
        if (restack && m_engaged)
            m_restack.start();
    }

    void key(XKeyEvent &ev)
    {
        char latin1[32] = {};
        KeySym sym = NoSymbol;
        // XLookupString gives the keysym with Shift and Lock already applied; the key's text is
        // then taken from that keysym through xkbcommon.
        XLookupString(&ev, latin1, sizeof latin1 - 1, &sym, nullptr);
        char utf8[16] = {};
        QString text;
        // The call returns the bytes written including the terminating NUL, and 0 when the keysym
        // has no character.
        if (xkb_keysym_to_utf8(xkb_keysym_t(sym), utf8, sizeof utf8) > 0)
            text = QString::fromUtf8(utf8);
        // Control characters (Return, Escape, Ctrl+letter) are keys, not text.
        if (text.size() == 1 && (text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f))
            text.clear();
        Key k;
        k.key = qtKeyFor(sym, text);
        k.text = text;
        k.press = ev.type == KeyPress;
        if (ev.state & ShiftMask)
            k.modifiers |= Qt::ShiftModifier;
        if (ev.state & ControlMask)
            k.modifiers |= Qt::ControlModifier;
        if (ev.state & Mod1Mask)
            k.modifiers |= Qt::AltModifier;
        if (ev.state & Mod4Mask)
            k.modifiers |= Qt::MetaModifier;
        Q_EMIT keyEvent(k);
    }

    ::Display *m_dpy;
    QList<Window> m_roots;
    QList<Window> m_kept;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_retry;
    QTimer m_restack;
    bool m_engaged = false;
    bool m_keyboard = false;
    bool m_pointer = false;
    bool m_draining = false;
};

} // namespace

// Returns null when not on X11 or when no display can be opened, so callers must handle a missing
// lock. The display passes to the lock, which closes it.
std::unique_ptr<InputLock> InputLock::create(QObject *parent)
{
    if (!onX11())
        return nullptr;
    ::Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return nullptr;
    return std::make_unique<X11InputLock>(dpy, parent);
}
