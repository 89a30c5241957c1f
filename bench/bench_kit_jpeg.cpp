// SPDX-License-Identifier: GPL-3.0-or-later
// jpeg.load_ms: a 6000 × 4000 photo loaded for a 1920 × 1080 screen through
// PictureLoader (helper process, shared memory, scaled decode), median of
// several; jpeg.ratio_vs_djpeg: against libjpeg-turbo's own djpeg at scale
// 1/2 on the same file in the same run.
#include "BenchRegistry.h"

#include "kit/PictureLoader.h"

#include <QElapsedTimer>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts a copy and returns the element at index size/2, the middle one for the nine runs used
// here; with an even count it would be the upper of the two middle values, and the vector must not
// be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Smooth shading with fine noise, so the file compresses like a photo.
QImage photoLike(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same file size and decode cost, on every run.
    QRandomGenerator rng(42);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Noise from 0 to 23 is added to each channel of the gradient; the & 0xff keeps each
            // sum within a byte.
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 200 / size.width() + n) & 0xff, (y * 200 / size.height() + n) & 0xff,
                           ((x + y) * 100 / size.width() + n) & 0xff);
        }
    }
    return img;
}

int benchJpeg(int, char **)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    if (!writer.write(photoLike(QSize(6000, 4000)))) {
        std::fprintf(stderr, "jpeg: cannot write the test photo\n");
        return 1;
    }
    const int runs = 9;
    PictureLoader &loader = PictureLoader::shared();
    // This first load is untimed, so the helper's start-up is not counted in the timed runs below.
    if (loader.loadBlocking(path, QSize(1920, 1080)).isNull()) { // starts the helper
        std::fprintf(stderr, "jpeg: the picture decoder failed\n");
        return 1;
    }
    std::vector<double> ours, djpeg;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage img = loader.loadBlocking(path, QSize(1920, 1080));
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        // A 6000 × 4000 photo fitted to 1920 × 1080 keeps its 3:2 shape: the height limits it,
        // 1080 × 6000 / 4000 = 1620 wide. Any other size means the scaled decode did not fit as
        // expected, and the run stops.
        if (img.size() != QSize(1620, 1080)) {
            std::fprintf(stderr, "jpeg: decoded to %dx%d\n", img.width(), img.height());
            return 1;
        }
        t.restart();
        // djpeg at scale 1/2 decodes to 3000 × 2000 and discards the output; the timing includes
        // starting its process.
        const int rc = QProcess::execute(QStringLiteral("djpeg"),
                                         {QStringLiteral("-scale"), QStringLiteral("1/2"), QStringLiteral("-outfile"),
                                          QStringLiteral("/dev/null"), path});
        djpeg.push_back(double(t.nsecsElapsed()) / 1e6);
        if (rc != 0) {
            std::fprintf(stderr, "jpeg: djpeg failed (is libjpeg-turbo-progs installed?)\n");
            return 1;
        }
    }
    const double load = median(ours), base = median(djpeg);
    std::printf("jpeg.load_ms: %.1f\n", load);
    std::printf("jpeg.djpeg_half_ms: %.1f\n", base);
    // Above 1 means the loader took longer than djpeg on the same file.
    std::printf("jpeg.ratio_vs_djpeg: %.2f\n", load / base);
    return 0;
}

const BenchSuite registered("kit", benchJpeg);

} // namespace
