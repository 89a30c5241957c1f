// SPDX-License-Identifier: GPL-3.0-or-later
// Folder collections of a real library's size: a tree of 100,000 picture
// files in 100 folders (hard links to six photos, each told apart by the
// colour in its middle).
//
//   folders.index_s.100k            first complete index of the tree
//   folders.rescan_s.100k           the index brought up to date on the unchanged tree
//   folders.first_ratio_vs_feh.100k show start to the first photo on screen, indexed,
//                                   over `feh -r -z -F` on the same tree (medians, same run)
//   folders.first_unindexed_ms.100k the same with the folder collection never indexed
//   folders.ui_block_ms.max         the longest the settings dialog's thread is busy (its own
//                                   processor time between two turns of its event loop) while
//                                   "Add Folder…" reads the tree; folders.ui_gap_ms.max the
//                                   longest wall time between two turns (other programs' too)
//   folders.show_rss_mb.100k        the show's resident memory with the 100,000 pictures
//                                   in its query, beside the same with the sample content
//   folders.edit_choose_ms.100k     the Collection Editor choosing the folder collection
//   folders.edit_jump_ms.100k       its slider moved to the last of the 100,000 until that
//                                   picture's preview starts
//
// `orvane-bench folders TREE` keeps the tree in TREE between runs.
#include "BenchRegistry.h"
#include "BenchSample.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "dialogs/FolderPanel.h"
#include "dialogs/SettingsTabs.h"
#include "dialogs/frmORV95.h"
#include "folders/FolderCollections.h"
#include "folders/Indexing.h"
#include "library/frmEdit.h"
#include "platform/Prompter.h"
#include "store/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kFolders = 100;
constexpr int kPerFolder = 1000;
constexpr int kRuns = 5;
const QColor kColours[] = {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}, {230, 210, 40}, {200, 40, 200}, {40, 200, 210}};
constexpr int kPhotos = int(std::size(kColours));

double median(std::vector<double> v)
{
    std::erase_if(v, [](double x) { return x < 0; });
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool exec(const QString &db, const QString &sql)
{
    sqlite3 *h = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(db).constData(), &h) == SQLITE_OK
        && sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// A photo-like 1920 x 1080 JPEG with a disc of its colour in the middle.
void writePhoto(const QString &path, int index)
{
    const QSize size(1920, 1080);
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255 / size.width() + index * 40) & 255,
                           (y * 255 / size.height() + ((x ^ y) & 15)) & 255, ((x + y) / 47 * 13 + index * 70) & 255);
    }
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(kColours[index]);
    p.drawEllipse(QPoint(size.width() / 2, size.height() / 2), 270, 270);
    p.end();
    QImageWriter w(path, "jpeg");
    w.setQuality(85);
    w.write(img);
}

// The tree: Photos/f000 ... f099, each with 1000 hard links.
bool makeTree(const QString &root)
{
    if (QFile::exists(root + QStringLiteral("/f099/p0999.jpg")))
        return true;
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/.sources"));
    QStringList sources;
    for (int i = 0; i < kPhotos; ++i) {
        sources << root + QStringLiteral("/.sources/photo%1.jpg").arg(i);
        writePhoto(sources.last(), i);
    }
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = root + QStringLiteral("/f%1").arg(f, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < kPerFolder; ++i) {
            const QByteArray target
                = QFile::encodeName(folder + QStringLiteral("/p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            if (::link(QFile::encodeName(sources[(f * kPerFolder + i) % kPhotos]).constData(), target.constData()) != 0)
                return false;
        }
    }
    return true;
}

// An X server of our own and a look at its screen's middle.
class Screen
{
public:
    Screen()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray out;
        while (!out.contains('\n') && m_server.waitForReadyRead(10000))
            out += m_server.readAllStandardOutput();
        m_name = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        if (out.contains('\n'))
            m_dpy = XOpenDisplay(m_name.toLatin1().constData());
    }
    ~Screen()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
    }
    bool ok() const { return m_dpy != nullptr; }
    QString name() const { return m_name; }
    bool showsPhoto()
    {
        constexpr int kSide = 16;
        XImage *img = XGetImage(m_dpy, DefaultRootWindow(m_dpy), 960 - kSide / 2, 540 - kSide / 2, kSide, kSide,
                                AllPlanes, ZPixmap);
        if (!img)
            return false;
        long r = 0, g = 0, b = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const unsigned long px = XGetPixel(img, x, y);
                r += (px >> 16) & 255;
                g += (px >> 8) & 255;
                b += px & 255;
            }
        XDestroyImage(img);
        const int n = kSide * kSide;
        return std::any_of(std::begin(kColours), std::end(kColours), [&](const QColor &c) {
            return std::abs(r / n - c.red()) < 40 && std::abs(g / n - c.green()) < 40
                && std::abs(b / n - c.blue()) < 40;
        });
    }

private:
    QProcess m_server;
    QString m_name;
    Display *m_dpy = nullptr;
};

// Our show, or feh, on a screen, from a fresh per-user folder.
class Viewer
{
public:
    Viewer(const Screen &screen, const QString &db, const QString &fehRoot = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), screen.name());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        if (!fehRoot.isEmpty()) {
            env.insert(QStringLiteral("HOME"), m_home.path());
            m_process.setProcessEnvironment(env);
            m_clock.start();
            m_process.start(QStringLiteral("feh"),
                            {QStringLiteral("-r"), QStringLiteral("-z"), QStringLiteral("-F"), fehRoot});
            m_process.waitForStarted(10000);
            return;
        }
        QDir(m_home.path()).mkpath(QStringLiteral("config/orvane"));
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile ini(m_home.filePath(QStringLiteral("config/orvane/Orvane.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Settings]\nDATABASE=%1\nPATH=%2\nEffects=False\nBackgrounds=False\n"
                                     "Frames=False\nScreenFrame=False\nMarquee=False\nMusic=False\nDelay=1\n"
                                     "DisplaySequence=1\n")
                          .arg(db, m_home.path())
                          .toUtf8());
        ini.close();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("ORVANE_WINDIR"), m_home.filePath(QStringLiteral("windows")));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        m_process.setProcessEnvironment(env);
        m_clock.start();
        m_process.start(benchBuildDir() + QStringLiteral("/orvane"), {QStringLiteral("/S")});
        m_process.waitForStarted(10000);
    }
    ~Viewer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QElapsedTimer m_clock;
};

// Milliseconds from process start to a photo in the screen's middle.
double firstPhotoMs(const QString &db, const QString &fehRoot = {})
{
    Screen screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "folders: no X server could be started\n");
        return -1;
    }
    Viewer viewer(screen, db, fehRoot);
    while (viewer.elapsed() < 30000 && viewer.running()) {
        if (screen.showsPhoto())
            return double(viewer.elapsed());
        QThread::usleep(1500);
    }
    return -1;
}

// Resident memory of the show after a few slides.
double showRssMb(const QString &db)
{
    Screen screen;
    if (!screen.ok())
        return -1;
    Viewer viewer(screen, db);
    QThread::msleep(10000); // several slides at the shortest delay
    QFile status(QStringLiteral("/proc/%1/status").arg(viewer.pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Runs one pass of the folder through the program's indexing; seconds.
double indexSeconds(const QString &db, qint64 folderId, folders::ScanResult *result)
{
    folders::Indexing indexing;
    QEventLoop loop;
    QObject::connect(&indexing, &folders::Indexing::passFinished, &loop,
                     [&](const folders::ScanResult &r) { *result = r; });
    QObject::connect(&indexing, &folders::Indexing::idle, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    indexing.indexFolder(db, folderId);
    loop.exec();
    return double(t.elapsed()) / 1000.0;
}

qint64 threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

struct Block
{
    double busyMs = -1; // processor time of the dialog's thread between two turns of its loop
    double gapMs = -1;  // wall time between two turns (other programs' work included)
};

// The longest stretch the dialog's thread is busy while "Add Folder…"
// reads the tree: a timer that should come every millisecond marks each
// turn of its event loop; between two turns the thread's own processor time
// is what it spent busy (the wall time also holds what other programs on
// the machine took).
Block dialogBlock(const QString &db, const QString &root)
{
    AppContext ctx;
    ScriptedPrompter prompter;
    ctx.databaseName = db;
    ctx.workingPath = QFileInfo(db).absolutePath();
    ctx.prompter = &prompter;
    config::WindowRegistry registry;
    config::HelpContext help;
    help.windows = &registry;
    config::ConfigFactories factories;
    frmORV95 dialog(ctx, help, factories);
    dialog.refreshSources();
    dialog.prepareLists();
    dialog.show();
    QEventLoop loop;
    QObject::connect(&folders::Indexing::shared(), &folders::Indexing::idle, &loop, &QEventLoop::quit);
    // Settle the dialog's own start (its first pass over no folder).
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();

    QElapsedTimer beat;
    qint64 worstGap = 0, worstBusy = 0, cpu = threadCpuUs();
    QTimer heart;
    heart.setInterval(1);
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, &loop, [&] {
        worstGap = std::max(worstGap, beat.restart());
        const qint64 now = threadCpuUs();
        worstBusy = std::max(worstBusy, now - cpu);
        cpu = now;
    });
    QObject::connect(&folders::Indexing::shared(), &folders::Indexing::idle, &loop, &QEventLoop::quit);
    beat.start();
    cpu = threadCpuUs();
    heart.start();
    QTimer::singleShot(0, &dialog, [&] {
        dialog.folderPanel->chooseFolder = [root](QWidget *) { return root; };
        dialog.findChild<QPushButton *>(QStringLiteral("cmdAddFolder"))->click();
    });
    loop.exec();
    heart.stop();
    return {double(worstBusy) / 1000.0, double(worstGap)};
}

// The Collection Editor on the indexed collection: choosing it, and a jump
// of its slider to the last picture until that preview starts (medians).
void editorFigures(const QString &db, int collection)
{
    AppContext ctx;
    ScriptedPrompter prompter;
    ctx.databaseName = db;
    ctx.workingPath = QFileInfo(db).absolutePath();
    ctx.prompter = &prompter;
    config::WindowRegistry registry;
    config::HelpContext help;
    help.windows = &registry;
    frmEdit edit(ctx, help);
    edit.show();
    auto settle = [&] {
        QElapsedTimer t;
        t.start();
        while (edit.previewRunning() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    std::vector<double> choose, jump;
    for (int i = 0; i < 5; ++i) {
        edit.chooseCollection(QStringLiteral("1"));
        settle();
        QElapsedTimer t;
        t.start();
        edit.chooseCollection(QString::number(collection));
        choose.push_back(double(t.nsecsElapsed()) / 1e6);
        settle();
        const int last = edit.findChild<QScrollBar *>(QStringLiteral("vsbEditor"))->maximum();
        int started = -1;
        const auto c = QObject::connect(&edit, &frmEdit::previewStarted, [&](int p) { started = p; });
        t.restart();
        edit.findChild<QScrollBar *>(QStringLiteral("vsbEditor"))->setValue(i % 2 ? last : last - 1);
        while (started < 0 && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        jump.push_back(started >= 0 ? double(t.nsecsElapsed()) / 1e6 : -1);
        QObject::disconnect(c);
        settle();
    }
    std::printf("folders.edit_choose_ms.100k: %.1f\n", median(choose));
    std::printf("folders.edit_jump_ms.100k: %.1f\n", median(jump));
}

int benchFolders(int argc, char **argv)
{
    if (QStandardPaths::findExecutable(QStringLiteral("feh")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::fprintf(stderr, "folders: needs feh and Xvfb (scripts/install-deps.sh test installs them)\n");
        return 1;
    }
    QTemporaryDir work;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : work.filePath(QStringLiteral("Photos"));
    QElapsedTimer made;
    made.start();
    if (!makeTree(root)) {
        std::fprintf(stderr, "folders: the tree could not be made in %s\n", qPrintable(root));
        return 1;
    }
    std::fprintf(stderr, "folders: tree ready in %.1f s\n", double(made.elapsed()) / 1000);

    // The sample's database, its own pictures out of the show, with the
    // tree as a folder collection.
    const QString unindexed = work.filePath(QStringLiteral("unindexed.mdb"));
    const QString indexed = work.filePath(QStringLiteral("indexed.mdb"));
    QFile::copy(benchSampleData() + QStringLiteral("/ORV.MDB"), unindexed);
    QFile(unindexed).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    exec(unindexed, QStringLiteral("UPDATE Images SET [Order] = 0, Show = 0"));
    folders::FolderRow row;
    if (folders::addFolder(unindexed, root, true, &row) != folders::AddOutcome::Added) {
        std::fprintf(stderr, "folders: the folder collection could not be added\n");
        return 1;
    }
    QFile::copy(unindexed, indexed);

    folders::ScanResult result;
    const double index = indexSeconds(indexed, row.id, &result);
    std::printf("folders.index_s.100k: %.1f\n", index);
    std::printf("folders.index_pictures.100k: %lld\n", static_cast<long long>(result.counts.pictures));
    std::fflush(stdout);
    const double rescan = indexSeconds(indexed, row.id, &result);
    std::printf("folders.rescan_s.100k: %.2f\n", rescan);
    std::fflush(stdout);
    editorFigures(indexed, row.collection);
    std::fflush(stdout);

    std::vector<double> ours, feh, fresh;
    for (int i = 0; i < kRuns; ++i) { // interleaved, so all meet the same machine load
        ours.push_back(firstPhotoMs(indexed));
        feh.push_back(firstPhotoMs({}, root));
        const QString copy = work.filePath(QStringLiteral("fresh%1.mdb").arg(i));
        QFile::copy(unindexed, copy);
        fresh.push_back(firstPhotoMs(copy));
    }
    const double o = median(ours), f = median(feh);
    std::printf("folders.first_ms.100k: %.0f\n", o);
    std::printf("folders.feh_first_ms.100k: %.0f\n", f);
    std::printf("folders.first_ratio_vs_feh.100k: %.2f\n", o > 0 && f > 0 ? o / f : -1.0);
    std::printf("folders.first_unindexed_ms.100k: %.0f\n", median(fresh));
    std::fflush(stdout);

    const QString dialogDb = work.filePath(QStringLiteral("dialog.mdb"));
    QFile::copy(benchSampleData() + QStringLiteral("/ORV.MDB"), dialogDb);
    QFile(dialogDb).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const Block block = dialogBlock(dialogDb, root);
    std::printf("folders.ui_block_ms.max: %.0f\n", block.busyMs);
    std::printf("folders.ui_gap_ms.max: %.0f\n", block.gapMs);
    std::fflush(stdout);

    const QString sample = work.filePath(QStringLiteral("sample.mdb"));
    QFile::copy(benchSampleData() + QStringLiteral("/ORV.MDB"), sample);
    QFile(sample).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const double rss = showRssMb(indexed), sampleRss = showRssMb(sample);
    std::printf("folders.show_rss_mb.100k: %.1f\n", rss);
    std::printf("folders.show_rss_mb.sample: %.1f\n", sampleRss);
    std::printf("folders.show_rss_mb.over_sample: %.1f\n", rss > 0 && sampleRss > 0 ? rss - sampleRss : -1.0);
    return 0;
}

BenchSuite s("folders", benchFolders);

} // namespace
