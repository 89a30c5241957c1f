// SPDX-License-Identifier: GPL-3.0-or-later
// Frame costs of every transition at 1920x1080 and 3840x2160, against a plain
// full-frame copy measured in the same run: processor time of all threads per
// frame, in milliseconds of one core. Each frame of each course is drawn in
// three passes over all the effects, and counts with the median of its three
// costs: a burst of work elsewhere on the machine (which slows memory for
// everyone) then spoils one pass, not the figure. The first frame of a
// transition is measured apart, on fresh copies of the pictures, since
// whatever a transition prepares for its frames is paid there.
#include "BenchRegistry.h"

#include "kit/EffectTable.h"
#include "kit/Transition.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

QImage benchPicture(QSize size, bool second)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, second ? QColor(250, 160, 60) : QColor(30, 80, 200));
    g.setColorAt(1, second ? QColor(120, 30, 20) : QColor(10, 20, 60));
    p.fillRect(img.rect(), g);
    return img;
}

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(q * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// Processor time of the whole process: the machines these run on are shared,
// so wall time would count other programs' turns on the processor, and Qt
// spreads large smooth-scaled or transformed drawing over its own worker
// threads, so this thread's time alone would miss that work. Nothing else runs
// in this process while a frame is drawn, so all of it is the frame's cost,
// summed as the work of one core.
double processMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

template<typename Draw>
double timeFrame(QImage &target, double t, Draw draw)
{
    const double start = processMs();
    QPainter p(&target);
    draw(p, t);
    p.end();
    return processMs() - start;
}

// Passes over all the effects measured; each frame counts with the median of
// its costs in the passes. A pass takes tens of seconds, so a burst of work
// elsewhere on the machine spoils one of a frame's costs, not two.
constexpr int kPasses = 3;

std::vector<double> medians(const std::vector<std::vector<double>> &costs)
{
    std::vector<double> ms;
    for (const auto &c : costs)
        ms.push_back(percentile(c, 0.5));
    return ms;
}

struct Size
{
    QSize size;
    const char *tag;
    int frames;
};

// The costs of one effect: per frame of the course, and of the first frame,
// one of each per pass.
struct Costs
{
    std::vector<std::vector<double>> frames;
    std::vector<double> first;
};

// `orvane-bench kit [N ...]` measures only the effects named.
int benchEffects(int argc, char **argv)
{
    std::vector<int> effects;
    for (int n = 1; n < kEffectCount; ++n) {
        bool named = argc < 2;
        for (int i = 1; i < argc; ++i)
            named = named || std::atoi(argv[i]) == n;
        if (named)
            effects.push_back(n);
    }
    const Size sizes[] = {{QSize(1920, 1080), "1080", 20}, {QSize(3840, 2160), "2160", 20}};
    double copy1080 = 0;
    std::vector<double> ratios;
    for (const Size &s : sizes) {
        const QImage from = benchPicture(s.size, false), to = benchPicture(s.size, true);
        // An opaque window's backing store on X11 is RGB32, as are photos.
        QImage target(s.size, QImage::Format_RGB32);
        std::vector<std::vector<double>> copy(s.frames * 2);
        std::vector<Costs> costs(effects.size());
        for (int pass = 0; pass < kPasses; ++pass) {
            for (auto &c : copy)
                c.push_back(timeFrame(target, 0, [&](QPainter &p, double) { p.drawImage(0, 0, to); }));
            for (size_t e = 0; e < effects.size(); ++e) {
                const int n = effects[e];
                auto draw = [&](QPainter &p, double t) { drawTransition(p, target.rect(), n, t, from, to, 12345); };
                Costs &c = costs[e];
                c.frames.resize(s.frames);
                timeFrame(target, 0.5, draw); // warm
                for (int i = 0; i < s.frames; ++i)
                    c.frames[i].push_back(timeFrame(target, (i + 0.5) / s.frames, draw));
                // The first frame of the default pace (16 ms into 1.2 s), on
                // pictures that are new to the transition, as in a show.
                const QImage freshFrom = from.copy(), freshTo = to.copy();
                c.first.push_back(timeFrame(target, 16.0 / 1200.0, [&](QPainter &p, double t) {
                    drawTransition(p, target.rect(), n, t, freshFrom, freshTo, 12345);
                }));
            }
        }
        const double copyP50 = percentile(medians(copy), 0.5);
        std::printf("copy.p50_ms.%s: %.3f\n", s.tag, copyP50);
        if (s.size.height() == 1080)
            copy1080 = copyP50;
        double worst = 0, worstFirst = 0;
        int worstFirstEffect = 0;
        for (size_t e = 0; e < effects.size(); ++e) {
            const int n = effects[e];
            const auto ms = medians(costs[e].frames);
            const double p95 = percentile(ms, 0.95), first = percentile(costs[e].first, 0.5);
            worst = std::max(worst, p95);
            if (first > worstFirst) {
                worstFirst = first;
                worstFirstEffect = n;
            }
            if (s.size.height() == 1080) {
                const double p50 = percentile(ms, 0.5);
                std::printf("effect.%d.p50_ms.1080: %.3f\n", n, p50);
                std::printf("effect.%d.p95_ms.1080: %.3f\n", n, p95);
                ratios.push_back(p50 / copy1080);
            } else {
                std::printf("effect.%d.p95_ms.2160: %.3f\n", n, p95);
            }
            std::printf("effect.%d.first_ms.%s: %.3f\n", n, s.tag, first);
        }
        std::printf("effects.worst_p95_ms.%s: %.3f\n", s.tag, worst);
        std::printf("effects.worst_first_ms.%s: %.3f\n", s.tag, worstFirst);
        std::printf("effects.worst_first_effect.%s: %d\n", s.tag, worstFirstEffect);
        std::fflush(stdout);
    }
    if (!ratios.empty())
        std::printf("effects.median_ratio_vs_copy.1080: %.3f\n", percentile(ratios, 0.5));
    return 0;
}

BenchSuite s("kit", benchEffects);

} // namespace
