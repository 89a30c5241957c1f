// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSample.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

QString benchBuildDir()
{
    return QCoreApplication::applicationDirPath();
}

QString benchSampleData()
{
    // The sample is built only when ORV.MDB is missing, so later calls from the same build folder
    // reuse the one already made.
    const QString cache = benchBuildDir() + QStringLiteral("/e2e-show-sample");
    if (!QFile::exists(cache + QStringLiteral("/orvane/ORV.MDB"))) {
        // Written beside and renamed, so an interrupted run leaves no half sample.
        QDir(cache + QStringLiteral(".tmp")).removeRecursively();
        QProcess::execute(benchBuildDir() + QStringLiteral("/orvane-sample"),
                          {QStringLiteral("--data"), cache + QStringLiteral(".tmp/orvane"), QStringLiteral("--windir"),
                           cache + QStringLiteral(".tmp/windows")});
        // Any earlier cache is removed so the finished .tmp folder can take its name in one
        // rename.
        QDir(cache).removeRecursively();
        QDir().rename(cache + QStringLiteral(".tmp"), cache);
    }
    return cache + QStringLiteral("/orvane");
}
