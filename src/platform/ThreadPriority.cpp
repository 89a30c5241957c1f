// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// From linux/ioprio.h, which glibc does not wrap.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

} // namespace

bool lowerCurrentThreadPriority()
{
    // On Linux both take a thread id: only this thread changes.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    const bool cpu = setpriority(PRIO_PROCESS, tid, 19) == 0;
    const bool io
        = syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(tid), kIoprioClassIdle << kIoprioClassShift) == 0;
    return cpu && io;
}
