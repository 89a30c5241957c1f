// SPDX-License-Identifier: GPL-3.0-or-later
// The show as a user meets it: the program started with "/S" until its first
// complete slide, and its memory over many slides of large photos. The
// program runs offscreen in a fresh per-user folder with transitions off, so
// the figures are the program's own work (start, query, decode, placement),
// not the length of the transitions. The slide change itself is timed with
// transitions on, on a real X server (Xvfb), against the length of its three
// transitions.
#include "BenchRegistry.h"

#include "kit/Transition.h"
#include "kit/EffectTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "BenchSample.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool exec(const QString &db, const QString &sql)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open(QFile::encodeName(db).constData(), &h) != SQLITE_OK) {
        sqlite3_close(h);
        return false;
    }
    const bool ok = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

struct Run
{
    QTemporaryDir dir;
    QString db;
    QProcess process;

    QProcess xserver;

    explicit Run(const QString &sourceDb, const QString &extraSettings = {}, bool effects = false)
    {
        QDir(dir.path()).mkpath(QStringLiteral("config/orvane"));
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        db = dir.filePath(QStringLiteral("ORV.MDB"));
        QFile::copy(sourceDb, db);
        QFile ini(dir.filePath(QStringLiteral("config/orvane/Orvane.ini")));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(
                QStringLiteral("[Settings]\nDATABASE=%1\nPATH=%2\nEffects=%3\nMarquee=True\n%4\n")
                    .arg(db, dir.path(), effects ? QStringLiteral("True") : QStringLiteral("False"), extraSettings)
                    .toUtf8());
        }
    }

    // With `underX` the show runs on its own Xvfb screen of 1920 x 1080.
    void start(int tickMs = 0, bool underX = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (underX) {
            xserver.start(QStringLiteral("Xvfb"),
                          {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
            QByteArray display;
            while (!display.contains('\n') && xserver.waitForReadyRead(10000))
                display += xserver.readAllStandardOutput();
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("ORVANE_SHOW_TRACE"), QStringLiteral("1"));
        if (tickMs > 0)
            env.insert(QStringLiteral("ORVANE_SHOW_TICK_MS"), QString::number(tickMs));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(benchBuildDir() + QStringLiteral("/orvane"), {QStringLiteral("/S")});
    }

    // Waits for "slide N"; false on timeout or when the program ended.
    bool waitSlide(int n, int timeoutMs)
    {
        const QByteArray marker = "orvane-show: slide " + QByteArray::number(n) + " ";
        QElapsedTimer t;
        t.start();
        QByteArray seen;
        while (t.elapsed() < timeoutMs) {
            process.waitForReadyRead(50);
            seen += process.readAllStandardError();
            if (seen.contains(marker))
                return true;
            if (seen.size() > 4096)
                seen = seen.right(256);
            if (process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    double rssMb() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return -1;
    }

    // The "change N took X ms" lines of the trace, up to slide `last`.
    std::vector<double> changeTimes(int last, int timeoutMs)
    {
        std::vector<double> ms;
        QElapsedTimer t;
        t.start();
        QByteArray seen;
        while (t.elapsed() < timeoutMs && int(ms.size()) < last) {
            process.waitForReadyRead(50);
            seen += process.readAllStandardError();
            int nl;
            while ((nl = seen.indexOf('\n')) >= 0) {
                const QByteArray line = seen.left(nl);
                seen.remove(0, nl + 1);
                if (line.startsWith("orvane-show: change ")) {
                    const QList<QByteArray> words = line.split(' ');
                    ms.push_back(words.value(4).toDouble());
                }
            }
            if (process.state() == QProcess::NotRunning)
                break;
        }
        return ms;
    }

    ~Run()
    {
        process.kill();
        process.waitForFinished(3000);
        if (xserver.state() != QProcess::NotRunning) {
            xserver.terminate();
            xserver.waitForFinished(3000);
        }
    }
};

double firstSlideMedianMs(const QString &db, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        Run run(db);
        QElapsedTimer t;
        t.start();
        run.start();
        if (!run.waitSlide(1, 30000))
            return -1;
        ms.push_back(double(t.elapsed()));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int firstSlide(int, char **)
{
    const QString sample = benchSampleData() + QStringLiteral("/ORV.MDB");
    std::printf("show.first_slide_ms.sample: %.0f\n", firstSlideMedianMs(sample, 5));
    std::fflush(stdout);

    // 100,000 pictures in the show, each naming one of the sample's files.
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("BIG.MDB"));
    QFile::copy(sample, big);
    exec(big,
         QStringLiteral("BEGIN;"
                        "CREATE TEMP TABLE Files AS SELECT FileName, Background FROM Images"
                        " WHERE FileName IS NOT NULL AND FileName <> '';"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
                        " INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Background)"
                        " SELECT 1000000 + i, 1, 1000000 + i, 1,"
                        "  (SELECT FileName FROM Files LIMIT 1 OFFSET i % (SELECT count(*) FROM Files)),"
                        "  'Picture ' || i, (SELECT Background FROM Files LIMIT 1 OFFSET i % 7) FROM n;"
                        "COMMIT;"));
    std::printf("show.first_slide_ms.100k: %.0f\n", firstSlideMedianMs(big, 5));
    return 0;
}

// A 6000 x 4000 photo-like picture: smooth gradients with detail, so JPEG
// gives a realistic file size.
void writePhoto(const QString &path, int seed, QSize size = QSize(6000, 4000))
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int r = (x * 255 / size.width() + seed * 40) & 255;
            const int g = (y * 255 / size.height() + ((x ^ y) & 15)) & 255;
            const int b = ((x + y) / 47 * 13 + seed * 70) & 255;
            line[x] = qRgb(r, g, b);
        }
    }
    img.save(path, "JPEG", 85);
}

int memory(int, char **)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("PHOTOS.MDB"));
    QFile::copy(benchSampleData() + QStringLiteral("/ORV.MDB"), db);
    QString rows;
    for (int i = 0; i < 6; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        writePhoto(path, i);
        rows += QStringLiteral("(%1, 1, %1, 1, '%2', 'Photo %1', %3),").arg(i + 1).arg(path).arg(i % 3 + 1);
    }
    rows.chop(1);
    exec(db,
         QStringLiteral("DELETE FROM Images; INSERT INTO Images (ID, Collection, [Order], Show, FileName,"
                        " Title, Background) VALUES ")
             + rows + QStringLiteral(";"));

    Run run(db, QStringLiteral("Delay=1\nDisplaySequence=1"));
    run.start(150);
    double at50 = -1;
    double at500 = -1;
    if (run.waitSlide(50, 600000))
        at50 = run.rssMb();
    if (run.waitSlide(500, 1800000))
        at500 = run.rssMb();
    std::printf("show.rss_mb.50: %.1f\n", at50);
    std::printf("show.rss_mb.500: %.1f\n", at500);
    if (at50 > 0 && at500 > 0)
        std::printf("show.rss_ratio.500_to_50: %.3f\n", at500 / at50);
    return 0;
}

// A show of `count` photos of `size`, each on one of the sample backgrounds.
QString photoDatabase(const QTemporaryDir &dir, const QString &name, QSize size, int count)
{
    const QString db = dir.filePath(name + QStringLiteral(".MDB"));
    QFile::copy(benchSampleData() + QStringLiteral("/ORV.MDB"), db);
    QString rows;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1-%2.jpg").arg(name).arg(i));
        writePhoto(path, i, size);
        rows += QStringLiteral("(%1, 1, %1, 1, '%2', 'Photo %1', %3),").arg(i + 1).arg(path).arg(i % 3 + 1);
    }
    rows.chop(1);
    exec(db,
         QStringLiteral("DELETE FROM Images; INSERT INTO Images (ID, Collection, [Order], Show, FileName,"
                        " Title, Background) VALUES ")
             + rows + QStringLiteral(";"));
    return db;
}

// From the start of a slide change to the complete new slide, with the
// default pace and the default background effect for all three transitions;
// the decode runs while the background's transitions play, so photo size
// should not show.
int changeTime(int, char **)
{
    constexpr int effect = 36;
    constexpr int factor = 2;
    const EffectPace pace = *effectPace(effect, factor);
    const int transitionsMs = 3 * transitionDurationMs(effect, pace.delay, pace.grain);
    std::printf("show.change_ms.limit: %d\n", transitionsMs + 100);
    std::fflush(stdout);

    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QSize size;
    } cases[] = {{"24mp", QSize(6000, 4000)}, {"2mp", QSize(1920, 1080)}};
    std::vector<double> medians;
    for (const auto &c : cases) {
        const QString db = photoDatabase(dir, QString::fromLatin1(c.name), c.size, 4);
        Run run(db,
                QStringLiteral("EffectFactor=%1\nBackSequence=0\nBackEffect=%2\nEffectSequence=2\nDelay=1\n"
                               "DisplaySequence=0\nMusic=False")
                    .arg(factor)
                    .arg(effect),
                true);
        run.start(0, true);
        // The first change has no old picture to wipe off: it is left out.
        std::vector<double> ms = run.changeTimes(8, 120000);
        if (ms.size() < 3) {
            std::printf("show.change_ms.%s: -1\n", c.name);
            medians.push_back(-1);
            continue;
        }
        ms.erase(ms.begin());
        std::sort(ms.begin(), ms.end());
        medians.push_back(ms[ms.size() / 2]);
        std::printf("show.change_ms.%s: %.0f\n", c.name, medians.back());
        std::fflush(stdout);
    }
    if (medians[0] > 0 && medians[1] > 0)
        std::printf("show.change_ratio.24mp_to_2mp: %.3f\n", medians[0] / medians[1]);
    return 0;
}

static BenchSuite s1("show", firstSlide);
static BenchSuite s3("show", changeTime);
// The change alone, without the longer start-up and memory runs.
static BenchSuite s4("show.change", changeTime);
static BenchSuite s2("show", memory);

} // namespace
