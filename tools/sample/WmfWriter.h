// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <vector>

// A Windows metafile with the placeable ("Aldus") header: pens, solid
// brushes, fonts, polygons, ellipses, rectangles and text — enough for the
// vector pictures of the sample content. Qt cannot write this format.
class WmfWriter
{
public:
    // Logical units run from (0, 0) to (width, height); unitsPerInch sets
    // the picture's physical size for readers that honour it.
    explicit WmfWriter(int width, int height, int unitsPerInch = 96);

    void setPen(const QColor &colour, int width = 1);
    void setNoPen();
    void setBrush(const QColor &colour);
    void setNoBrush();
    void rectangle(const QRect &r);
    void ellipse(const QRect &r);
    void polygon(const QPolygon &points);
    // Text with its top-left corner at `at`; `height` in logical units.
    void text(const QPoint &at, const QString &text, const QString &face, int height, const QColor &colour,
              int weight = 400, bool italic = false);

    // The complete file. The writer is spent afterwards.
    QByteArray finish();

private:
    void record(quint16 function, const std::vector<qint16> &params);
    void recordBytes(quint16 function, const QByteArray &params);
    int createObject(quint16 function, const QByteArray &params);
    void replaceSelected(int &slot, int created);

    int m_width, m_height, m_inch;
    QByteArray m_body;
    std::vector<bool> m_slots;
    int m_pen = -1, m_brush = -1, m_font = -1;
    quint32 m_maxRecordWords = 0;
};
