// SPDX-License-Identifier: GPL-3.0-or-later
// The Timeline Editor on a database of 100,000 pictures on the timeline
// (and 1,000 available), offscreen, with its real window and the decoder
// helper already running:
//   time.fill_ms.100k   showing the window until both strips show their
//                        pictures (median of 5);
//   time.step_ms.100k   a +1 or -1 slider step until the entering picture
//                        is in (median of 40);
//   time.drop_ms.100k   an available picture dropped at the front of the
//                        timeline, every order shifted, until both strips
//                        show their pictures again (median of 9);
//   time.query_ms.100k  baseline: one run of the timeline's query;
//   time.shift_sql_ms.100k  baseline: the bare statement that moves every
//                        order up by one, on its own (median of 5), and
//   time.drop_vs_shift   the drop against it.
#include "BenchRegistry.h"

#include "app/AppContext.h"
#include "kit/FxImage.h"
#include "kit/PictureLoader.h"
#include "platform/Prompter.h"
#include "sequence/frmTime.h"
#include "store/DataSource.h"
#include "store/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kShown = 100000;
constexpr int kAvailable = 1000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool waitFor(const std::function<bool()> &cond, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!cond())
            QThread::usleep(200);
    }
    return true;
}

// Twelve 1600 × 1200 photos, used in turn by the 101,000 pictures.
QStringList makePictures(const QString &folder)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        QImage img(1600, 1200, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 1600, 1200);
        g.setColorAt(0, QColor::fromHsv(i * 30, 200, 230));
        g.setColorAt(1, QColor::fromHsv((i * 30 + 120) % 360, 180, 90));
        p.fillRect(img.rect(), g);
        p.end();
        const QString path = folder + QStringLiteral("/photo%1.jpg").arg(i);
        img.save(path, "JPEG", 85);
        paths << path;
    }
    return paths;
}

bool makeDatabase(const QString &db, const QStringList &pictures)
{
    if (!store::ok(store::ensureSchema(db)))
        return false;
    sqlite3 *h = nullptr;
    if (sqlite3_open(QFile::encodeName(db).constData(), &h) != SQLITE_OK)
        return false;
    sqlite3_exec(h, "BEGIN; INSERT INTO Collections VALUES (1, 'Big'), (2, 'Spare')", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO Images (ID, Collection, [Order], Show, FileName) VALUES (?1, ?2, ?3, ?4, ?5)",
                       -1, &st, nullptr);
    for (int i = 1; i <= kShown + kAvailable; ++i) {
        const bool shown = i <= kShown;
        const QByteArray path = pictures[i % pictures.size()].toUtf8();
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, shown ? 1 : 2);
        sqlite3_bind_int(st, 3, shown ? i : 0);
        sqlite3_bind_int(st, 4, shown ? 1 : 0);
        sqlite3_bind_text(st, 5, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const bool ok = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

bool strips(frmTime &w)
{
    // Timeline slot 0 and available slot 0 hold pictures, and every picture is in.
    return w.pendingPictures() == 0 && w.timeline().slotImageID(0, 0) != 0 && w.timeline().slotImageID(0, 1) != 0;
}

int run(int, char **)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QDir::setCurrent(dir.path());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    const QString db = dir.filePath(QStringLiteral("ORV.MDB"));
    if (!makeDatabase(db, makePictures(dir.path()))) {
        std::fprintf(stderr, "could not make the database\n");
        return 1;
    }
    // The helper process starts once per program; the editor finds it running.
    PictureLoader::shared().loadBlocking(dir.filePath(QStringLiteral("photo0.jpg")), QSize(96, 72));

    ScriptedPrompter prompter;
    AppContext context;
    context.databaseName = db;
    context.workingPath = dir.path();
    context.prompter = &prompter;

    frmTime w(context);
    w.load(); // also adds the show-order index, once

    {
        store::DataSource ds(db, QStringLiteral("SELECT * From Images WHERE [Order]>0  ORDER BY [Order]"));
        ds.refresh();
        std::vector<double> q;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            ds.requery();
            q.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("time.query_ms.100k: %.1f\n", median(q));
    }

    std::vector<double> fill;
    for (int i = 0; i < 5; ++i) {
        w.hide();
        QCoreApplication::processEvents();
        bool activated = false;
        const auto c = QObject::connect(&w, &frmTime::activated, [&] { activated = true; });
        QElapsedTimer t;
        t.start();
        w.show();
        if (!waitFor([&] { return activated && strips(w); })) {
            std::fprintf(stderr, "the strips did not fill\n");
            return 1;
        }
        fill.push_back(t.nsecsElapsed() / 1e6);
        QObject::disconnect(c);
    }
    std::printf("time.fill_ms.100k: %.1f\n", median(fill));

    std::vector<double> step;
    QScrollBar *slider = w.hsbTimeline(0);
    slider->setValue(50000);
    waitFor([&] { return w.pendingPictures() == 0; });
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        slider->setValue(slider->value() + (i % 2 ? -1 : 1));
        waitFor([&] { return w.pendingPictures() == 0; });
        step.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("time.step_ms.100k: %.1f\n", median(step));

    std::vector<double> shift;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        store::executeDirect(db, QStringLiteral("UPDATE Images SET [Order]=[Order]+1, [Show]=TRUE WHERE [Order]>=1"));
        shift.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("time.shift_sql_ms.100k: %.1f\n", median(shift));

    std::vector<double> drop;
    slider->setValue(0);
    waitFor([&] { return w.pendingPictures() == 0; });
    for (int i = 0; i < 9; ++i) {
        const qint32 first = w.timeline().slotImageID(0, 0);
        QElapsedTimer t;
        t.start();
        Q_EMIT w.fxPic(0)->dropped(QStringLiteral("fxAvail"), 0, QPoint(4, 30));
        waitFor([&] { return strips(w); });
        drop.push_back(t.nsecsElapsed() / 1e6);
        if (w.timeline().slotImageID(1, 0) != first) {
            std::fprintf(stderr, "the drop did not land at the front\n");
            return 1;
        }
    }
    std::printf("time.drop_ms.100k: %.1f\n", median(drop));
    std::printf("time.drop_vs_shift: %.2f\n", median(drop) / median(shift));
    w.close();
    return 0;
}

const BenchSuite editors("editors", run);

} // namespace
