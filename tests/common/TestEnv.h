// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Points every per-user location the program reads (settings, data, the
// stand-in Windows folder, the desktop flags file, temporary files) at a
// fresh folder, so a test never touches a real user's files. Restores the
// previous values when it goes out of scope.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();

    QString root() const { return m_dir.path(); }
    QString configDir() const;  // $XDG_CONFIG_HOME
    QString dataDir() const;    // $XDG_DATA_HOME
    QString windowsDir() const; // $ORVANE_WINDIR
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// Writes a fixture file, making its folder first; fails the test if it cannot.
void writeFile(const QString &path, const QByteArray &bytes);

// Runs the event loop until `cond` holds; false when `timeoutMs` passes first.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = 10000);
