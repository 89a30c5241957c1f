// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleVectors.h"

#include "WmfWriter.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

QColor blend(const QColor &a, const QColor &b, double t)
{
    // Each channel moves linearly from `a` (t = 0) to `b` (t = 1) and is truncated to an int.
    // Alpha is not carried over.
    return QColor(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
                  int(a.blue() + (b.blue() - a.blue()) * t));
}

// Metafiles have no gradients: bands of stepped colour stand in for one.
void bands(WmfWriter &w, const QRect &r, const QColor &from, const QColor &to, int steps)
{
    w.setNoPen();
    for (int i = 0; i < steps; ++i) {
        // Integer division makes the bands cover the whole rectangle with no gap. For 640 rows in
        // 48 steps, each band is 13 or 14 rows.
        const int y0 = r.top() + r.height() * i / steps, y1 = r.top() + r.height() * (i + 1) / steps;
        // Dividing by `steps - 1` makes the first band exactly `from` and the last exactly `to`,
        // so `steps` must be at least 2.
        w.setBrush(blend(from, to, double(i) / (steps - 1)));
        w.rectangle(QRect(r.left(), y0, r.width(), y1 - y0));
    }
}

QPolygon ridge(int width, int base, int height, double f1, double f2, double phase)
{
    QPolygon p;
    p << QPoint(0, base + 400);
    for (int x = 0; x <= width; x += 20) {
        // The three weights add up to 1, so `v` stays within -1..1 and every crest lies between
        // `base - height` and `base`.
        const double v = 0.55 * std::sin(x * f1 + phase) + 0.3 * std::sin(x * f2 + phase * 2.3)
            + 0.15 * std::sin(x * f2 * 2.7 + phase * 0.7);
        p << QPoint(x, base - int(height * (0.5 + 0.5 * v)));
    }
    // The outline closes 400 units below `base`, so the filled hill reaches past the bottom of the
    // picture. The later sea bands paint over that part.
    p << QPoint(width, base + 400);
    return p;
}

} // namespace

QByteArray harbourAtDuskWmf()
{
    const int W = 1600, H = 1000, sea = 640;
    WmfWriter w(W, H);
    // Shapes are drawn in painter's order, with each later one covering earlier ones, so the steps
    // below must keep this sequence.
    bands(w, QRect(0, 0, W, sea), QColor(38, 42, 96), QColor(250, 160, 90), 48);
    bands(w, QRect(0, sea, W, H - sea), QColor(200, 110, 80), QColor(25, 30, 70), 30);

    w.setBrush(QColor(255, 215, 120));
    w.ellipse(QRect(1040, 470, 190, 190));
    w.setBrush(QColor(255, 236, 170));
    w.ellipse(QRect(1075, 505, 120, 120));

    w.setBrush(QColor(120, 70, 110));
    w.polygon(ridge(W, sea, 170, 0.004, 0.011, 1.0));
    w.setBrush(QColor(70, 40, 80));
    w.polygon(ridge(W, sea + 5, 110, 0.006, 0.017, 2.5));
    // The sea covers the feet of the hills again.
    bands(w, QRect(0, sea, W, H - sea), QColor(200, 110, 80), QColor(25, 30, 70), 30);

    // Glitter under the sun.
    w.setBrush(QColor(255, 220, 150));
    for (int i = 0; i < 14; ++i) {
        const int y = sea + 12 + i * 22, half = 90 - i * 5;
        // The strips narrow by 10 units per row and are centred on x = 1135, the sun's centre. Row
        // 0 spans 1045 to 1225. Odd rows are 40 units shorter, and every third row is shifted
        // right by up to 30.
        w.rectangle(QRect(1135 - half + (i % 3) * 15, y, 2 * half - (i % 2) * 40, 5));
    }

    // Lighthouse on its rock.
    w.setBrush(QColor(35, 25, 45));
    w.polygon(QPolygon({QPoint(120, sea + 30), QPoint(180, sea - 30), QPoint(330, sea - 40), QPoint(420, sea + 30)}));
    w.setBrush(QColor(235, 230, 220));
    w.polygon(QPolygon({QPoint(240, sea - 40), QPoint(255, sea - 300), QPoint(295, sea - 300), QPoint(310, sea - 40)}));
    w.setBrush(QColor(190, 40, 40));
    for (int k = 0; k < 3; ++k)
        w.polygon(QPolygon({QPoint(243, sea - 80 - k * 80), QPoint(246, sea - 120 - k * 80),
                            QPoint(304, sea - 120 - k * 80), QPoint(307, sea - 80 - k * 80)}));
    w.setBrush(QColor(255, 240, 160));
    w.rectangle(QRect(255, sea - 335, 40, 35));
    w.setBrush(QColor(60, 40, 50));
    w.polygon(QPolygon({QPoint(248, sea - 335), QPoint(275, sea - 370), QPoint(302, sea - 335)}));

    // Sailing boat.
    w.setBrush(QColor(40, 28, 40));
    w.polygon(
        QPolygon({QPoint(600, sea + 120), QPoint(840, sea + 120), QPoint(800, sea + 160), QPoint(630, sea + 160)}));
    w.setBrush(QColor(245, 235, 215));
    w.polygon(QPolygon({QPoint(715, sea - 150), QPoint(715, sea + 110), QPoint(610, sea + 110)}));
    w.setBrush(QColor(225, 200, 180));
    w.polygon(QPolygon({QPoint(725, sea - 120), QPoint(725, sea + 110), QPoint(820, sea + 110)}));
    // The mast is only an outline with a 4-unit pen. The pen is dropped right after, so the gulls
    // and text that follow have no outline.
    w.setPen(QColor(40, 28, 40), 4);
    w.setNoBrush();
    w.rectangle(QRect(716, sea - 160, 8, 280));
    w.setNoPen();

    // Gulls.
    w.setBrush(QColor(30, 30, 50));
    for (int g = 0; g < 4; ++g) {
        const int x = 520 + g * 130, y = 200 + (g % 2) * 60;
        w.polygon(QPolygon({QPoint(x - 30, y), QPoint(x, y + 14), QPoint(x + 30, y), QPoint(x, y + 6)}));
    }

    w.text(QPoint(1320, 945), QStringLiteral("Orvane"), QStringLiteral("Times New Roman"), 36, QColor(250, 230, 200),
           700, true);
    return w.finish();
}

QByteArray geometryPosterWmf()
{
    const int W = 1400, H = 1050;
    WmfWriter w(W, H);
    bands(w, QRect(0, 0, W, H), QColor(20, 24, 48), QColor(60, 20, 70), 40);

    const QColor palette[] = {QColor(240, 90, 70), QColor(250, 190, 60), QColor(70, 180, 170), QColor(90, 120, 230),
                              QColor(230, 230, 220)};
    // Concentric rings of triangles around the centre.
    const QPoint c(W / 2, H / 2 - 30);
    w.setPen(QColor(20, 24, 48), 2);
    // Rings are drawn from the outside in, so each inner ring covers the inner edge of the one
    // around it. Ring 5 has 30 triangles with their bases on radius 390 and their points at 460.
    for (int ring = 5; ring >= 1; --ring) {
        const int n = 6 * ring;
        const double r0 = ring * 78, r1 = r0 + 70;
        w.setBrush(palette[ring % 5]);
        for (int i = 0; i < n; ++i) {
            // Each triangle's point sits half a step round from its base corners. Every ring is
            // turned by a further 0.2 rad, so the points do not line up from ring to ring.
            const double a0 = 2 * Pi * i / n + ring * 0.2, a1 = 2 * Pi * (i + 0.5) / n + ring * 0.2,
                         a2 = 2 * Pi * (i + 1) / n + ring * 0.2;
            w.polygon(QPolygon({QPoint(c.x() + int(r0 * std::cos(a0)), c.y() + int(r0 * std::sin(a0))),
                                QPoint(c.x() + int(r1 * std::cos(a1)), c.y() + int(r1 * std::sin(a1))),
                                QPoint(c.x() + int(r0 * std::cos(a2)), c.y() + int(r0 * std::sin(a2)))}));
        }
    }
    for (int k = 0; k < 4; ++k) {
        // Four discs of radius 70, 54, 38 and 22 are drawn largest first, so all four stay visible
        // as bands.
        const int r = 70 - k * 16;
        w.setBrush(palette[(k + 2) % 5]);
        w.ellipse(QRect(c.x() - r, c.y() - r, 2 * r, 2 * r));
    }
    // Corner rosettes.
    const QPoint corners[] = {{120, 120}, {W - 120, 120}, {120, H - 160}, {W - 120, H - 160}};
    for (int i = 0; i < 4; ++i) {
        w.setBrush(palette[i]);
        // Eight discs of radius 28 sit 45 units from each corner point at 45° steps. A square in
        // the last palette colour is then drawn over their middle.
        for (int k = 0; k < 8; ++k) {
            const double a = Pi * k / 4;
            const int x = corners[i].x() + int(45 * std::cos(a)), y = corners[i].y() + int(45 * std::sin(a));
            w.ellipse(QRect(x - 28, y - 28, 56, 56));
        }
        w.setBrush(palette[4]);
        w.rectangle(QRect(corners[i].x() - 22, corners[i].y() - 22, 44, 44));
    }
    // The outline pen set before the rings is dropped here, so the rule and the title are drawn
    // without an outline.
    w.setNoPen();
    w.setBrush(QColor(240, 240, 230));
    w.rectangle(QRect(300, H - 96, W - 600, 4));
    w.text(QPoint(470, H - 80), QStringLiteral("Geometry in Colour"), QStringLiteral("Arial"), 52,
           QColor(240, 240, 230), 700);
    return w.finish();
}
