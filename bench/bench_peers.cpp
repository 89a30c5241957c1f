// SPDX-License-Identifier: GPL-3.0-or-later
// Orvane beside feh, the picture viewer people use for slide shows on Linux,
// on the same photos in the same run, each on its own fresh X server. Our
// transitions, backgrounds, frames and caption are off, so both put the
// picture straight up; "on screen" is told by polling the screen's middle
// for the photo's colour, as a viewer would see it.
//
//   peers.first_ratio_vs_feh.*   first picture after process start, medians, ours / feh
//   peers.change_ms_over_delay.* time of a slide change beyond Delay (1 s), median
//   peers.pss_ratio_vs_feh.24mp  summed proportional memory after 50 slides, ours / feh
//   peers.pss_mb.2mp             ours with 1920 x 1080 photos
#include "BenchRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The same one second is written as Delay=1 in our settings and passed to feh as --slideshow-delay
// kDelayMs / 1000.
constexpr int kDelayMs = 1000;
// Start-ups per viewer for each first-picture case; the median of these is reported.
constexpr int kFirstRuns = 5;

// Each photo is told apart by the colour of the disc in its middle.
const QColor kPhotoColours[]
    = {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}, {230, 210, 40}, {200, 40, 200}, {40, 200, 210}};
constexpr int kPhotos = int(std::size(kPhotoColours));

QString buildDir()
{
    return QCoreApplication::applicationDirPath();
}

// Returns -1 on an empty vector (for example, when no slide change was seen), otherwise the middle
// value, or the mean of the two middle values for an even count.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A photo-like JPEG: fine detail all over (so the file has a realistic size
// and decode cost) and a disc of the photo's colour in the middle.
void writePhoto(const QString &path, QSize size, int index)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255 / size.width() + index * 40) & 255,
                           (y * 255 / size.height() + ((x ^ y) & 15)) & 255, ((x + y) / 47 * 13 + index * 70) & 255);
    }
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(kPhotoColours[index]);
    // The radius is a quarter of the shorter side, 270 pixels on 1920 × 1080, so the disc fills
    // the 16 × 16 square that shownPhoto averages once the photo is scaled to the screen.
    const int r = std::min(size.width(), size.height()) / 4;
    p.drawEllipse(QPoint(size.width() / 2, size.height() / 2), r, r);
    p.end();
    QImageWriter w(path, "jpeg");
    w.setQuality(85);
    w.write(img);
}

// An X server of our own for one comparison, and a connection to read its screen.
class Screen
{
public:
    explicit Screen(QSize size)
    {
        // Tries display numbers 90 to 139, skipping any that has a lock file or socket, and stops
        // at the first whose server accepts a connection.
        for (int n = 90; n < 140 && !m_dpy; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_name = QStringLiteral(":%1").arg(n);
            m_server.start(QStringLiteral("Xvfb"),
                           {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
            QElapsedTimer t;
            t.start();
            // Polls every 20 ms for up to 5 s, and stops early if the server has exited.
            while (!m_dpy && t.elapsed() < 5000 && m_server.state() != QProcess::NotRunning) {
                QThread::msleep(20);
                m_dpy = XOpenDisplay(m_name.toLatin1().constData());
            }
            // A server that never accepted a connection is killed before the next number is tried;
            // if every number fails, m_dpy stays null and ok() is false.
            if (!m_dpy) {
                m_server.kill();
                m_server.waitForFinished(2000);
            }
        }
        m_size = size;
    }
    // The connection is closed before the server is asked to stop; a server still running after 3
    // s is killed.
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

    // Which photo the middle of the screen shows, if any.
    std::optional<int> shownPhoto()
    {
        // A 16 × 16 square at the centre is averaged, so a few stray pixels from JPEG noise cannot
        // sway the match.
        constexpr int kSide = 16;
        XImage *img = XGetImage(m_dpy, DefaultRootWindow(m_dpy), m_size.width() / 2 - kSide / 2,
                                m_size.height() / 2 - kSide / 2, kSide, kSide, AllPlanes, ZPixmap);
        if (!img)
            return std::nullopt;
        long r = 0, g = 0, b = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const unsigned long px = XGetPixel(img, x, y);
                // These shifts read red, green and blue from bits 16–23, 8–15 and 0–7 of each
                // pixel of the depth-24 screen the server was started with.
                r += (px >> 16) & 255;
                g += (px >> 8) & 255;
                b += px & 255;
            }
        XDestroyImage(img);
        const int n = kSide * kSide;
        for (int i = 0; i < kPhotos; ++i) {
            const QColor &c = kPhotoColours[i];
            // Each average channel must be within 39 of the photo's colour. The disc colours
            // differ by far more than that, so at most one matches; a blank screen or a blend
            // between slides matches none.
            if (std::abs(r / n - c.red()) < 40 && std::abs(g / n - c.green()) < 40 && std::abs(b / n - c.blue()) < 40)
                return i;
        }
        return std::nullopt;
    }

private:
    QProcess m_server;
    QString m_name;
    Display *m_dpy = nullptr;
    QSize m_size;
};

struct PhotoSet
{
    // Owns the photos and the database; all of them are deleted when the set goes away.
    QTemporaryDir dir;
    QStringList files;
    QString db; // our content database naming the photos, in order
};

// Opens the database, runs every statement in sql, and closes it again; false if the open or any
// statement fails.
bool exec(const QString &db, const QString &sql)
{
    sqlite3 *h = nullptr;
    const bool open = sqlite3_open(QFile::encodeName(db).constData(), &h) == SQLITE_OK;
    const bool ok = open && sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// The sample database gives the schema; its pictures are replaced by the photos.
QString sampleDatabase()
{
    // The sample is made once by orvane-sample under the build directory and reused while its
    // ORV.MDB exists.
    const QString cache = buildDir() + QStringLiteral("/peers-sample");
    if (!QFile::exists(cache + QStringLiteral("/orvane/ORV.MDB"))) {
        // Clears any partial cache before the sample is generated again.
        QDir(cache).removeRecursively();
        QProcess::execute(buildDir() + QStringLiteral("/orvane-sample"),
                          {QStringLiteral("--data"), cache + QStringLiteral("/orvane"), QStringLiteral("--windir"),
                           cache + QStringLiteral("/windows")});
    }
    return cache + QStringLiteral("/orvane/ORV.MDB");
}

void makePhotos(PhotoSet &set, QSize size)
{
    QString rows;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = set.dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        writePhoto(path, size, i);
        set.files << path;
        // For i = 0 the row is (1, 1, 1, 1, '<path>', 'Photo 1', 1): ID and Order both run from 1,
        // in the same order as set.files.
        rows += QStringLiteral("(%1, 1, %1, 1, '%2', 'Photo %1', 1),").arg(i + 1).arg(path);
    }
    // Drops the comma after the last row.
    rows.chop(1);
    set.db = set.dir.filePath(QStringLiteral("ORV.MDB"));
    QFile::copy(sampleDatabase(), set.db);
    // The copy takes the cached file's permissions, so it is made owner-writable before it is
    // changed.
    QFile(set.db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    exec(set.db,
         QStringLiteral("DELETE FROM Images; INSERT INTO Images (ID, Collection, [Order], Show, FileName,"
                        " Title, Background) VALUES ")
             + rows + QStringLiteral(";"));
}

// One program showing the photos on a screen.
class Viewer
{
public:
    Viewer(bool ours, const PhotoSet &photos, const Screen &screen)
        : m_ours(ours)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), screen.name());
        // Without these two variables Qt starts on X, with DISPLAY naming the private server.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (ours) {
            QDir(m_home.path()).mkpath(QStringLiteral("config/orvane"));
            QDir(m_home.path()).mkpath(QStringLiteral("tmp"));
            QFile ini(m_home.filePath(QStringLiteral("config/orvane/Orvane.ini")));
            if (ini.open(QIODevice::WriteOnly))
                ini.write(QStringLiteral("[Settings]\nDATABASE=%1\nPATH=%2\nEffects=False\nBackgrounds=False\n"
                                         "Frames=False\nScreenFrame=False\nMarquee=False\nMusic=False\nDelay=1\n"
                                         "DisplaySequence=0\n")
                              .arg(photos.db, m_home.path())
                              .toUtf8());
            ini.close();
            // Config, data and runtime directories all lie in the temporary home, so no user's
            // settings or state take part.
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("tmp")));
            env.insert(QStringLiteral("ORVANE_WINDIR"), m_home.filePath(QStringLiteral("windows")));
            env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
            m_process.setProcessEnvironment(env);
            m_process.setStandardOutputFile(QProcess::nullDevice());
            m_process.setStandardErrorFile(QProcess::nullDevice());
            // The clock starts just before the process, so elapsed() includes process start-up.
            m_clock.start();
            m_process.start(buildDir() + QStringLiteral("/orvane"), {QStringLiteral("/S")});
        } else {
            env.insert(QStringLiteral("HOME"), m_home.path()); // no user's feh settings
            m_process.setProcessEnvironment(env);
            m_process.setStandardOutputFile(QProcess::nullDevice());
            m_process.setStandardErrorFile(QProcess::nullDevice());
            m_clock.start();
            m_process.start(QStringLiteral("feh"),
                            QStringList{QStringLiteral("--fullscreen"), QStringLiteral("--auto-zoom"),
                                        QStringLiteral("--hide-pointer"), QStringLiteral("--slideshow-delay"),
                                        QString::number(kDelayMs / 1000)}
                                + photos.files);
        }
    }
    // Waits up to 10 s for the process to start.
    bool started() { return m_process.waitForStarted(10000); }
    ~Viewer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Summed proportional set size of the program and its children, in MB.
    double pssMb() const
    {
        double kb = 0;
        // The viewer's own process is always counted; for ours, its children are added below.
        std::vector<qint64> pids{m_process.processId()};
        if (m_ours) {
            // The decoder helper is ours too.
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                bool number = false;
                const qint64 pid = entry.toLongLong(&number);
                if (!number)
                    continue;
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray s = stat.readAll();
                // The command name in stat is in parentheses and may contain spaces, so fields are
                // split after the last ')'; the +2 skips ") ", leaving the state as field 0 and
                // the parent pid as field 1.
                const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
                if (fields.size() > 1 && fields[1].toLongLong() == m_process.processId())
                    pids.push_back(pid);
            }
        }
        for (qint64 pid : pids) {
            QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.startsWith("Pss:"))
                    kb += line.mid(4).trimmed().split(' ').value(0).toDouble();
        }
        return kb / 1024.0;
    }

private:
    bool m_ours;
    QTemporaryDir m_home;
    QProcess m_process;
    QElapsedTimer m_clock;
};

// Time from process start until a photo is on screen; -1 when none came.
double firstPictureMs(bool ours, const PhotoSet &photos, QSize screenSize)
{
    // The viewer is declared after the screen, so it is killed before its X server is stopped.
    Screen screen(screenSize);
    if (!screen.ok()) {
        std::fprintf(stderr, "peers: no X server could be started\n");
        return -1;
    }
    Viewer viewer(ours, photos, screen);
    if (!viewer.started())
        return -1;
    // Polls about every 1.5 ms for up to 20 s; the first recognised photo, whichever it is, ends
    // the wait.
    while (viewer.elapsed() < 20000 && viewer.running()) {
        if (screen.shownPhoto())
            return double(viewer.elapsed());
        QThread::usleep(1500);
    }
    return -1;
}

struct Course
{
    // Both fields stay -1 when nothing could be measured.
    double changeOverDelayMs = -1; // median of the changes seen
    double pssMb = -1;             // after `slides` slides
};

// Shows `slides` slides and times each change from one photo to the next.
Course showSlides(bool ours, const PhotoSet &photos, QSize screenSize, int slides)
{
    Course course;
    Screen screen(screenSize);
    if (!screen.ok())
        return course;
    Viewer viewer(ours, photos, screen);
    if (!viewer.started())
        return course;
    std::optional<int> last;
    qint64 lastAt = 0;
    int seen = 0;
    std::vector<double> changes;
    // Each slide is allowed its delay plus 3 s, and 20 s are added for start-up: 50 slides give
    // 220000 ms.
    const qint64 limit = qint64(slides) * (kDelayMs + 3000) + 20000;
    while (seen < slides && viewer.elapsed() < limit && viewer.running()) {
        const std::optional<int> now = screen.shownPhoto();
        // Frames that match no photo, such as a blend or a blank screen, are skipped, so only a
        // new recognised photo counts as a change.
        if (now && now != last) {
            const qint64 at = viewer.elapsed();
            // The first photo starts the timing but is no change, so at most slides − 1 changes
            // are recorded, each minus the delay.
            if (last)
                changes.push_back(double(at - lastAt - kDelayMs));
            last = now;
            lastAt = at;
            ++seen;
        }
        QThread::usleep(1500);
    }
    course.changeOverDelayMs = median(changes);
    // Memory is read only after every slide was seen; otherwise pssMb stays -1.
    if (seen >= slides) {
        QThread::msleep(300); // the decode-ahead of the next slide settles
        course.pssMb = viewer.pssMb();
    }
    return course;
}

// `orvane-bench peers first` measures the first pictures only.
int benchPeers(int argc, char **argv)
{
    const bool firstOnly = argc > 1 && qstrcmp(argv[1], "first") == 0;
    if (QStandardPaths::findExecutable(QStringLiteral("feh")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::fprintf(stderr, "peers: needs feh and Xvfb (scripts/install-deps.sh installs them)\n");
        return 1;
    }
    const QSize hd(1920, 1080), uhd(3840, 2160);
    // The 1920 × 1080 set and the 6000 × 4000 (24 MP) set are each written once and shared by all
    // the runs below.
    PhotoSet small, big;
    makePhotos(small, QSize(1920, 1080));
    makePhotos(big, QSize(6000, 4000));

    struct First
    {
        const char *tag;
        // A reference to the sets above, which outlive the loop.
        const PhotoSet &photos;
        QSize screen;
    };
    for (const First &f : {First{"2mp", small, hd}, First{"24mp", big, hd}, First{"2160.24mp", big, uhd}}) {
        std::vector<double> ours, feh;
        for (int i = 0; i < kFirstRuns; ++i) { // interleaved, so both meet the same machine load
            ours.push_back(firstPictureMs(true, f.photos, f.screen));
            feh.push_back(firstPictureMs(false, f.photos, f.screen));
        }
        const double o = median(ours), r = median(feh);
        std::printf("peers.first_ms.%s: %.0f\n", f.tag, o);
        std::printf("peers.feh_first_ms.%s: %.0f\n", f.tag, r);
        // -1 when either median is not positive, since no ratio can be formed then.
        std::printf("peers.first_ratio_vs_feh.%s: %.2f\n", f.tag, o > 0 && r > 0 ? o / r : -1.0);
        std::fflush(stdout);
    }

    if (firstOnly)
        return 0;
    // Ours runs its 50 slides first, then feh, each on its own fresh screen.
    const Course ours2 = showSlides(true, small, hd, 50), feh2 = showSlides(false, small, hd, 50);
    std::printf("peers.change_ms_over_delay.2mp: %.0f\n", ours2.changeOverDelayMs);
    std::printf("peers.feh_change_ms_over_delay.2mp: %.0f\n", feh2.changeOverDelayMs);
    std::printf("peers.pss_mb.2mp: %.1f\n", ours2.pssMb);
    std::printf("peers.feh_pss_mb.2mp: %.1f\n", feh2.pssMb);
    std::fflush(stdout);

    const Course ours24 = showSlides(true, big, hd, 50), feh24 = showSlides(false, big, hd, 50);
    std::printf("peers.change_ms_over_delay.24mp: %.0f\n", ours24.changeOverDelayMs);
    std::printf("peers.feh_change_ms_over_delay.24mp: %.0f\n", feh24.changeOverDelayMs);
    std::printf("peers.pss_mb.24mp: %.1f\n", ours24.pssMb);
    std::printf("peers.feh_pss_mb.24mp: %.1f\n", feh24.pssMb);
    std::printf("peers.pss_ratio_vs_feh.24mp: %.2f\n",
                ours24.pssMb > 0 && feh24.pssMb > 0 ? ours24.pssMb / feh24.pssMb : -1.0);
    std::fflush(stdout);

    // Only 12 slides on the 3840 × 2160 screen, and only the change times are printed.
    const Course oursUhd = showSlides(true, big, uhd, 12), fehUhd = showSlides(false, big, uhd, 12);
    std::printf("peers.change_ms_over_delay.2160.24mp: %.0f\n", oursUhd.changeOverDelayMs);
    std::printf("peers.feh_change_ms_over_delay.2160.24mp: %.0f\n", fehUhd.changeOverDelayMs);
    return 0;
}

BenchSuite s("peers", benchPeers);

} // namespace
