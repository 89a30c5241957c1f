// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSystem.h"

#include <QGuiApplication>

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace {

const char kIntegration[] = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
QtMessageHandler previousHandler = nullptr;

// Qt says, once, that it has no client buffer integration called "none" and
// which ones it has: that is the choice made, not a fault.
void quietIntegrationNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "qt.qpa.wayland") == 0
        && (message.startsWith(QLatin1String("Failed to load client buffer integration: \"none\""))
            || message.startsWith(QLatin1String("Available client buffer integrations"))))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

RasterOnlyWindows::RasterOnlyWindows()
{
    if (qEnvironmentVariableIsSet(kIntegration))
        return;
    qputenv(kIntegration, "none");
    previousHandler = qInstallMessageHandler(quietIntegrationNotes);
    m_set = true;
}

void RasterOnlyWindows::release()
{
    if (!m_set)
        return;
    qunsetenv(kIntegration);
    m_set = false;
}
