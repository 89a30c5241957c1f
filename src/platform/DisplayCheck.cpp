// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayCheck.h"

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>

namespace {

// Opens a real connection to the display named by DISPLAY and closes it at once. An empty DISPLAY
// is rejected before xcb is asked.
bool xReachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through the connection's error state, so that check decides the
    // result, and any object returned is still disconnected.
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c)
        xcb_disconnect(c);
    return ok;
}

// The compositor's socket: $WAYLAND_DISPLAY (default "wayland-0") under
// $XDG_RUNTIME_DIR, or an absolute path.
bool waylandReachable(bool named)
{
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty()) {
        // Only a platform explicitly named wayland falls back to the default socket name;
        // detection without a named platform needs WAYLAND_DISPLAY to be set.
        if (!named)
            return false;
        name = QStringLiteral("wayland-0");
    }
    if (!QDir::isAbsolutePath(name)) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        name = runtime + QLatin1Char('/') + name;
    }
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un addr{};
    // The path and its terminating zero must fit in sun_path. The zero-filled addr supplies that
    // zero, since memcpy copies only the path's bytes.
    if (path.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A successful connect shows that something is listening on the socket, which is closed
    // straight away.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString prepareDisplay()
{
    // Only the part before the first colon names the platform, so a value such as "xcb:foo" still
    // counts as xcb.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    if (platform == QLatin1String("xcb"))
        return xReachable()
            ? QString()
            : QStringLiteral("no X11 display can be reached (DISPLAY=%1)").arg(qEnvironmentVariable("DISPLAY"));
    if (platform.startsWith(QLatin1String("wayland")))
        return waylandReachable(true) ? QString()
                                      : QStringLiteral("no Wayland display can be reached (WAYLAND_DISPLAY=%1)")
                                            .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    // Another platform (offscreen, vnc ...) needs no display of ours to check.
    if (!platform.isEmpty())
        return QString();
    // X11 wins when both displays are reachable, and QT_QPA_PLATFORM is then left unset.
    if (xReachable())
        return QString();
    if (waylandReachable(false)) {
        // Setting the variable has an effect only because this runs before the application object
        // reads it.
        qputenv("QT_QPA_PLATFORM", "wayland");
        return QString();
    }
    return QStringLiteral("no display: neither an X11 display (DISPLAY) nor a Wayland display (WAYLAND_DISPLAY) "
                          "can be reached");
}
