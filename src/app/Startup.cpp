// SPDX-License-Identifier: GPL-3.0-or-later
#include "Startup.h"

#include "AppContext.h"
#include "ErrorReport.h"
#include "Profile.h"
#include "SampleInstall.h"
#include "frmSecurity.h"
#include "frmSplash.h"

#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/SingleInstance.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QLatin1String kLineBreak("\r\n");
const QString kSettings = QStringLiteral("Settings");
const QString kDatabase = QStringLiteral("DATABASE");

// An input box whose empty answer or Cancel ends the program.
std::optional<QString> askOrEnd(AppContext &ctx, const QString &prompt)
{
    if (!ctx.prompter)
        return std::nullopt;
    const auto answer = ctx.prompter->inputBox(QStringLiteral("Error"), prompt, QString());
    if (!answer || answer->isEmpty())
        return std::nullopt;
    return answer;
}

// The database the per-user store, CONTROL.INI or ORVANE.INI names.
QString namedDatabase()
{
    QString name = ReadINI(kSettings, kDatabase, QString()).toString();
    if (name.isEmpty())
        name = ReadINI(kSettings, kDatabase, QString(), QStringLiteral("CONTROL.INI")).toString();
    if (name.isEmpty())
        name = ReadINI(kSettings, kDatabase, QString(), QStringLiteral("ORVANE.INI")).toString();
    return name;
}

// The first start of an installed program, when nothing names a database
// yet: the sample content it carries becomes the user's own.
void offerSampleContent()
{
    if (!namedDatabase().isEmpty())
        return;
    const QString sample = InstalledSampleDir();
    if (sample.isEmpty())
        return;
    QString message;
    if (CopySampleContent(sample, Paths::dataDir(), Paths::windowsDir(), &message) == SampleCopy::Failed)
        std::fprintf(stderr, "orvane: %s\n", qPrintable(message));
}

// False when the user gave up (the program ends).
bool locateDatabase(AppContext &ctx)
{
    QString name = namedDatabase();
    if (name.isEmpty()) {
        const QString prompt = QLatin1String("Unable to find the database") + kLineBreak
            + QLatin1String("Please enter a path/name below...");
        do {
            const auto answer = askOrEnd(ctx, prompt);
            if (!answer)
                return false;
            name = *answer;
        } while (!store::isServerDatabase(name) && !FileExists(name));
    }
    ctx.databaseName = name;
    return true;
}

// False when the user gave up (the program ends).
bool locateWorkingPath(AppContext &ctx)
{
    ctx.workingPath = ReadINI(kSettings, QStringLiteral("PATH"), QString()).toString();
    if (ctx.workingPath.isEmpty())
        ctx.workingPath = WorkingPathOfDatabase(ctx.databaseName);
    if (ctx.workingPath.isEmpty()) {
        const auto answer = askOrEnd(ctx,
                                     QLatin1String("Unable to find the working directory") + kLineBreak
                                         + QLatin1String("Please enter a path below..."));
        if (!answer)
            return false;
        ctx.workingPath = *answer;
    }
    return true;
}

int startConfiguration(AppContext &ctx, const ModeLaunchers &launchers)
{
    ctx.showMode = false;
    if (ctx.cursor) {
        while (ctx.cursor->showCursor(true) < 0) { }
    }
    auto splash = std::make_unique<frmSplash>();
    splash->show();
    splash->setCursor(Qt::WaitCursor);
    splash->repaint();
    QCoreApplication::processEvents();

    ApplyColourCount(ctx);
    if (launchers.startConfig) {
        launchers.startConfig(ctx);
        ApplyColourCount(ctx);
    }
    splash->hide();
    splash->unsetCursor();
    splash->close();
    return launchers.startConfig ? RunEventLoop : EndProgram;
}

int startShowMode(AppContext &ctx, const ModeLaunchers &launchers)
{
    // Inside XScreenSaver's window the host decides when the show starts.
    if (!ctx.hosted() && CheckCorner(ctx))
        return EndProgram;
    ctx.showMode = true;
    ApplyColourCount(ctx);
    if (!launchers.startShow)
        return EndProgram;
    return launchers.startShow(ctx) ? RunEventLoop : EndProgram;
}

} // namespace

// A readable file that is not one of our databases (another program's file, a
// damaged one) is refused and never written to. A database that another
// process holds locked for a moment is ours all the same: the show runs on.
static bool usableDatabase(store::Status status)
{
    return status != store::Status::NotADatabase && status != store::Status::CannotOpen;
}

bool FileExists(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    f.close();
    return true;
}

QString WorkingPathOfDatabase(const QString &databaseName)
{
    // A database on a server has no folder of its own: relative picture
    // paths are read from the home folder.
    if (store::isServerDatabase(databaseName))
        return QDir::toNativeSeparators(QDir::homePath());
    const QFileInfo info(databaseName);
    if (info.fileName().compare(QLatin1String("ORV.MDB"), Qt::CaseInsensitive) != 0
        || !databaseName.contains(QLatin1Char('/')))
        return {};
    return QDir::toNativeSeparators(info.path());
}

bool CheckCorner(const AppContext &ctx)
{
    const int corner = ctx.settings.CornerDisable;
    if (corner < 1 || corner > 4)
        return false;
    // Without a position or a screen size the corner test cannot clear the
    // start, so the show stays off.
    if (!ctx.cursor || !ctx.display)
        return true;
    const QRect screen = ctx.display->primaryGeometry();
    if (screen.width() <= 0 || screen.height() <= 0)
        return true;
    const QPoint p = ctx.cursor->pos() - screen.topLeft();
    const double w = screen.width();
    const double h = screen.height();
    const bool left = p.x() <= 0.1 * w;
    const bool right = p.x() >= 0.9 * w;
    const bool top = p.y() <= 0.1 * h;
    const bool bottom = p.y() >= 0.9 * h;
    switch (corner) {
    case 1: return left && top;
    case 2: return right && top;
    case 3: return bottom && right;
    default: return left && bottom;
    }
}

void StartShow(AppContext &ctx, QWidget *showWindow)
{
    if (ctx.cursor) {
        ctx.lastCursorPos = ctx.cursor->pos();
        while (ctx.cursor->showCursor(false) >= 0) { }
    }
    if (showWindow)
        showWindow->show();
}

void ApplyColourCount(AppContext &ctx)
{
    if (!ctx.display)
        return;
    const int bits = ctx.display->bitsPerPixel();
    if (bits < 0 || bits > 30)
        return;
    ctx.colourCount = qint32(1) << bits;
    if (!ctx.showMode && ctx.colourCount < 256)
        ctx.settings.GreyScale = true;
}

bool EndsAtOnce(const QString &commandLine)
{
    const QString upper = commandLine.toUpper();
    return !upper.contains(QLatin1Char('A')) && upper.contains(QLatin1Char('P'));
}

int Main(AppContext &ctx, const QString &commandLine, const ModeLaunchers &launchers)
{
    const QString upper = commandLine.toUpper();
    if (upper.contains(QLatin1Char('A'))) {
        ChangePassword(ctx);
        return EndProgram;
    }
    if (upper.contains(QLatin1Char('P')))
        return EndProgram;
    if (ctx.instance && !ctx.instance->tryAcquire())
        return EndProgram;

    offerSampleContent();
    if (!locateDatabase(ctx))
        return EndProgram;
    // A server's password stays in ~/.pgpass, never in the settings file.
    WriteINI(kSettings, kDatabase, store::displayName(ctx.databaseName));
    const bool server = store::isServerDatabase(ctx.databaseName);
    const QString trimmed = upper.trimmed();
    const bool showing = trimmed.contains(QLatin1String("/S"));
    const bool present = server || FileExists(ctx.databaseName);
    const store::Status status = present ? store::openStatus(ctx.databaseName) : store::Status::CannotOpen;
    if (server && showing && status == store::Status::CannotOpen) {
        // A screen on a shared library may wake before its server does: the
        // show starts dark and opens the library once the server answers, as
        // it does with a file another program holds locked. The settings
        // dialog still says why the server cannot be reached.
        std::fprintf(stderr, "orvane: %s; the show waits for the server\n",
                     qPrintable(store::openError(ctx.databaseName)));
    } else if (!usableDatabase(status)) {
        if (ctx.prompter) {
            // A server names its host and why it refused, never the password.
            const QString why = server ? store::openError(ctx.databaseName) + kLineBreak : QString();
            ctx.prompter->criticalBox(QStringLiteral("Unhandled Error"),
                                      QLatin1String("The database specified;") + kLineBreak + QLatin1Char('[')
                                          + store::displayName(ctx.databaseName) + QLatin1Char(']') + kLineBreak
                                          + QLatin1String("is either missing or invalid.") + kLineBreak + why
                                          + kLineBreak + QLatin1String("Unable to continue"));
        }
        return EndProgram;
    }
    if (!locateWorkingPath(ctx))
        return EndProgram;

    LoadSettings(ctx.settings);
    if (!QDir::setCurrent(ctx.workingPath))
        ctx.mainError(ErrorNumber::PathNotFound);
    if (ctx.random && ctx.clock)
        ctx.random->reseed(static_cast<std::uint64_t>(ctx.clock->tickCount()));

    if (trimmed.isEmpty() || !showing)
        return startConfiguration(ctx, launchers);
    return startShowMode(ctx, launchers);
}
