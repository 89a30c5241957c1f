// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two ends of a socket pair: the handler writes one byte to end 1, and a notifier on the event
// loop reads end 0. A value of -1 means not set up yet, which makes a second setup call do
// nothing.
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;

// Only sets a flag, arms the alarm and writes a byte. The quit itself happens on the event loop
// when the byte arrives.
extern "C" void onTerminationSignal(int)
{
    if (g_received) // asked twice: do not wait for the clean-up
        _exit(0);
    g_received = 1;
    // SIGALRM's default action ends the process if the clean-up hangs.
    alarm(3);
    const char byte = 1;
    [[maybe_unused]] const auto n = write(g_pipe[1], &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    // If socketpair fails, no handler is installed, so the signals keep their default action.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte;
        [[maybe_unused]] const auto n = read(g_pipe[0], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // Resets SIGALRM to its default, so alarm(3) ends the process even if SIGALRM was ignored or
    // handled before.
    std::signal(SIGALRM, SIG_DFL);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
}
