// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowLauncher.h"

#include "ShowMemory.h"
#include "frmSAVER.h"

#include "app/AppContext.h"
#include "app/Startup.h"

#include "platform/Clock.h"
#include "platform/ForeignWindow.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

class ScaledTicker final : public Ticker
{
public:
    ScaledTicker(int tickMs, QObject *parent)
        : Ticker(parent)
        , m_tickMs(tickMs)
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

// XScreenSaver starts one show per monitor: the one that holds this lock
// plays the music. A show that has just been told to end may still hold it
// for a moment when the next one starts, so the new one waits briefly.
bool takeMusicTurn()
{
    static std::unique_ptr<QLockFile> lock;
    if (!lock) {
        lock = std::make_unique<QLockFile>(Paths::runtimeDir() + QStringLiteral("/orvane-music.lock"));
        lock->setStaleLockTime(0);
    }
    return lock->tryLock(400);
}

// Prepares the show for a host's window; false when that window is gone.
bool prepareHosted(AppContext &context, ForeignHost *&host)
{
    host = new ForeignHost(context.host.window, qApp);
    if (!host->exists()) {
        std::fprintf(stderr, "orvane: there is no window 0x%llx to draw in\n",
                     static_cast<unsigned long long>(context.host.window));
        return false;
    }
    // Only one of the shows on several monitors plays music, and never the
    // preview pane.
    if (context.settings.Music && (context.host.preview || !takeMusicTurn()))
        context.settings.Music = false;
    QObject::connect(host, &ForeignHost::hostDestroyed, qApp, [] { QCoreApplication::exit(0); });
    return true;
}

} // namespace

bool startShowWindow(AppContext &context)
{
    // ElapsedTicks and the last random draws carry over from one run of the
    // show to the next within the program.
    static show::ShowMemory memory;

    // Benchmarks and soak runs may shorten the one-second tick.
    ForeignHost *host = nullptr;
    if (context.hosted() && !prepareHosted(context, host))
        return false;

    frmSAVER::Parts parts;
    const int tickMs = qEnvironmentVariableIntValue("ORVANE_SHOW_TICK_MS");
    if (tickMs > 0)
        parts.ticker = new ScaledTicker(tickMs, qApp);
    auto *window = new frmSAVER(context, memory, parts);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (qEnvironmentVariableIsSet("ORVANE_SHOW_TRACE")) {
        auto *change = new QElapsedTimer;
        QObject::connect(window, &QObject::destroyed, [change] { delete change; });
        QObject::connect(window->controller(), &show::ShowController::slideChanging, window,
                         [change] { change->start(); });
        QObject::connect(window, &frmSAVER::slideShown, window, [window, change] {
            const int n = window->controller()->slidesShown();
            // A file name or caption may hold anything, a line break too:
            // it is written escaped, so each slide stays one line.
            QByteArray picture = window->controller()->slidePicture().toUtf8();
            picture.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r");
            const std::optional<int> effect = window->controller()->slideEffect();
            QByteArray caption = window->controller()->slideCaption().toUtf8();
            caption.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r");
            std::fprintf(stderr,
                         "orvane-show: change %d took %lld ms\norvane-show: slide %d %s\n"
                         "orvane-show: look %d effect %s caption %s\n",
                         n, static_cast<long long>(change->elapsed()), n, picture.constData(), n,
                         effect ? QByteArray::number(*effect).constData() : "-", caption.constData());
            std::fflush(stderr);
        });
    }
    const bool showMode = context.showMode;
    QObject::connect(window, &frmSAVER::showEnded, qApp, [showMode] {
        if (showMode)
            QCoreApplication::exit(0);
    });
    if (host) {
        // A child of the host's window: no frame, no stacking wishes.
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (!host->embed(window)) {
            delete window;
            return false;
        }
    }
    window->prepareFirstSlide();
    StartShow(context, window);
    return true;
}
