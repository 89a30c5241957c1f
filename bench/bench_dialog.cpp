// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog as a user meets it: the program started without
// arguments until the dialog's first paint (with the sample database and
// with 100,000 pictures), one Apply, and one system report.
#include "BenchRegistry.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "app/SaverSettings.h"
#include "dialogs/SystemInfo.h"
#include "dialogs/frmORV95.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSample.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts a copy and takes the upper middle element: {30, 10, 20, 40} sorts to {10, 20, 30, 40} and
// gives v[2] = 30; an empty list gives -1, the figure printed for a failure.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Process start to "orvane-dialog: shown"; -1 when the dialog never came.
double openMs(const QString &sourceDb)
{
    // Each run gets a fresh temporary folder with its own copy of the database and its own ini, so
    // writes made by one run never reach the next.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config/orvane"));
    QDir(dir.path()).mkpath(QStringLiteral("run"));
    const QString db = dir.filePath(QStringLiteral("ORV.MDB"));
    QFile::copy(sourceDb, db);
    QFile ini(dir.filePath(QStringLiteral("config/orvane/Orvane.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[Settings]\nDATABASE=%1\nPATH=%2\n").arg(db, dir.path()).toUtf8());
    ini.close();

    // The offscreen platform lets the program run without a display, and the XDG and TMPDIR
    // variables keep its config, data, runtime and temporary files inside the temporary folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("ORVANE_DIALOG_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVANE_DIALOG_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    process.start(benchBuildDir() + QStringLiteral("/orvane"), {});
    // Standard error is gathered across reads, so the marker is found even when it arrives split
    // over two reads.
    QByteArray seen;
    // Polls in 20 ms slices for up to 30 s; the time is taken when the marker appears, before
    // waiting up to 5 s for the exit, so shutdown is not counted.
    while (t.elapsed() < 30000) {
        process.waitForReadyRead(20);
        seen += process.readAllStandardError();
        if (seen.contains("orvane-dialog: shown\n")) {
            const double ms = double(t.elapsed());
            process.waitForFinished(5000);
            return ms;
        }
        // A child that ended without printing the marker ends the wait early and counts as a
        // failure.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    process.kill();
    process.waitForFinished(3000);
    return -1;
}

// One failed run makes the whole figure -1 instead of a median over the remaining runs.
double openMedianMs(const QString &db, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double one = openMs(db);
        if (one < 0)
            return -1;
        ms.push_back(one);
    }
    return median(ms);
}

int open(int, char **)
{
    // The sample figure is printed and flushed before the large database is built, so it is
    // already out if a later step stalls.
    const QString sample = benchSampleData() + QStringLiteral("/ORV.MDB");
    std::printf("dialog.open_ms.sample: %.0f\n", openMedianMs(sample, 5));
    std::fflush(stdout);

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("BIG.MDB"));
    QFile::copy(sample, big);
    sqlite3 *h = nullptr;
    if (sqlite3_open(QFile::encodeName(big).constData(), &h) == SQLITE_OK) {
        // The recursive query yields i = 1 to 100000 in one transaction; i = 5 becomes ID and
        // Order 1000005, collection 1 + 5 % 3 = 3, file /nowhere/p5.jpg. The statement's result is
        // not checked.
        sqlite3_exec(h,
                     "BEGIN;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
                     " INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title)"
                     " SELECT 1000000 + i, 1 + i % 3, 1000000 + i, 1, '/nowhere/p' || i || '.jpg',"
                     "  'Picture ' || i FROM n;"
                     "COMMIT;",
                     nullptr, nullptr, nullptr);
    }
    sqlite3_close(h);
    std::printf("dialog.open_ms.100k: %.0f\n", openMedianMs(big, 5));
    return 0;
}

int applyAndReport(int, char **)
{
    QTemporaryDir dir;
    // Set in this process before the dialog is built, so the settings it writes land in the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("config/orvane")));
    const QString db = dir.filePath(QStringLiteral("ORV.MDB"));
    QFile::copy(benchSampleData() + QStringLiteral("/ORV.MDB"), db);

    AppContext ctx;
    ScriptedPrompter prompter;
    ctx.prompter = &prompter;
    ctx.databaseName = db;
    ctx.workingPath = dir.path();
    config::WindowRegistry registry;
    config::HelpContext help{&registry, nullptr, 0};
    config::ConfigFactories factories;
    frmORV95 dialog(ctx, help, factories);
    dialog.refreshSources();
    dialog.Reset();
    dialog.prepareLists();

    std::vector<double> apply;
    // Twenty Apply calls are timed one by one in nanoseconds and reported as the median in
    // milliseconds.
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        dialog.Apply();
        apply.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("dialog.apply_ms: %.1f\n", median(apply));

    std::vector<double> report;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        const QString text = sysinfo::Report(sysinfo::gatherFacts(dir.path(), &dialog));
        report.push_back(t.nsecsElapsed() / 1e6);
        // An empty report fails the part with exit status 1.
        if (text.isEmpty())
            return 1;
    }
    std::printf("system.report_ms: %.1f\n", median(report));
    return 0;
}

// Both parts join the "dialog" suite; within this file they register, and so run, in declaration
// order.
const BenchSuite openPart("dialog", open);
const BenchSuite applyPart("dialog", applyAndReport);

} // namespace
