// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppContext.h"
#include "app/CommandLine.h"
#include "app/ConfigWindows.h"
#include "app/HostSwitches.h"
#include "app/LayoutTrace.h"
#include "app/Profile.h"
#include "app/Startup.h"
#include "dialogs/SettingsLauncher.h"
#include "library/frmEdit.h"
#include "sequence/SequenceWindows.h"
#include "show/ShowLauncher.h"

#include "kit/PictureLoader.h"
#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/DisplayCheck.h"
#include "platform/Prompter.h"
#include "platform/ForeignWindow.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/WindowSystem.h"
#include "platform/Unattended.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPointer>
#include <QRunnable>
#include <QSemaphore>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// Runs the show for the settings dialog's Test through the show's own
// launcher and calls `ended` once the show window it opened has closed.
bool runTestShow(AppContext &context, std::function<void()> ended)
{
    const QWidgetList before = QApplication::topLevelWidgets();
    const QSet<QWidget *> known(before.cbegin(), before.cend());
    if (!startShowWindow(context))
        return false;
    QPointer<QWidget> show;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!known.contains(w) && w->isVisible()) {
            show = w;
            break;
        }
    }
    if (!show)
        return false;
    // The show closes its window when it ends (and may delete it): whichever
    // comes first reports the end, once.
    struct Watch final : QObject
    {
        std::function<void()> ended;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Close || e->type() == QEvent::Hide)
                fire();
            return false;
        }
        void fire()
        {
            if (!ended)
                return;
            auto f = std::move(ended);
            ended = nullptr;
            f();
            deleteLater();
        }
    };
    auto *watch = new Watch;
    watch->ended = std::move(ended);
    show->installEventFilter(watch);
    QObject::connect(show, &QObject::destroyed, watch, [watch] { watch->fire(); });
    return true;
}

// The font database (fontconfig's configuration and caches, then every
// installed face) is read the first time a font is needed, some 10 ms before
// the first caption or control can be laid out; that work runs on a pool
// thread while the rest starts up. It goes through Qt's font database, whose
// lock makes the first layout wait for this reading rather than start a
// second one of its own: when many programs start at once on few processors,
// the warm-up has often not finished by then. That database needs the
// application object while it reads, so a start that ends at once (a second
// instance, say) waits for a reading already under way, or drops one not yet
// begun, before the application object goes.
class FontWarmUp final : public QRunnable
{
public:
    FontWarmUp()
    {
        setAutoDelete(false);
        QThreadPool::globalInstance()->start(this);
    }
    ~FontWarmUp() override
    {
        if (!QThreadPool::globalInstance()->tryTake(this))
            m_done.acquire();
    }
    void run() override
    {
        QFontDatabase::families();
        m_done.release();
    }

private:
    QSemaphore m_done;
};

// With no session bus to find, D-Bus would try to start one for us (through
// dbus-launch) the moment the show window appears, to ask whether a screen
// reader listens. A screen saver starts no session services of its own; a
// session that has a bus names it, or keeps it at $XDG_RUNTIME_DIR/bus.
void startNoSessionBus()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(QFile::decodeName(runtime + "/bus")))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    switch (ParseTerminalSwitch(words)) {
    case TerminalSwitch::Help: std::fputs(qPrintable(UsageText()), stdout); return 0;
    case TerminalSwitch::Version: std::printf("orvane %s\n", ORVANE_VERSION); return 0;
    case TerminalSwitch::None: break;
    }
    // XScreenSaver's switches come before the command-line table.
    const HostRequest hostRequest = ParseHostSwitches(words, qEnvironmentVariable("XSCREENSAVER_WINDOW"));
    if (!hostRequest.error.isEmpty()) {
        std::fprintf(stderr, "orvane: %s\n", qPrintable(hostRequest.error));
        return 1;
    }
    if (!hostRequest.requested && EndsAtOnce(words.join(QLatin1Char(' '))))
        return 0;
    // An X window id means X, even in a session that would pick Wayland.
    if (hostRequest.requested)
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (hostRequest.requested || words.join(QLatin1Char(' ')).contains(QLatin1String("/S"), Qt::CaseInsensitive))
        startNoSessionBus();
    // Every mode from here on opens windows.
    if (const QString missing = prepareDisplay(); !missing.isEmpty()) {
        std::fprintf(stderr, "orvane: %s\n", qPrintable(missing));
        return 1;
    }

    // The picture decoder starts first: its own start-up then runs while the
    // program connects to the display and reads its settings.
    PictureLoader::startEarly();

    RasterOnlyWindows rasterOnly;
    QApplication app(argc, argv);
    // Qt takes its buffer integration when the first window is made, before
    // the event loop runs.
    QTimer::singleShot(0, &app, [&rasterOnly] { rasterOnly.release(); });
    // Settings and locks are Orvane's whatever the executable is called.
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    installLayoutTrace();

    PictureLoader::shared().prestart();
    FontWarmUp fonts;

    SystemClock clock;
    SeededRandomSource random(0);
    QtPrompter prompter;
    QtCursorControl cursor;
    QtDisplayInfo display;
    SingleInstance instance;

    AppContext context;
    context.clock = &clock;
    context.random = &random;
    context.prompter = &prompter;
    context.cursor = &cursor;
    context.display = &display;
    context.instance = &instance;
    // A settings file that is not ours to write is told once; the show
    // keeps its screen to itself and only notes it on stderr.
    SetSettingsRefusedHandler([&context, &prompter](const QString &text) {
        if (context.showMode)
            std::fprintf(stderr, "orvane: %s\n", qPrintable(text));
        else
            prompter.criticalBox(QStringLiteral("Orvane"), text);
    });

    // The two modes that open windows, and the editors the dialog loads.
    ModeLaunchers launchers;
    launchers.startShow = startShowWindow;

    // The configuration windows share one registry and one help viewer.
    config::WindowRegistry windows;
    config::ViewerHelpService help;
    config::HelpContext helpContext{&windows, &help, 0};
    config::ConfigFactories factories;
    factories.runTestShow = runTestShow;
    factories.makeTime = createTimelineEditor;
    factories.makePlay = createPlaylistEditor;
    factories.makeEdit = createCollectionEditor;
    launchers.startConfig = [&](AppContext &ctx) { startSettingsDialog(ctx, helpContext, factories); };

    // Only the text after the program name counts, as one line.
    QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));

    StderrPrompter unattendedPrompter;
    StillCursor stillCursor;
    if (hostRequest.requested) {
        context.host.window = hostRequest.useRoot ? ForeignHost::rootWindow() : hostRequest.window;
        context.host.preview = hostRequest.preview;
        if (!context.host.window) {
            std::fprintf(stderr, "orvane: no X display to draw on\n");
            return 1;
        }
        quitOnTerminationSignals();
        // One show per monitor, and the preview pane, may run at once; nobody
        // can answer a box or move a pointer that XScreenSaver holds.
        context.instance = nullptr;
        context.prompter = &unattendedPrompter;
        context.cursor = &stillCursor;
        commandLine = QStringLiteral("/S");
    }
    if (Main(context, commandLine, launchers) == RunEventLoop)
        return QApplication::exec();
    // A show for a host that could not start (no database, no window) is a
    // failure the host should see in its log.
    return context.hosted() ? 1 : 0;
}
