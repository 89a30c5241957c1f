// SPDX-License-Identifier: GPL-3.0-or-later
// Writes one contact sheet per transition (old picture, new picture, frames at
// 10, 30, 50, 70 and 90 % of the course) and one sheet of all frame styles,
// so every effect can be looked at without running a show.
#include "kit/Border.h"
#include "kit/Transition.h"
#include "kit/EffectTable.h"
#include "slide/FrameStyles.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Size of every sample picture and of every cell in the effect sheets.
constexpr QSize kThumb(320, 200);

// Two pictures that are easy to tell apart in every part of the frame.
QImage samplePicture(bool second)
{
    QImage img(kThumb, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Vertical gradient from top to bottom; the two pictures use different colours.
    QLinearGradient sky(0, 0, 0, kThumb.height());
    sky.setColorAt(0, second ? QColor(250, 170, 60) : QColor(40, 90, 200));
    sky.setColorAt(1, second ? QColor(200, 60, 40) : QColor(20, 30, 80));
    p.fillRect(img.rect(), sky);
    if (second) {
        QRadialGradient sun(QPointF(220, 70), 50);
        sun.setColorAt(0, QColor(255, 250, 200));
        sun.setColorAt(1, QColor(255, 200, 80, 0));
        p.setBrush(sun);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(220, 70), 50, 50);
        p.setBrush(QColor(90, 40, 30));
        // Hill outline whose first and last points lie on the bottom edge of the 320 by 200
        // picture.
        p.drawPolygon(
            QPolygonF({QPointF(0, 200), QPointF(90, 110), QPointF(170, 170), QPointF(250, 120), QPointF(320, 200)}));
    } else {
        p.setPen(QPen(QColor(220, 230, 255), 3));
        for (int i = 0; i < 6; ++i)
            p.drawLine(20 + i * 50, 30, 50 + i * 50, 170);
        p.setBrush(QColor(240, 240, 250));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(80, 60), 30, 30);
    }
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    // The word goes in the bottom-right corner, kept 10 px from the right edge and 6 px from the
    // bottom.
    p.drawText(img.rect().adjusted(0, 0, -10, -6), Qt::AlignRight | Qt::AlignBottom,
               second ? QStringLiteral("NEW") : QStringLiteral("OLD"));
    return img;
}

void label(QPainter &p, const QRect &r, const QString &text, int px = 14)
{
    QFont f = p.font();
    f.setPixelSize(px);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
}

bool effectSheets(const QString &dir)
{
    const QImage from = samplePicture(false), to = samplePicture(true);
    const double stops[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    const int gap = 8, head = 30, caption = 20;
    // Effects run from 1 to kEffectCount - 1; instant effects are skipped because they have no
    // course to show.
    for (int n = 1; n < kEffectCount; ++n) {
        if (isInstantEffect(n))
            continue;
        // Seven columns: old, new and the five stops; for example, (320 + 8) * 7 + 8 = 2304 px
        // wide and 30 + 20 + 200 + 8 = 258 px high.
        QImage sheet((kThumb.width() + gap) * 7 + gap, head + caption + kThumb.height() + gap, QImage::Format_RGB32);
        sheet.fill(QColor(30, 30, 34));
        QPainter p(&sheet);
        label(p, QRect(gap, 0, sheet.width(), head), QStringLiteral("%1  %2").arg(n).arg(effectName(n)), 18);
        auto put = [&](int col, const QImage &img, const QString &text) {
            const int x = gap + col * (kThumb.width() + gap);
            label(p, QRect(x, head, kThumb.width(), caption), text);
            // Magenta fills the cell first, so any pixel a frame leaves transparent shows up
            // plainly.
            p.fillRect(QRect(QPoint(x, head + caption), kThumb), QColor(255, 0, 255));
            p.drawImage(QPoint(x, head + caption), img);
        };
        put(0, from, QStringLiteral("old"));
        put(1, to, QStringLiteral("new"));
        for (int i = 0; i < 5; ++i)
            put(2 + i, renderTransitionFrame(n, stops[i], from, to, 7),
                QStringLiteral("%1 %").arg(int(stops[i] * 100)));
        p.end();
        // Zero-padded to three digits, so effect 7 is written as effect-007.png and the files sort
        // by number.
        const QString file = QDir(dir).filePath(QStringLiteral("effect-%1.png").arg(n, 3, 10, QLatin1Char('0')));
        // Stops at the first sheet that fails to save; the sheets after it are not written.
        if (!sheet.save(file))
            return false;
    }
    return true;
}

bool frameSheet(const QString &dir)
{
    const QImage pic = samplePicture(true);
    const QSize cell(200, 150);
    const int cols = 8, gap = 10, caption = 20;
    // Rounds up, so a part-filled last row still gets room: 17 styles in 8 columns give (17 + 7) /
    // 8 = 3 rows.
    const int rows = (kFrameStyleCount + cols - 1) / cols;
    QImage sheet(cols * (cell.width() + gap) + gap, rows * (cell.height() + caption + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 205));
    QPainter p(&sheet);
    for (int n = 0; n < kFrameStyleCount; ++n) {
        // The caption band sits above each cell, which is why the cell's top is moved down by
        // caption.
        const QRect r(gap + (n % cols) * (cell.width() + gap),
                      gap + (n / cols) * (cell.height() + caption + gap) + caption, cell.width(), cell.height());
        const BorderStyle style = frameStyle(n);
        const int b = borderThickness(style);
        // The picture is inset by the border's thickness, and the border is then drawn over the
        // full cell around it.
        p.drawImage(r.adjusted(b, b, -b, -b), pic);
        drawBorder(p, r, style);
        QFont f = p.font();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(r.left(), r.top() - caption, r.width(), caption), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 %2").arg(n).arg(frameStyleName(n)));
    }
    p.end();
    return sheet.save(QDir(dir).filePath(QStringLiteral("frames.png")));
}

} // namespace

int main(int argc, char **argv)
{
    // Renders without a display unless the caller chose a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-gallery OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // If the effect sheets fail, the frame sheet is not tried.
    if (!effectSheets(dir) || !frameSheet(dir)) {
        std::fprintf(stderr, "cannot write the sheets to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
