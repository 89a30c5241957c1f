// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemFacts.h"

#include <QFile>
#include <QInputDevice>
#include <QPointingDevice>
#include <QSet>
#include <QSysInfo>

#include <sys/statvfs.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// POSIX defines environ but no header included here declares it; environment() walks it.
extern char **environ;

namespace sysfacts {
namespace {

// Larger than any /proc file of interest; bounds the read.
constexpr qint64 kProcReadLimit = 1 << 20;

// /proc files report a size of zero, so the read is bounded by the limit rather than by the size.
// A file that cannot be opened gives empty data.
QByteArray readProc(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kProcReadLimit);
}

// /proc/self/mounts writes some characters in paths as a backslash and three octal digits, so
// /mnt/my\040disk becomes /mnt/my disk. A backslash without a valid octal triple after it is
// copied unchanged.
QString unescapeMount(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromLocal8Bit(out);
}

bool listedType(const QByteArray &type)
{
    // Kernel pseudo file systems and memory file systems say nothing about
    // free room on a disk; network shares may hang when the server is gone.
    static const QSet<QByteArray> skipped{"proc",        "sysfs",      "devtmpfs",    "devpts",      "tmpfs",
                                          "cgroup",      "cgroup2",    "securityfs",  "pstore",      "bpf",
                                          "tracefs",     "debugfs",    "mqueue",      "hugetlbfs",   "configfs",
                                          "fusectl",     "autofs",     "binfmt_misc", "rpc_pipefs",  "nsfs",
                                          "efivarfs",    "selinuxfs",  "ramfs",       "squashfs",    "overlayfs_meta",
                                          "nfs",         "nfs4",       "cifs",        "smb3",        "smbfs",
                                          "ncpfs",       "afs",        "ceph",        "glusterfs",   "9p",
                                          "davfs",       "fuse.sshfs", "fuse.s3fs",   "fuse.rclone", "fuse.gvfsd-fuse",
                                          "fuse.portal", "sshfs",      "lustre",      "gpfs",        "beegfs",
                                          "cvmfs"};
    // Any type not in the set is listed, including types not named here.
    return !skipped.contains(type);
}

} // namespace

Memory parseMeminfo(const QByteArray &text)
{
    // A field the text lacks stays at -1.
    qint64 memTotal = -1, memAvail = -1, commitLimit = -1, committed = -1, swapTotal = -1, swapFree = -1;
    // A line such as "MemTotal:       16314172 kB" gives 16314172 × 1024 bytes. Lines with no
    // colon, no number or a negative number are skipped.
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon);
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok || value < 0)
            continue;
        if (parts.value(1) == "kB")
            value *= 1024;
        if (key == "MemTotal")
            memTotal = value;
        else if (key == "MemAvailable")
            memAvail = value;
        else if (key == "CommitLimit")
            commitLimit = value;
        else if (key == "Committed_AS")
            committed = value;
        else if (key == "SwapTotal")
            swapTotal = value;
        else if (key == "SwapFree")
            swapFree = value;
    }
    Memory m;
    m.physTotal = memTotal;
    m.physAvail = memAvail;
    m.virtTotal = commitLimit;
    // Free virtual room is the commit limit minus what is already committed, clamped at zero when
    // overcommitted. Without both numbers, virtAvail keeps Memory's default.
    if (commitLimit >= 0 && committed >= 0)
        m.virtAvail = qMax<qint64>(0, commitLimit - committed);
    m.swapTotal = swapTotal;
    m.swapAvail = swapFree;
    return m;
}

Memory readMemory()
{
    return parseMeminfo(readProc("/proc/meminfo"));
}

QStringList localMountPoints(const QByteArray &mountsText)
{
    QStringList out;
    QSet<QString> seen;
    for (const QByteArray &line : mountsText.split('\n')) {
        // The fields are device, mount point and file-system type; simplified collapses repeated
        // blanks before the split.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3)
            continue;
        if (!listedType(f[2]))
            continue;
        const QString mountPoint = unescapeMount(f[1]);
        // A mount point already seen, as with stacked mounts, is listed once in first-seen order.
        // Entries not starting with '/' are dropped.
        if (!mountPoint.startsWith(QLatin1Char('/')) || seen.contains(mountPoint))
            continue;
        seen.insert(mountPoint);
        out << mountPoint;
    }
    return out;
}

QList<Volume> localVolumes(int timeoutMs)
{
    struct Shared
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool ok = false;
        qint64 free = 0;
    };
    QList<Volume> out;
    // Each volume waits at most timeoutMs, and all of them together at most four times that from
    // here. With 500, the total is at most 2000 ms; after that, each remaining wait returns at
    // once unless that volume's thread has already finished.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs * 4);
    for (const QString &mountPoint : localMountPoints(readProc("/proc/self/mounts"))) {
        // The shared_ptr keeps the state alive for a detached thread that finishes after this loop
        // has moved on; the path is copied into the lambda for the same reason.
        auto shared = std::make_shared<Shared>();
        const QByteArray path = QFile::encodeName(mountPoint);
        // A thread per volume: a hung statvfs stays in its own thread,
        // which is left behind instead of freezing the window.
        std::thread([shared, path] {
            struct statvfs s
            { };
            const bool ok = ::statvfs(path.constData(), &s) == 0;
            std::lock_guard lock(shared->m);
            shared->ok = ok;
            if (ok)
                shared->free = qint64(s.f_bavail) * qint64(s.f_frsize);
            shared->done = true;
            shared->cv.notify_all();
        }).detach();
        std::unique_lock lock(shared->m);
        const auto until = qMin(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
        // A volume is listed only if its statvfs finished in time and succeeded; volumes that time
        // out or fail are left out.
        if (shared->cv.wait_until(lock, until, [&] { return shared->done; }) && shared->ok)
            out.append({mountPoint, shared->free});
    }
    return out;
}

QString platformText()
{
    // A kernel type of linux becomes Linux, giving "<product name>, Linux <kernel version>"; an
    // empty kernel type falls back to Linux.
    return QStringLiteral("%1, %2 %3")
        .arg(QSysInfo::prettyProductName(),
             QSysInfo::kernelType().isEmpty() ? QStringLiteral("Linux")
                                              : QSysInfo::kernelType().at(0).toUpper() + QSysInfo::kernelType().mid(1),
             QSysInfo::kernelVersion());
}

Pointer pointer()
{
    Pointer p;
    for (const QInputDevice *device : QInputDevice::devices()) {
        // Only mice and touchpads count, and the button count is the largest any of them reports.
        if (device->type() != QInputDevice::DeviceType::Mouse && device->type() != QInputDevice::DeviceType::TouchPad)
            continue;
        p.present = true;
        if (const auto *pd = qobject_cast<const QPointingDevice *>(device))
            p.buttons = qMax(p.buttons, pd->buttonCount());
    }
    // A pointer that reports no buttons is taken to have three.
    if (p.present && p.buttons <= 0)
        p.buttons = 3;
    return p;
}

QStringList environment()
{
    QStringList out;
    // Entries come as NAME=value strings in environ's order, decoded from the local 8-bit
    // encoding.
    for (char **e = environ; e && *e; ++e)
        out << QString::fromLocal8Bit(*e);
    return out;
}

} // namespace sysfacts
