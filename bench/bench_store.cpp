// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-bench store [DATABASE]: the show's queries on 100,000 pictures, one
// in ten holding a 100 KB picture in `Image`. The database is made once
// (default $TMPDIR/orvane-bench-store.mdb) and reused by later runs.
#include "BenchRegistry.h"

#include "BenchSample.h"

#include "store/Copy.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/RecordSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds or reuses an SQLite library of Pictures rows, then measures the store layer's show query
// against it: the peak memory of one open record set, the open-and-count time against a plain
// SQLite read of the same IDs, find and walk times, and the picture bytes the record sets read.
// run drives this order and ends in runServer, which repeats the open, find and walk figures on
// PostgreSQL and times twenty shows starting at once, first on a copied sample in SQLite, then on
// a server schema. makeDatabase marks a finished file with user_version equal to Pictures, so a
// half-built file is rebuilt rather than reused. Figures go to stdout as "name: value" lines;
// progress and errors go to stderr.
constexpr int Pictures = 100000;
constexpr int PictureBytes = 100 * 1024;
// Rows with Order 0 are the ones makeDatabase leaves out, so this returns the show's rows: of IDs
// 1 to 100,000, the 14,285 multiples of 7 drop out, leaving 85,715.
const QString ShowQuery = QStringLiteral("SELECT * From Images WHERE [Order] > 0");

// Takes the vector by value so sorting leaves the caller's copy alone, and returns the upper
// middle for even sizes (2,000 samples give index 1,000); it needs a non-empty vector, and the
// callers here pass 7, 2,000 or 5 samples.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The key includes its colon, and the first number after it is returned as the kernel writes it,
// in kB: "VmRSS:   12345 kB" gives 12345. A missing file or key gives 0.
qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

int userVersion(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

// An existing file is kept only if its user_version equals Pictures; any other value removes it
// and builds it again from an empty schema.
bool makeDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    if (QFile::exists(path)) {
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        const bool ready = userVersion(db) == Pictures;
        sqlite3_close(db);
        if (ready)
            return true;
        QFile::remove(path);
    }
    std::fprintf(stderr, "making %s ...\n", qPrintable(path));
    if (store::ensureSchema(path) != store::Status::Ok)
        return false;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // No syncing and one transaction around all 100,000 inserts keep the build fast; a crash
    // midway leaves a file that the version check rejects.
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Artist, Model,"
                       " Effect, FrameNum, Background, Frame, Shadow, Image)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'Artist', 'Model', ?7, ?8, ?9, 0, 0, ?10)",
                       -1, &st, nullptr);
    // The fixed seed makes the picture bytes the same on every build. The one 100 KB buffer serves
    // every stored row and outlives each step, which is why it is bound as SQLITE_STATIC.
    std::mt19937 gen(7);
    QByteArray picture(PictureBytes, '\0');
    for (char &c : picture)
        c = char(gen());
    for (int id = 1; id <= Pictures; ++id) {
        // Every tenth row keeps its picture in Image with a NULL FileName; the rest name a file
        // and leave Image NULL. For ID 2345: "/pictures/2/picture2345.jpg", collection 3.
        const bool stored = id % 10 == 0;
        const QByteArray file
            = stored ? QByteArray() : QStringLiteral("/pictures/%1/picture%2.jpg").arg(id / 1000).arg(id).toUtf8();
        const QByteArray title = QStringLiteral("Picture number %1").arg(id).toUtf8();
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_int(st, 2, 1 + id / 1000);
        // Order equals the ID for shown rows, so the show's order follows the IDs.
        sqlite3_bind_int(st, 3, id % 7 == 0 ? 0 : id); // one in seven left out of the show
        sqlite3_bind_int(st, 4, id % 7 == 0 ? 0 : 1);
        if (stored)
            sqlite3_bind_null(st, 5);
        else
            sqlite3_bind_text(st, 5, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        // Effect, FrameNum and Background cycle through 114, 65 and 9 values.
        sqlite3_bind_int(st, 7, id % 114);
        sqlite3_bind_int(st, 8, id % 65);
        sqlite3_bind_int(st, 9, id % 9);
        if (stored)
            sqlite3_bind_blob(st, 10, picture.constData(), int(picture.size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 10);
        // A failed insert returns before user_version is set, so the next run rebuilds the file.
        if (sqlite3_step(st) != SQLITE_DONE)
            return false;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Setting user_version in the same transaction as the rows marks the file complete only when
    // all of them are committed.
    sqlite3_exec(db, "PRAGMA user_version=100000; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// Plain SQLite reading the identifiers of the same rows: the baseline.
double plainIdsMs(const QString &path, size_t *count)
{
    // The time covers opening, preparing, stepping and closing, read-only, so it matches what the
    // record set's open-and-count pays; the count lets run compare the two readings.
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID FROM Images WHERE [Order] > 0", -1, &st, nullptr);
    std::vector<qint64> ids;
    while (sqlite3_step(st) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    *count = ids.size();
    return t.nsecsElapsed() / 1e6;
}

// The sample content in an SQLite file in `dir`, its picture files named
// where the sample folder is now.
QString sampleFile(const QTemporaryDir &dir)
{
    const QString sample = dir.filePath(QStringLiteral("sample.mdb"));
    const QString data = benchSampleData();
    QFile::copy(data + QStringLiteral("/ORV.MDB"), sample);
    sqlite3 *h = nullptr;
    sqlite3_open(QFile::encodeName(sample).constData(), &h);
    const QByteArray base = data.toUtf8();
    // Any FileName containing "/Pictures/" keeps the part from there on, with the sample folder in
    // front: "/old/place/Pictures/a.jpg" becomes "<sample folder>/Pictures/a.jpg", in both Images
    // and Songs.
    for (const char *table : {"Images", "Songs"}) {
        const QByteArray sql = QByteArray("UPDATE ") + table
            + " SET FileName = ?1 || substr(FileName, instr(FileName, '/Pictures/'))"
              " WHERE instr(FileName, '/Pictures/') > 0";
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, base.constData(), int(base.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return sample;
}

// The show's query on `database`: 2,000 finds by a random ID (µs each) and
// five walks over every row reading two fields (ms each).
std::pair<std::vector<double>, std::vector<double>> findsAndWalks(const QString &database)
{
    // One refresh serves all finds and walks, and only findFirst is inside each find's timer. IDs
    // are drawn from 1 to Pictures with seed 11, so about one draw in seven names a row the query
    // left out.
    store::DataSource ds(database, ShowQuery);
    ds.setReadOnly(true);
    ds.refresh();
    store::RecordSet &rs = ds.recordset();
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> pick(1, Pictures);
    std::vector<double> finds;
    for (int i = 0; i < 2000; ++i) {
        const QString criteria = QStringLiteral("ID = ") + QString::number(pick(gen));
        QElapsedTimer t;
        t.start();
        rs.findFirst(criteria);
        finds.push_back(t.nsecsElapsed() / 1e3);
    }
    std::vector<double> walks;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        // Both field values are discarded; the walk times the reading alone.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            rs.field(QStringLiteral("ID"));
            rs.field(QStringLiteral("FileName"));
        }
        walks.push_back(t.nsecsElapsed() / 1e6);
    }
    return {finds, walks};
}

// Twenty shows ("/S", offscreen, transitions off) started at once on one
// library, each as a computer of its own: the slowest one's first complete
// slide, in ms; -1 when one never came.
double shows20FirstSlideMs(const QString &db)
{
    // Each show gets a home folder of its own for config, data and runtime files, while all share
    // the one DATABASE, with PATH set to the sample folder.
    constexpr int Shows = 20;
    QTemporaryDir dir;
    const QString data = benchSampleData();
    std::vector<std::unique_ptr<QProcess>> shows;
    for (int i = 0; i < Shows; ++i) {
        const QString home = dir.filePath(QStringLiteral("show%1").arg(i));
        QDir(home).mkpath(QStringLiteral("config/orvane"));
        QDir(home).mkpath(QStringLiteral("run"));
        QFile ini(home + QStringLiteral("/config/orvane/Orvane.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Settings]\nDATABASE=%1\nPATH=%2\nEffects=False\nMarquee=True\n")
                          .arg(db, data)
                          .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("ORVANE_SHOW_TRACE"), QStringLiteral("1"));
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        shows.push_back(std::move(p));
    }
    // Each line is timed as it arrives, not when a sweep over the twenty
    // gets round to it.
    QElapsedTimer t;
    // first holds each show's time in ms, -1 until its marker arrives; seen keeps the whole
    // stderr, so a marker split across two reads is still found, and the trailing space keeps
    // "slide 10 " from matching.
    std::vector<double> first(Shows, -1);
    std::vector<QByteArray> seen(Shows);
    int done = 0;
    QEventLoop loop;
    for (int i = 0; i < Shows; ++i) {
        QProcess *p = shows[size_t(i)].get();
        // The handler runs inside loop.exec(), so t.elapsed() is read when the line arrives; the
        // loop quits once all twenty have reported.
        QObject::connect(p, &QProcess::readyReadStandardError, &loop, [&, i, p] {
            seen[size_t(i)] += p->readAllStandardError();
            if (first[size_t(i)] < 0 && seen[size_t(i)].contains("orvane-show: slide 1 ")) {
                first[size_t(i)] = double(t.elapsed());
                if (++done == Shows)
                    loop.quit();
            }
        });
    }
    // After 60 s the loop quits anyway, and any show still at -1 fails the whole figure.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // The timer starts after the handlers are connected and just before the processes start, so
    // the figure includes process start-up.
    t.start();
    for (auto &p : shows)
        p->start(benchBuildDir() + QStringLiteral("/orvane"), {QStringLiteral("/S")});
    loop.exec();
    for (auto &p : shows) {
        p->kill();
        p->waitForFinished(3000);
    }
    for (int i = 0; i < Shows; ++i) {
        if (first[size_t(i)] < 0) {
            std::fprintf(stderr, "store.pg: show %d had no slide within 60 s:\n%s\n", i,
                         seen[size_t(i)].right(2000).constData());
            return -1;
        }
    }
    // The slowest of the twenty is the figure.
    return *std::max_element(first.begin(), first.end());
}

// The same figures on a PostgreSQL server over a local socket: the server
// named by ORVANE_BENCH_PG, or one started for the run in a folder of its own.
// Its rows are the file's without stored pictures (the walk never reads them).
int runServer()
{
    QString db = qEnvironmentVariable("ORVANE_BENCH_PG");
    QString dir;
    const QString script = QStringLiteral(ORVANE_SOURCE_DIR "/tests/common/pg-server.sh");
    if (db.isEmpty()) {
        // The folder must outlive this QTemporaryDir, since the server runs from it until the stop
        // guard. The socket file check confirms the server listens; without one the function
        // returns 0, so the SQLite figures already printed stand alone.
        QTemporaryDir tmp(QStringLiteral("/tmp/orvbench-XXXXXX"));
        tmp.setAutoRemove(false);
        dir = tmp.path();
        if (QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), dir}) != 0
            || !QFile::exists(dir + QStringLiteral("/.s.PGSQL.5432"))) {
            std::fprintf(stderr, "store.pg: no PostgreSQL server (set ORVANE_BENCH_PG or install postgresql)\n");
            return 0;
        }
        db = QStringLiteral("host=%1 user=orvane dbname=orvane").arg(dir);
    }
    // The guard stops the server only when this run started it (dir is set), on every return that
    // follows.
    const auto stop = qScopeGuard([&] {
        if (!dir.isEmpty())
            QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), dir});
    });
    if (store::ensureSchema(db) != store::Status::Ok) {
        std::fprintf(stderr, "store.pg: %s\n", qPrintable(store::openError(db)));
        return 1;
    }
    store::DataSource probe(db, QStringLiteral("Images"));
    if (probe.refresh() != store::Status::Ok)
        return 1;
    // The server is filled only when its row count differs, so a server named by ORVANE_BENCH_PG
    // keeps its rows across runs; these rows carry no Image value.
    if (probe.recordset().recordCount() != Pictures) {
        std::fprintf(stderr, "filling the server ...\n");
        store::executeDirectAll(
            db,
            {QStringLiteral("DELETE FROM Images"),
             QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Artist, Model,"
                            " Effect, FrameNum, Background, Frame, Shadow)"
                            " SELECT i, 1 + i / 1000, CASE WHEN i % 7 = 0 THEN 0 ELSE i END,"
                            " CASE WHEN i % 7 = 0 THEN 0 ELSE 1 END,"
                            " CASE WHEN i % 10 = 0 THEN NULL ELSE '/pictures/' || (i / 1000) || '/picture' || i"
                            " || '.jpg' END, 'Picture number ' || i, 'Artist', 'Model', i % 114, i % 65, i % 9,"
                            " 0, 0 FROM generate_series(1, 100000) AS g(i)"),
             QStringLiteral("ANALYZE Images")});
    }
    std::vector<double> opens;
    int count = 0;
    // Each of the seven timings covers the connection, the query, moving to the last row and
    // reading the count.
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        store::DataSource ds(db, ShowQuery);
        ds.setReadOnly(true);
        ds.refresh();
        ds.recordset().moveLast();
        count = ds.recordset().recordCount();
        opens.push_back(t.nsecsElapsed() / 1e6);
    }
    const auto [finds, walks] = findsAndWalks(db);
    std::printf("store.pg.rows: %d\n", count);
    // The first open makes the link to the server; later ones reuse it.
    std::printf("store.pg.first_open_count_ms.100k: %.2f\n", opens.front());
    std::printf("store.pg.open_count_ms.100k: %.2f\n", median(opens));
    std::printf("store.pg.find_us: %.2f\n", median(finds));
    std::printf("store.pg.walk_ms.100k: %.2f\n", median(walks));
    std::fflush(stdout);
    // The sample in a schema of its own beside the bench's rows; the same
    // twenty shows on one SQLite file first, for comparison on this machine.
    QTemporaryDir sampleDir;
    const QString sample = sampleFile(sampleDir);
    std::printf("store.shows20_first_slide_ms: %.0f\n", shows20FirstSlideMs(sample));
    std::fflush(stdout);
    store::executeDirectAll(
        db, {QStringLiteral("DROP SCHEMA IF EXISTS shows CASCADE"), QStringLiteral("CREATE SCHEMA shows")});
    // Appending a search_path option points the same connection at the shows schema, which was
    // just dropped and made again so the copy starts empty.
    const QString shows = db + QStringLiteral(" options='-c search_path=shows'");
    const store::CopyResult copied = store::copyLibrary(sample, shows);
    if (copied.status != store::Status::Ok) {
        std::fprintf(stderr, "store.pg: the sample was not copied: %s\n", qPrintable(copied.message));
        return 1;
    }
    std::printf("store.pg.shows20_first_slide_ms: %.0f\n", shows20FirstSlideMs(shows));
    return 0;
}

int run(int argc, char **argv)
{
    // The first argument names the database; without it a fixed file in the temporary folder is
    // made once and reused.
    const QString path
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath(QStringLiteral("orvane-bench-store.mdb"));
    if (!makeDatabase(path)) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(path));
        return 1;
    }
    // blobBytesRead is a process-wide counter; the difference taken after the finds and walks
    // counts picture bytes read by every record set opened below, none of which asks for Image.
    const qint64 blobBefore = store::RecordSet::blobBytesRead();

    // Peak memory of one open record set: opened, counted, walked, searched.
    const qint64 rssBefore = statusKb("VmRSS:");
    // Peak memory is VmHWM after the block minus VmRSS before it, in MB.
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak to the current size
    int walked = 0;
    {
        store::DataSource ds(path, ShowQuery);
        ds.setReadOnly(true);
        if (ds.refresh() != store::Status::Ok)
            return 1;
        store::RecordSet &rs = ds.recordset();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            rs.field(QStringLiteral("FileName"));
            ++walked;
        }
        rs.findFirst(QStringLiteral("ID = 50000"));
    }
    const double peakMb = (statusKb("VmHWM:") - rssBefore) / 1024.0;

    std::vector<double> ours, plain;
    size_t plainCount = 0;
    int count = 0;
    for (int i = 0; i < 7; ++i) {
        plain.push_back(plainIdsMs(path, &plainCount));
        QElapsedTimer t;
        t.start();
        store::DataSource ds(path, ShowQuery);
        ds.setReadOnly(true);
        ds.refresh();
        ds.recordset().moveLast();
        count = ds.recordset().recordCount();
        ours.push_back(t.nsecsElapsed() / 1e6);
    }
    // The record set's count, the plain SQLite count and the rows walked must agree (85,715 on the
    // default file) before any figure is printed.
    if (size_t(count) != plainCount || count != walked) {
        std::fprintf(stderr, "counts differ: %d %zu %d\n", count, plainCount, walked);
        return 1;
    }

    const auto [finds, walks] = findsAndWalks(path);
    const qint64 blobBytes = store::RecordSet::blobBytesRead() - blobBefore;

    std::printf("store.rows: %d\n", count);
    std::printf("store.open_count_ms: %.2f\n", median(ours));
    std::printf("store.plain_ids_ms: %.2f\n", median(plain));
    std::printf("store.open_count_ratio: %.2f\n", median(ours) / median(plain));
    std::printf("store.find_by_id_us: %.2f\n", median(finds));
    std::printf("store.walk_ms: %.2f\n", median(walks));
    std::printf("store.peak_mb: %.1f\n", peakMb);
    std::printf("store.blob_bytes_before_fetch: %lld\n", blobBytes);
    std::fflush(stdout);
    // The SQLite figures are flushed first, so they survive whatever the server part does; its
    // status is the suite's result.
    return runServer();
}

// Registers run under the "store" suite name.
BenchSuite s("store", run);

} // namespace
