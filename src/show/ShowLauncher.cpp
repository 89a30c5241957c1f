// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowLauncher.h"

#include "ShowMemory.h"
#include "frmSAVER.h"

#include "app/AppContext.h"
#include "app/Startup.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

class ScaledTicker final : public Ticker
{
public:
    ScaledTicker(int tickMs, QObject *parent) : Ticker(parent), m_tickMs(tickMs)
    {
        connect(&m_timer, &QTimer::timeout, this, &Ticker::timeout);
    }
    void setInterval(int ms) override
    {
        m_interval = ms > 0 ? ms : 0;
        if (m_interval)
            m_timer.start(m_tickMs);
        else
            m_timer.stop();
    }
    int interval() const override { return m_interval; }

private:
    QTimer m_timer;
    int m_tickMs;
    int m_interval = 0;
};

} // namespace

bool startShowWindow(AppContext &context)
{
    // ElapsedTicks and the last random draws carry over from one run of the
    // show to the next within the program.
    static show::ShowMemory memory;

    // Benchmarks and soak runs may shorten the one-second tick.
    frmSAVER::Parts parts;
    const int tickMs = qEnvironmentVariableIntValue("ORVANE_SHOW_TICK_MS");
    if (tickMs > 0)
        parts.ticker = new ScaledTicker(tickMs, qApp);
    auto *window = new frmSAVER(context, memory, parts);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (qEnvironmentVariableIsSet("ORVANE_SHOW_TRACE")) {
        QObject::connect(window, &frmSAVER::slideShown, window, [window] {
            std::fprintf(stderr, "orvane-show: slide %d\n", window->controller()->slidesShown());
            std::fflush(stderr);
        });
    }
    const bool showMode = context.showMode;
    QObject::connect(window, &frmSAVER::showEnded, qApp, [showMode] {
        if (showMode)
            QCoreApplication::exit(0);
    });
    StartShow(context, window);
    return true;
}
