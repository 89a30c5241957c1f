// SPDX-License-Identifier: GPL-3.0-or-later
// Films the whole X screen as fast as it can grab it, for end-to-end checks
// that must see a transition move (a screenshot tool is too slow to catch a
// still stretch of 0.3 s).
//
//   orvane-screenwatch OUTDIR SECONDS X,Y [X,Y ...]
//
// Writes OUTDIR/frames.txt, one line per grab: the milliseconds since the
// start, a hash of the whole frame, and the colour at each point as
// R,G,B. With SCREENWATCH_KEEP=N it also keeps one frame in N as
// OUTDIR/<ms>.png.
// It stops after SECONDS, or earlier once OUTDIR/stop exists.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: orvane-screenwatch OUTDIR SECONDS X,Y [X,Y ...]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const int limitMs = int(QString::fromLocal8Bit(argv[2]).toDouble() * 1000);
    std::vector<QPoint> points;
    for (int i = 3; i < argc; ++i) {
        const QStringList xy = QString::fromLocal8Bit(argv[i]).split(',');
        points.emplace_back(xy.value(0).toInt(), xy.value(1).toInt());
    }
    const int keepEvery = qEnvironmentVariableIntValue("SCREENWATCH_KEEP");
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;

    struct Frame
    {
        qint64 ms;
        size_t hash;
        QString colours;
        QImage kept;
    };
    std::vector<Frame> frames;
    QElapsedTimer clock;
    clock.start();
    const QString stopFile = out + QStringLiteral("/stop");
    while (clock.elapsed() < limitMs && !QFile::exists(stopFile)) {
        const qint64 ms = clock.elapsed();
        const QImage img = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        Frame f{ms, qHashBits(img.constBits(), size_t(img.sizeInBytes())), {}, {}};
        for (const QPoint &p : points) {
            const QRgb c = img.valid(p) ? img.pixel(p) : 0;
            f.colours += QStringLiteral(" %1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
        }
        if (keepEvery > 0 && frames.size() % keepEvery == 0)
            f.kept = img;
        frames.push_back(std::move(f));
    }
    QFile list(out + QStringLiteral("/frames.txt"));
    if (!list.open(QIODevice::WriteOnly))
        return 1;
    for (const Frame &f : frames) {
        list.write(QStringLiteral("%1 %2%3\n").arg(f.ms).arg(f.hash, 16, 16, QLatin1Char('0')).arg(f.colours).toUtf8());
        if (!f.kept.isNull())
            f.kept.save(out + QStringLiteral("/%1.png").arg(f.ms, 6, 10, QLatin1Char('0')));
    }
    return 0;
}
