// SPDX-License-Identifier: GPL-3.0-or-later
#include "PgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace PgServer {

namespace {

// An unset or empty ORVANE_PG_BIN falls back to the built-in path.
QString binDir()
{
    const QByteArray set = qgetenv("ORVANE_PG_BIN");
    return set.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : QString::fromLocal8Bit(set);
}

QString script()
{
    return QStringLiteral(ORVANE_SOURCE_DIR "/tests/common/pg-server.sh");
}

// Success means the script exited with 0; a script that cannot start or crashes counts as failure.
bool runScript(const QString &command, const QString &dir)
{
    return QProcess::execute(QStringLiteral("bash"), {script(), command, dir}) == 0;
}

// Socket folders stay short: a unix socket's path has a length limit.
QString newFolder()
{
    // Automatic removal is turned off, so deleting the object leaves the folder in place for the
    // server.
    auto *tmp = new QTemporaryDir(QStringLiteral("/tmp/orvpg-XXXXXX"));
    tmp->setAutoRemove(false);
    const QString path = tmp->path();
    delete tmp;
    return path;
}

// Folder of the server this program started itself; empty while a shared server is used, and then
// stopOwn does nothing.
QString g_ownDir;

// Runs at exit, after the application object is gone: no QProcess then.
void stopOwn()
{
    if (g_ownDir.isEmpty())
        return;
    // std::system with a quoted command line stands in for QProcess, which cannot be used at that
    // point.
    const QByteArray command = "bash '" + QFile::encodeName(script()) + "' stop '" + QFile::encodeName(g_ownDir) + "'";
    if (std::system(command.constData()) != 0)
        std::fprintf(stderr, "could not stop the test server in %s\n", QFile::encodeName(g_ownDir).constData());
}

// Guarded by a mutex and cached after the first success; a shared server is used only when its
// socket file exists. A failed start leaves the cache empty, so a later call tries again in a new
// folder.
QString sharedDir()
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    static QString dir;
    if (!dir.isEmpty())
        return dir;
    const QByteArray set = qgetenv("ORVANE_TEST_PGHOST");
    if (!set.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(set) + QStringLiteral("/.s.PGSQL.5432"))) {
        dir = QString::fromLocal8Bit(set);
        return dir;
    }
    g_ownDir = newFolder();
    if (runScript(QStringLiteral("start"), g_ownDir)) {
        std::atexit(stopOwn);
        dir = g_ownDir;
    }
    return dir;
}

QString connectionIn(const QString &dir)
{
    return QStringLiteral("host=%1 user=orvane dbname=orvane").arg(dir);
}

} // namespace

bool available(QString *why)
{
    const bool there = QFileInfo(binDir() + QStringLiteral("/initdb")).isExecutable()
        && QFileInfo(binDir() + QStringLiteral("/pg_ctl")).isExecutable();
    if (!there && why)
        *why = QStringLiteral("PostgreSQL programs not found in %1 (install postgresql)").arg(binDir());
    return there;
}

QString adminConnection()
{
    return connectionIn(sharedDir());
}

QString freshDatabase()
{
    static int counter = 0;
    // Each "database" is a new schema in the server's own database, named from the process id and
    // a counter (e.g. "t4242_1"); the returned connection text sets search_path to it.
    const QString schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    const QByteArray admin = adminConnection().toUtf8();
    PGconn *conn = PQconnectdb(admin.constData());
    const QByteArray sql = "CREATE SCHEMA " + schema.toUtf8();
    PQclear(PQexec(conn, sql.constData()));
    PQfinish(conn);
    return adminConnection() + QStringLiteral(" options='-csearch_path=%1'").arg(schema);
}

// Starts a server in its own new folder; started() reports whether the start script succeeded, and
// the destructor always runs the stop script.
Private::Private()
    : m_dir(newFolder())
{
    m_started = runScript(QStringLiteral("start"), m_dir);
}

Private::~Private()
{
    runScript(QStringLiteral("stop"), m_dir);
}

QString Private::connection() const
{
    return connectionIn(m_dir);
}

bool Private::pause()
{
    return runScript(QStringLiteral("pause"), m_dir);
}

bool Private::resume()
{
    return runScript(QStringLiteral("resume"), m_dir);
}

} // namespace PgServer
