// SPDX-License-Identifier: GPL-3.0-or-later
#include "Paths.h"

#include <QDir>

namespace {

// An XDG variable counts only when it holds an absolute path, as the XDG
// base directory rules say.
QString xdgDir(const char *variable, const QString &fallbackUnderHome)
{
    const QString v = qEnvironmentVariable(variable);
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

} // namespace

namespace Paths {

QString configDir()
{
    return xdgDir("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/orvane");
}

QString userStoreFile() { return configDir() + QStringLiteral("/Orvane.ini"); }

QString dataDir()
{
    return xdgDir("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/orvane");
}

QString windowsDir()
{
    const QString v = qEnvironmentVariable("ORVANE_WINDIR");
    if (!v.isEmpty())
        return QDir::cleanPath(QDir(v).absolutePath());
    return dataDir() + QStringLiteral("/Windows");
}

QString desktopFlagsFile() { return configDir() + QStringLiteral("/Desktop.ini"); }

QString runtimeDir()
{
    const QString v = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!v.isEmpty() && QDir::isAbsolutePath(v) && QDir(v).exists())
        return QDir::cleanPath(v);
    return QDir::tempPath();
}

} // namespace Paths
