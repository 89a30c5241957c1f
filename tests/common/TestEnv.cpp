// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <QList>
#include <QPair>

namespace {
// Every variable listed is saved on construction and restored on destruction, XDG_RUNTIME_DIR
// included, although the constructor never sets it.
const char *const kVars[]
    = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "ORVANE_WINDIR", "TMPDIR"};
}

struct TestEnv::Saved
{
    QList<QPair<QByteArray, QByteArray>> values;
    QList<QByteArray> unset;
};

// Records each variable's prior value, or that it was unset, before pointing the variables at
// fresh subfolders of this environment's own folder.
TestEnv::TestEnv()
    : m_saved(std::make_unique<Saved>())
{
    for (const char *v : kVars) {
        if (qEnvironmentVariableIsSet(v))
            m_saved->values.append({v, qgetenv(v)});
        else
            m_saved->unset.append(v);
    }
    QDir d(m_dir.path());
    for (const char *sub : {"config", "data", "cache", "windows", "tmp"})
        d.mkpath(sub);
    qputenv("XDG_CACHE_HOME", d.filePath("cache").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configDir().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataDir().toLocal8Bit());
    qputenv("ORVANE_WINDIR", windowsDir().toLocal8Bit());
    qputenv("TMPDIR", d.filePath("tmp").toLocal8Bit());
}

// Restores what was saved, so a TestEnv made inside another puts back the outer one's folders.
TestEnv::~TestEnv()
{
    for (const auto &p : m_saved->values)
        qputenv(p.first.constData(), p.second);
    for (const auto &v : m_saved->unset)
        qunsetenv(v.constData());
}

QString TestEnv::configDir() const
{
    return m_dir.filePath("config");
}
QString TestEnv::dataDir() const
{
    return m_dir.filePath("data");
}
QString TestEnv::windowsDir() const
{
    return m_dir.filePath("windows");
}

// Parent folders are created first; if opening fails, the ASSERT fails the test and returns before
// writing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Checks the condition before each wait, so one already true returns at once; between checks it
// handles events for up to 5 ms and sleeps 2 ms, and gives up once more than timeoutMs have
// passed.
bool waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
