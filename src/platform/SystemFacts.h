// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QScreen;

// What the system information window reports about this machine, read from
// Qt, the kernel (/proc) and the mounted volumes.
namespace sysfacts {

struct Volume
{
    QString mountPoint;
    qint64 freeBytes = 0;
};

struct Memory
{
    qint64 physTotal = -1, physAvail = -1; // MemTotal, MemAvailable
    qint64 virtTotal = -1, virtAvail = -1; // CommitLimit, CommitLimit - Committed_AS
    qint64 swapTotal = -1, swapAvail = -1; // SwapTotal, SwapFree
};

// /proc/meminfo's text; values missing from it stay -1.
Memory parseMeminfo(const QByteArray &text);
Memory readMemory();

// The mounts worth listing from /proc/self/mounts' text: local file
// systems only (no kernel pseudo file systems, no network shares), each
// mount point once, in the file's order. Octal escapes (\040) are decoded.
QStringList localMountPoints(const QByteArray &mountsText);

// Free bytes of each local mount. Each volume is asked on a worker thread
// and given up after `timeoutMs`, so a hung file system never holds the
// caller; such a volume, and one that cannot be asked, is left out.
// The current folder is never changed.
QList<Volume> localVolumes(int timeoutMs = 300);

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
QString platformText();

struct Pointer
{
    bool present = false;
    int buttons = 0;
    bool swapped = false;
};
Pointer pointer();

// The process's environment in its own order ("NAME=value").
QStringList environment();

} // namespace sysfacts
