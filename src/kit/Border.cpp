// SPDX-License-Identifier: GPL-3.0-or-later
#include "Border.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

// The low byte is red, the next green, the third blue, and the top byte is ignored: 0x00FF8000
// gives red 0, green 0x80, blue 0xFF.
QColor colorFromWord(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Alpha is dropped and the top byte is always zero.
quint32 wordFromColor(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

namespace {

// Only styles 1 and 2 take room, and a negative width counts as none.
int bevelWidth(int style, int width)
{
    return (style == 1 || style == 2) ? std::max(0, width) : 0;
}

// One bevel band of width w just inside `r`: style 1 lights the top and left
// edges with the first colour and shades the bottom and right ones with the
// second; style 2 swaps them, so the band looks pressed in.
void drawBevel(QPainter &painter, const QRect &r, int style, int w, quint32 c1, quint32 c2)
{
    if (w <= 0 || r.isEmpty())
        return;
    // Keeps the two halves from crossing the middle: a 10×6 rect with w 5 gets a band of min(5, 6,
    // 4) = 4.
    w = std::min({w, r.width() / 2 + 1, r.height() / 2 + 1});
    const QColor light = colorFromWord(style == 1 ? c1 : c2);
    const QColor dark = colorFromWord(style == 1 ? c2 : c1);
    // x1 and y1 lie one past the last column and row, so the filled polygons reach the rect's
    // outer edges.
    const int x0 = r.left(), y0 = r.top(), x1 = r.left() + r.width(), y1 = r.top() + r.height();
    const QPolygon topLeft({{x0, y0}, {x1, y0}, {x1 - w, y0 + w}, {x0 + w, y0 + w}, {x0 + w, y1 - w}, {x0, y1}});
    const QPolygon bottomRight({{x1, y1}, {x0, y1}, {x0 + w, y1 - w}, {x1 - w, y1 - w}, {x1 - w, y0 + w}, {x1, y0}});
    // The dark half is painted second, so it covers any pixel that both halves touch along the
    // shared mitres.
    painter.setBrush(light);
    painter.drawPolygon(topLeft);
    painter.setBrush(dark);
    painter.drawPolygon(bottomRight);
}

} // namespace

int borderThickness(const BorderStyle &s)
{
    return bevelWidth(s.outerStyle, s.outerWidth) + std::max(0, s.borderWidth) + bevelWidth(s.innerStyle, s.innerWidth);
}

void drawBorder(QPainter &painter, const QRect &rect, const BorderStyle &s)
{
    if (borderThickness(s) == 0)
        return;
    // save() and restore() keep the pen, brush and antialiasing changes out of the caller's
    // painter.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QRect r = rect;
    const int ow = bevelWidth(s.outerStyle, s.outerWidth);
    drawBevel(painter, r, s.outerStyle, ow, s.outerColor1, s.outerColor2);
    r.adjust(ow, ow, -ow, -ow);
    const int bw = std::max(0, s.borderWidth);
    if (bw > 0 && !r.isEmpty()) {
        const QColor band = colorFromWord(s.borderColor);
        const QRect inner = r.adjusted(bw, bw, -bw, -bw);
        // A band wider than half of what is left fills it whole.
        if (inner.isEmpty()) {
            painter.fillRect(r, band);
        } else {
            // Top and bottom strips span the full width, and the side strips only inner's height,
            // so each corner is painted once. With r at (0,0) 20×20 and bw 3, inner ends at row
            // 16, so the bottom strip covers rows 17 to 19.
            painter.fillRect(QRect(r.left(), r.top(), r.width(), bw), band);
            painter.fillRect(QRect(r.left(), inner.bottom() + 1, r.width(), r.bottom() - inner.bottom()), band);
            painter.fillRect(QRect(r.left(), inner.top(), bw, inner.height()), band);
            painter.fillRect(QRect(inner.right() + 1, inner.top(), r.right() - inner.right(), inner.height()), band);
        }
    }
    r.adjust(bw, bw, -bw, -bw);
    drawBevel(painter, r, s.innerStyle, bevelWidth(s.innerStyle, s.innerWidth), s.innerColor1, s.innerColor2);
    painter.restore();
}
