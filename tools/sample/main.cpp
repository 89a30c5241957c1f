// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-sample: writes the sample database, pictures, music, web page,
// add-on catalogue and ORVANE.INI that the program ships with.
#include "SampleBuilder.h"
#include "SampleCatalogue.h"
#include "platform/Paths.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Pictures are painted into images and draw no text: no screen or window system needed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-sample"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes Orvane's sample content."));
    parser.addHelpOption();
    const QCommandLineOption ifMissing(QStringLiteral("if-missing"),
                                       QStringLiteral("When ORV.MDB exists, only bring the web page up to date."));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace existing sample content."));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Data folder (default %1).").arg(Paths::dataDir()),
                                  QStringLiteral("DIR"));
    const QCommandLineOption windir(QStringLiteral("windir"),
                                    QStringLiteral("Folder for ORVANE.INI (default $ORVANE_WINDIR or DATA/Windows)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption root(QStringLiteral("root"),
                                  QStringLiteral("The folder the database names for its files, when the content "
                                                 "is written somewhere else first (a package's staging folder)."),
                                  QStringLiteral("DIR"));
    parser.addOptions({ifMissing, force, data, windir, root});
    // process() handles --help itself and ends the program on unknown options.
    parser.process(app);

    SampleOptions options;
    options.dataDir = parser.isSet(data) ? parser.value(data) : Paths::dataDir();
    // An explicit --windir wins; otherwise $ORVANE_WINDIR, or the absence of --data, selects
    // Paths::windowsDir(), and only a --data folder without the variable puts ORVANE.INI under it,
    // for example /tmp/s/Windows for --data /tmp/s.
    if (parser.isSet(windir))
        options.windowsDir = parser.value(windir);
    else if (qEnvironmentVariableIsSet("ORVANE_WINDIR") || !parser.isSet(data))
        options.windowsDir = Paths::windowsDir();
    else
        options.windowsDir = options.dataDir + QStringLiteral("/Windows");
    // Empty when --root is not given.
    options.root = parser.value(root);
    options.ifMissing = parser.isSet(ifMissing);
    options.force = parser.isSet(force);
    options.photos = desktopPhotos();

    QElapsedTimer timer;
    timer.start();
    QString message;
    const SampleResult result = buildSample(options, &message);
    // Only a build reports its time: 2345 ms elapsed appends " in 2.3 s".
    if (result == SampleResult::Built)
        message += QStringLiteral(" in %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    // Both success results go to standard output and exit with 0; every other result goes to
    // standard error and exits with 1.
    std::fprintf(result == SampleResult::Built || result == SampleResult::AlreadyPresent ? stdout : stderr,
                 "orvane-sample: %s\n", qPrintable(message));
    return result == SampleResult::Built || result == SampleResult::AlreadyPresent ? 0 : 1;
}
