// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-copy FROM TO: copies a picture library into an empty database.
// Each side is an ORV.MDB file or a PostgreSQL connection (a postgresql://
// address or key=value text; the password comes from ~/.pgpass).
#include "store/Copy.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 || args[0].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr,
                     "usage: orvane-copy FROM TO\n"
                     "  Copies the collections, pictures, backgrounds and playlists of FROM into TO,\n"
                     "  which must hold none yet. Each is an ORV.MDB file or a PostgreSQL connection\n"
                     "  (postgresql://user@host/db, or host=... dbname=...).\n");
        return 2;
    }
    QElapsedTimer shown;
    shown.start();
    QString lastTable;
    const store::CopyResult r
        = store::copyLibrary(args[0], args[1], [&](const QString &table, qint64 done, qint64 total) {
              // A line now and then for a large library; one per table otherwise.
              if (table != lastTable || shown.elapsed() > 1000 || done == total) {
                  std::fprintf(stderr, "orvane-copy: %s %lld/%lld\n", qPrintable(table), static_cast<long long>(done),
                               static_cast<long long>(total));
                  shown.restart();
                  lastTable = table;
              }
          });
    if (!store::ok(r.status)) {
        std::fprintf(stderr, "orvane-copy: %s\n", qPrintable(r.message));
        return 1;
    }
    std::fprintf(stderr, "orvane-copy: %lld rows copied from %s to %s and checked\n", static_cast<long long>(r.rows),
                 qPrintable(store::displayName(args[0])), qPrintable(store::displayName(args[1])));
    return 0;
}
