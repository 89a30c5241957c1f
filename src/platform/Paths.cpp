// SPDX-License-Identifier: GPL-3.0-or-later
#include "Paths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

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

// A folder (not a link) owned by this user that no one else may write to.
bool ownPrivateFolder(const QString &path)
{
    struct stat st
    { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

namespace Paths {

QString configDir()
{
    return xdgDir("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/orvane");
}

QString userStoreFile()
{
    return configDir() + QStringLiteral("/Orvane.ini");
}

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

QString desktopFlagsFile()
{
    return configDir() + QStringLiteral("/Desktop.ini");
}

QString runtimeDir()
{
    // The locks kept here decide which show plays music and whether Orvane
    // runs already: a folder another user can write to (the shared temporary
    // folder) would let their files silence or stop every show. So only a
    // folder of our own counts, as the XDG rules ask of the runtime folder.
    const QString v = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!v.isEmpty() && QDir::isAbsolutePath(v) && ownPrivateFolder(v))
        return QDir::cleanPath(v);
    const QString own = xdgDir("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/orvane/run");
    QDir().mkpath(own);
    ::chmod(QFile::encodeName(own).constData(), 0700);
    return own;
}

} // namespace Paths
