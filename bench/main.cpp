// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchRegistry.h"

#include <QApplication>

#include <cstdio>

// Runs every part registered under the suite named by the first argument and exits with 2 and the
// list of known suite names when that name is missing or unknown.
int main(int argc, char **argv)
{
    if (argc < 2 || !benchSuites().count(argv[1])) {
        std::fprintf(stderr, "usage: orvane-bench SUITE [ARGS]\nsuites:");
        for (const auto &s : benchSuites())
            std::fprintf(stderr, " %s", s.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The offscreen default must be set before QApplication is built; a platform chosen by the
    // caller wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    int status = 0;
    // Each part gets the suite name as its argv[0], and every part runs even after one fails: the
    // last nonzero code is returned.
    for (const auto &part : benchSuites()[argv[1]]) {
        const int rc = part(argc - 1, argv + 1);
        if (rc != 0)
            status = rc;
        // Flushing after each part puts its printed results out before the next part starts.
        std::fflush(stdout);
    }
    return status;
}
