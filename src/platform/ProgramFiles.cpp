// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

// The folder comes from the /proc/self/exe link, so it holds even when the program is started
// through a symlink. The candidates are tried in order: beside the program first, then ../libexec.
QString programFile(const QString &name, const QString &built, bool executable)
{
    // The executable's own folder, known before the application object is.
    const QDir app = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).dir();
    for (const QString &candidate : {app.filePath(name), app.filePath(QStringLiteral("../libexec/") + name)}) {
        const QFileInfo info(candidate);
        if (executable ? info.isExecutable() : info.exists())
            return QDir::cleanPath(candidate);
    }
    return built;
}

void *moduleFunction(const QString &name, const QString &built, const char *symbol, QString *error)
{
    const QString module = programFile(name, built, false);
    // The handle is never closed, so the returned function stays usable for the life of the
    // process.
    void *handle = ::dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    void *function = handle ? ::dlsym(handle, symbol) : nullptr;
    // dlerror reports the last failure, whether it came from dlopen or dlsym.
    if (!function && error)
        *error = QString::fromLocal8Bit(::dlerror());
    return function;
}
