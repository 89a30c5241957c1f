// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppContext.h"
#include "Startup.h"

#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/Prompter.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QStringList>

// PLUG-IN POINT (includes): the show window's header from show/ and the
// settings dialog's header from dialogs/ go here.
#include "show/ShowLauncher.h"

int main(int argc, char *argv[])
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    if (EndsAtOnce(words.join(QLatin1Char(' '))))
        return 0;

    QApplication app(argc, argv);
    // Settings and locks are Orvane's whatever the executable is called.
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));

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

    // PLUG-IN POINT (launchers): set launchers.startShow to the show's
    // start function and launchers.startConfig to the settings dialog's.
    // Until then those modes end cleanly after their start-up steps.
    ModeLaunchers launchers;
    launchers.startShow = startShowWindow;

    // Only the text after the program name counts, as one line.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    if (Main(context, commandLine, launchers) == RunEventLoop)
        return QApplication::exec();
    return 0;
}
