// SPDX-License-Identifier: GPL-3.0-or-later
// The collection editors as a user meets them: a slider step to a 24-megapixel
// photo in the Collection Editor's preview, how long the user-interface
// thread is kept busy meanwhile, how soon a new frame style shows in the
// preview, a sweep across a collection of 1,000
// pictures, a folder of 10,000 files in the image chooser, the Background
// Browser over 1,000 stored backgrounds, and what a 24-megapixel background
// costs in the database. Part of the "editors" suite; each figure has its own
// function so other editors can add theirs beside it.
#include "BenchRegistry.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "kit/FxImage.h"
#include "kit/PictureLoader.h"
#include "library/frmBack.h"
#include "library/frmEdit.h"
#include "library/frmSelect.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Prompter.h"
#include "store/Database.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop until `done` holds or `timeoutMs` passes; false on timeout.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// A photograph's worth of detail: soft gradients, shapes and grain.
QImage photo(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 200, 90));
    p.fillRect(image.rect(), sky);
    std::mt19937 rng(seed);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(int(rng() % 360), 150, 60 + int(rng() % 180)));
        p.setPen(Qt::NoPen);
        const int r = size.width() / 30 + int(rng() % (size.width() / 8));
        p.drawEllipse(QPoint(int(rng() % size.width()), int(rng() % size.height())), r, r * 2 / 3);
    }
    p.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(rng() % 13) - 6;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A fresh per-user folder and content database for one measurement.
struct Scene
{
    QTemporaryDir dir;
    QString db;
    AppContext ctx;
    config::HelpContext help;
    SeededRandomSource random{11};
    ScriptedPrompter prompter;
    FakeDisplayInfo display{QRect(0, 0, 1920, 1080)};

    Scene()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        db = dir.filePath(QStringLiteral("ORV.MDB"));
        store::ensureSchema(db);
        ctx.databaseName = db;
        ctx.workingPath = dir.path();
        ctx.random = &random;
        ctx.prompter = &prompter;
        ctx.display = &display;
        ctx.settings.BackSequence = 0;
        ctx.settings.BackEffect = 0;
        ctx.settings.EffectFactor = 4;
        sql("INSERT INTO Collections VALUES (1, 'Big'), (2, 'Many'), (65000, 'Private Collection')");
    }

    void sql(const QString &text, const QByteArray &blob = {})
    {
        sqlite3 *h = nullptr;
        sqlite3_open(QFile::encodeName(db).constData(), &h);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, text.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            if (!blob.isNull())
                sqlite3_bind_blob(st, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

// Measures the longest stretch in which the user-interface thread does not
// come back to its event loop, from a timer that asks to run every 1 ms.
struct BlockMeter
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    BlockMeter()
    {
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
};

// A slider step to a 24-megapixel JPEG until the picture is decoded and placed.
// Each step goes to a photo not shown before (a copy under another name), so
// the editor's cache of the last pictures decoded never answers it.
int benchPreview(int, char **)
{
    Scene s;
    constexpr int kBig = 7;
    const QString small = s.write(QStringLiteral("small.jpg"), jpeg(photo(QSize(640, 480), 1)));
    const QByteArray bigBytes = jpeg(photo(QSize(6000, 4000), 2));
    QString big;
    s.sql(QStringLiteral("INSERT INTO Backgrounds VALUES (1, ?)"), jpeg(photo(QSize(1920, 1080), 3)));
    s.sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Effect, FrameNum, Background)"
                         " VALUES (1, 1, 1, 1, '%1', 0, 5, 1)")
              .arg(small));
    for (int i = 1; i <= 2 * kBig; ++i) {
        big = s.write(QStringLiteral("big%1.jpg").arg(i), bigBytes);
        s.sql(
            QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Effect, FrameNum, Background)"
                           " VALUES (%1, 1, %1, 1, '%2', 0, 5, 1)")
                .arg(i + 1)
                .arg(big));
    }
    frmEdit edit(s.ctx, s.help);
    edit.show();
    edit.chooseCollection(QStringLiteral("1"));
    waitUntil([&] { return !edit.previewRunning(); });

    const QSize bigShown = QSize(6000, 4000).scaled(edit.previewDeviceSize(), Qt::KeepAspectRatio);
    std::vector<double> steps;
    for (int i = 1; i <= kBig; ++i) {
        edit.findChild<QScrollBar *>(QStringLiteral("vsbEditor"))->setValue(0);
        waitUntil([&] { return !edit.previewRunning(); });
        QElapsedTimer t;
        t.start();
        edit.findChild<QScrollBar *>(QStringLiteral("vsbEditor"))->setValue(i);
        const bool placed = waitUntil([&] {
            const QImage shown = edit.findChild<FxImage *>(QStringLiteral("fxPic"))->picture();
            return !shown.isNull() && std::abs(shown.width() - bigShown.width()) <= 1
                && !edit.findChild<FxImage *>(QStringLiteral("fxPic"))->geometry().isEmpty();
        });
        steps.push_back(placed ? double(t.nsecsElapsed()) / 1e6 : -1);
        waitUntil([&] { return !edit.previewRunning(); });
    }
    std::printf("edit.preview_ms.24mp: %.1f\n", median(steps));
    // The decode alone, for comparison: the helper's share of the step.
    std::vector<double> decodes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        PictureLoader::shared().loadBlocking(big, edit.previewDeviceSize());
        decodes.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("edit.decode_ms.24mp: %.1f\n", median(decodes));

    // The same steps with the transitions on, to photos not shown yet: the
    // longest time the window does not answer while previews decode, place
    // and play.
    s.ctx.settings.BackEffect = 36;
    s.sql(QStringLiteral("UPDATE Images SET Effect=12"));
    edit.dbImages.requery();
    BlockMeter meter;
    for (int i = 0; i < 6; ++i) {
        edit.findChild<QScrollBar *>(QStringLiteral("vsbEditor"))->setValue(i % 2 ? 0 : kBig + 1 + i / 2);
        QApplication::processEvents();
        waitUntil([&] { return !edit.previewRunning(); });
    }
    std::printf("edit.ui_block_ms.max: %lld\n", meter.longest);
    return 0;
}

// Sweeping the slider over 1,000 pictures, one event-loop turn per step, until
// the last position's preview starts.
int benchSweep(int, char **)
{
    Scene s;
    const QString file = s.write(QStringLiteral("p.jpg"), jpeg(photo(QSize(800, 600), 4)));
    s.sql(QStringLiteral("INSERT INTO Backgrounds VALUES (1, ?)"), jpeg(photo(QSize(1920, 1080), 5)));
    s.sql(QStringLiteral(
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
              "INSERT INTO Images (ID, Collection, [Order], Show, FileName, Effect, FrameNum, Background, Title)"
              " SELECT 1000+i, 2, i, 1, '%1', 36, 3, 1, 'Picture ' || i FROM n")
              .arg(file));
    s.ctx.settings.BackEffect = 36;
    frmEdit edit(s.ctx, s.help);
    edit.show();
    edit.chooseCollection(QStringLiteral("2"));
    waitUntil([&] { return !edit.previewRunning(); });
    int lastStarted = -1;
    QObject::connect(&edit, &frmEdit::previewStarted, [&](int position) { lastStarted = position; });
    QElapsedTimer t;
    t.start();
    for (int v = 1; v <= 999; ++v) {
        edit.findChild<QScrollBar *>(QStringLiteral("vsbEditor"))->setValue(v);
        QApplication::processEvents();
    }
    const bool reached = waitUntil([&] { return lastStarted == 999; });
    std::printf("edit.slider_sweep_ms: %.1f\n", reached ? double(t.nsecsElapsed()) / 1e6 : -1.0);
    return 0;
}

// The image chooser opening a folder of 10,000 files.
int benchFolder(int, char **)
{
    Scene s;
    const QString folder = s.dir.filePath(QStringLiteral("many"));
    QDir().mkpath(folder);
    for (int i = 0; i < 10000; ++i) {
        QFile f(QStringLiteral("%1/picture%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
    }
    frmSelect select(s.ctx, s.help);
    select.setTypeIndex(1);
    select.show();
    QApplication::processEvents();
    BlockMeter meter;
    QElapsedTimer t;
    t.start();
    select.setFolder(folder);
    const bool shown = waitUntil([&] { return select.folderLoaded() && select.fileCount() == 10000; });
    const double ms = shown ? double(t.nsecsElapsed()) / 1e6 : -1.0;
    QApplication::processEvents();
    std::printf("select.folder_10k_ms: %.1f\n", ms);
    std::printf("select.folder_10k_ui_block_ms.max: %lld\n", meter.longest);
    return 0;
}

// The Background Browser over 1,000 stored backgrounds, and a 24-megapixel
// background as the database keeps it.
int benchBack(int, char **)
{
    Scene s;
    const QByteArray stored = jpeg(photo(QSize(1920, 1080), 6));
    s.sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
                         "INSERT INTO Backgrounds SELECT i, ? FROM n"),
          stored);
    s.sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Effect, FrameNum, Background)"
                         " VALUES (1, 1, 1, 1, '', 0, 0, 0)"));
    frmEdit edit(s.ctx, s.help);
    frmBack back(s.ctx, s.help, &edit);
    std::vector<double> fills;
    for (int i = 0; i < 5; ++i) {
        back.hide();
        back.findChild<QScrollBar *>(QStringLiteral("hsbBack"))->setValue(i * 150);
        QElapsedTimer t;
        t.start();
        back.show();
        waitUntil([&] { return back.pendingThumbnails() == 0; });
        fills.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("back.fill_ms: %.1f\n", median(fills));
    std::vector<double> steps;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        back.findChild<QScrollBar *>(QStringLiteral("hsbBack"))
            ->setValue(back.findChild<QScrollBar *>(QStringLiteral("hsbBack"))->value() + (i % 4 == 3 ? -1 : 1));
        waitUntil([&] { return back.pendingThumbnails() == 0; });
        steps.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("back.step_ms: %.1f\n", median(steps));

    const QString big = s.write(QStringLiteral("big.jpg"), jpeg(photo(QSize(6000, 4000), 7)));
    bool done = false;
    QObject::connect(&back, &frmBack::fileStored, [&] { done = true; });
    back.AddBackground(big);
    waitUntil([&] { return done; });
    sqlite3 *h = nullptr;
    sqlite3_open(QFile::encodeName(s.db).constData(), &h);
    sqlite3_stmt *st = nullptr;
    qint64 bytes = -1;
    if (sqlite3_prepare_v2(h, "SELECT length(Background) FROM Backgrounds WHERE ID=1001", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        bytes = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    std::printf("back.stored_kb.24mp: %.0f\n", bytes < 0 ? -1.0 : double(bytes) / 1024.0);
    std::printf("back.24mp_file_kb: %.0f\n", double(QFileInfo(big).size()) / 1024.0);
    return 0;
}

// A change of frame style to the first frame on screen that shows the
// picture coming in with its new frame, at the preview's slower pace, for a
// 6000 × 4000 photo over a stored 1920 × 1080 background. The picture leaves
// the preview at once when the change is made; the figure is the time until
// the preview shows the change itself.
int benchPreviewStart(int, char **)
{
    Scene s;
    const QString big = s.write(QStringLiteral("big.jpg"), jpeg(photo(QSize(6000, 4000), 6)));
    s.sql(QStringLiteral("INSERT INTO Backgrounds VALUES (1, ?)"), jpeg(photo(QSize(1920, 1080), 7)));
    s.sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Effect, FrameNum, Background)"
                         " VALUES (1, 1, 1, 1, '%1', 12, 0, 1)")
              .arg(big));
    s.ctx.settings.BackEffect = 36;
    s.ctx.settings.EffectFactor = 4;
    frmEdit edit(s.ctx, s.help);
    edit.show();
    edit.chooseCollection(QStringLiteral("1"));
    waitUntil([&] { return !edit.previewRunning(); }, 60000);

    std::vector<double> starts;
    for (int i = 1; i <= 7; ++i) {
        const int style = 1 + i % 5;
        QElapsedTimer t;
        t.start();
        edit.findChild<QComboBox *>(QStringLiteral("cbFrameStyle"))->setCurrentIndex(style);
        Q_EMIT edit.findChild<QComboBox *>(QStringLiteral("cbFrameStyle"))->activated(style);
        // The picture leaves first; the preview starts when the picture
        // comes back in, framed anew.
        const bool left
            = waitUntil([&] { return !edit.findChild<FxImage *>(QStringLiteral("fxPic"))->isVisible(); }, 5000);
        const QImage without = edit.findChild<FxImage *>(QStringLiteral("fxBack"))->grab().toImage();
        const bool shown
            = left
            && waitUntil(
                  [&] {
                      return edit.findChild<FxImage *>(QStringLiteral("fxPic"))->isVisible()
                          && edit.findChild<FxImage *>(QStringLiteral("fxBack"))->grab().toImage() != without;
                  },
                  60000);
        starts.push_back(shown ? double(t.nsecsElapsed()) / 1e6 : -1);
        waitUntil([&] { return !edit.previewRunning(); }, 60000);
    }
    std::printf("edit.preview_start_ms: %.1f\n", median(starts));
    return 0;
}

const BenchSuite preview("editors", benchPreview);
const BenchSuite previewStart("editors", benchPreviewStart);
const BenchSuite sweep("editors", benchSweep);
const BenchSuite folder("editors", benchFolder);
const BenchSuite backgrounds("editors", benchBack);

} // namespace
