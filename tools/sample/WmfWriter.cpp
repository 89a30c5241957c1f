// SPDX-License-Identifier: GPL-3.0-or-later
#include "WmfWriter.h"

#include "LittleEndian.h"

#include <algorithm>

namespace {

enum : quint16 {
    META_EOF = 0x0000,
    META_SETBKMODE = 0x0102,
    META_SETPOLYFILLMODE = 0x0106,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_TEXTOUT = 0x0521,
};

// Packs the colour as 0x00BBGGRR, red in the low byte, the order metafile records use.
quint32 colorRef(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

} // namespace

WmfWriter::WmfWriter(int width, int height, int unitsPerInch)
    : m_width(width)
    , m_height(height)
    , m_inch(unitsPerInch)
{
    record(META_SETWINDOWORG, {0, 0});
    // Metafile records list coordinate pairs in reverse, y before x, hence height before width
    // here, as in rectangle(), ellipse() and text().
    record(META_SETWINDOWEXT, {qint16(height), qint16(width)});
    record(META_SETBKMODE, {1});       // transparent text background
    record(META_SETPOLYFILLMODE, {2}); // winding
    record(META_SETTEXTALIGN, {0});    // top left
}

void WmfWriter::recordBytes(quint16 function, const QByteArray &params)
{
    // Size in 16-bit words: 3 for the 32-bit size and the function, plus the parameters rounded
    // up; 5 parameter bytes give 6 words and one pad byte.
    const quint32 words = 3 + quint32(params.size() + 1) / 2;
    putU32(m_body, words);
    putU16(m_body, function);
    m_body.append(params);
    if (params.size() % 2)
        m_body.append('\0');
    // The largest record size is kept for the header that finish() writes.
    m_maxRecordWords = std::max(m_maxRecordWords, words);
}

void WmfWriter::record(quint16 function, const std::vector<qint16> &params)
{
    QByteArray bytes;
    for (qint16 p : params)
        putU16(bytes, quint16(p));
    recordBytes(function, bytes);
}

// Objects take the lowest free slot of the object table, as a player assigns them.
int WmfWriter::createObject(quint16 function, const QByteArray &params)
{
    recordBytes(function, params);
    // Example: slots {true, false, true} reuse slot 1; with no free slot the table grows by one.
    const auto it = std::find(m_slots.begin(), m_slots.end(), false);
    const int slot = int(it - m_slots.begin());
    if (it == m_slots.end())
        m_slots.push_back(true);
    else
        *it = true;
    return slot;
}

// Select the new object before deleting the old one: a selected object must not be deleted.
void WmfWriter::replaceSelected(int &slot, int created)
{
    record(META_SELECTOBJECT, {qint16(created)});
    // A slot of -1 means nothing of this kind has been selected yet, so there is nothing to
    // delete.
    if (slot >= 0) {
        record(META_DELETEOBJECT, {qint16(slot)});
        // The freed slot is reused by the next createObject().
        m_slots[size_t(slot)] = false;
    }
    slot = created;
}

void WmfWriter::setPen(const QColor &colour, int width)
{
    QByteArray p;
    putU16(p, 0); // PS_SOLID
    putU16(p, quint16(width));
    putU16(p, 0);
    putU32(p, colorRef(colour));
    replaceSelected(m_pen, createObject(META_CREATEPENINDIRECT, p));
}

void WmfWriter::setNoPen()
{
    QByteArray p;
    putU16(p, 5); // PS_NULL
    putU16(p, 0);
    putU16(p, 0);
    putU32(p, 0);
    replaceSelected(m_pen, createObject(META_CREATEPENINDIRECT, p));
}

void WmfWriter::setBrush(const QColor &colour)
{
    QByteArray p;
    putU16(p, 0); // BS_SOLID
    putU32(p, colorRef(colour));
    putU16(p, 0);
    replaceSelected(m_brush, createObject(META_CREATEBRUSHINDIRECT, p));
}

void WmfWriter::setNoBrush()
{
    QByteArray p;
    putU16(p, 1); // BS_NULL
    putU32(p, 0);
    putU16(p, 0);
    replaceSelected(m_brush, createObject(META_CREATEBRUSHINDIRECT, p));
}

void WmfWriter::rectangle(const QRect &r)
{
    // QRect's right() and bottom() are the last pixels inside it, so adding 1 gives the edge
    // beyond: QRect(10, 10, 20, 5) is written as 10, 10 to 30, 15, in reverse order.
    record(META_RECTANGLE, {qint16(r.bottom() + 1), qint16(r.right() + 1), qint16(r.top()), qint16(r.left())});
}

void WmfWriter::ellipse(const QRect &r)
{
    record(META_ELLIPSE, {qint16(r.bottom() + 1), qint16(r.right() + 1), qint16(r.top()), qint16(r.left())});
}

void WmfWriter::polygon(const QPolygon &points)
{
    // The point count comes first, then each point as x and y.
    std::vector<qint16> p{qint16(points.size())};
    for (const QPoint &pt : points) {
        p.push_back(qint16(pt.x()));
        p.push_back(qint16(pt.y()));
    }
    record(META_POLYGON, p);
}

void WmfWriter::text(const QPoint &at, const QString &text, const QString &face, int height, const QColor &colour,
                     int weight, bool italic)
{
    QByteArray f;
    putU16(f, quint16(-height)); // negative: character height, not cell height
    putU16(f, 0);
    putU16(f, 0);
    putU16(f, 0);
    putU16(f, quint16(weight));
    f.append(char(italic ? 1 : 0));
    f.append(char(0));    // underline
    f.append(char(0));    // strike-out
    f.append(char(0));    // ANSI_CHARSET
    f.append(char(0));    // OUT_DEFAULT_PRECIS
    f.append(char(0));    // CLIP_DEFAULT_PRECIS
    f.append(char(4));    // ANTIALIASED_QUALITY
    f.append(char(0x22)); // VARIABLE_PITCH | FF_SWISS
    // The face name is cut to 31 Latin-1 characters plus a terminator; characters outside Latin-1
    // become '?'.
    QByteArray name = face.toLatin1().left(31);
    name.append('\0');
    f.append(name);
    // Each call creates a fresh font and sets the text colour again, even when they match the
    // previous call.
    replaceSelected(m_font, createObject(META_CREATEFONTINDIRECT, f));

    QByteArray c;
    putU32(c, colorRef(colour));
    recordBytes(META_SETTEXTCOLOR, c);

    const QByteArray s = text.toLatin1();
    QByteArray t;
    putU16(t, quint16(s.size()));
    t.append(s);
    // The string is padded to an even length before the y and x words follow.
    if (s.size() % 2)
        t.append('\0');
    putU16(t, quint16(at.y()));
    putU16(t, quint16(at.x()));
    recordBytes(META_TEXTOUT, t);
}

QByteArray WmfWriter::finish()
{
    record(META_EOF, {});

    QByteArray placeable;
    // The placeable header's key; the bounding box that follows runs from (0, 0) to (width,
    // height).
    putU32(placeable, 0x9AC6CDD7);
    putU16(placeable, 0); // handle
    putU16(placeable, 0);
    putU16(placeable, 0);
    putU16(placeable, quint16(m_width));
    putU16(placeable, quint16(m_height));
    putU16(placeable, quint16(m_inch));
    putU32(placeable, 0);
    quint16 sum = 0;
    // The checksum is the XOR of the header's first ten 16-bit words, all the bytes before it.
    for (int i = 0; i < 20; i += 2)
        sum ^= qFromLittleEndian<quint16>(placeable.constData() + i);
    putU16(placeable, sum);

    QByteArray header;
    putU16(header, 1);      // in memory
    putU16(header, 9);      // header words
    putU16(header, 0x0300); // version
    // The file size in words counts the 18-byte header and the records, but not the 22-byte
    // placeable header.
    putU32(header, quint32((18 + m_body.size()) / 2));
    // The object count is the largest number of slots ever in use at once, since freed slots are
    // reused rather than removed.
    putU16(header, quint16(m_slots.size()));
    putU32(header, m_maxRecordWords);
    putU16(header, 0);

    QByteArray out = placeable + header + m_body;
    m_body.clear();
    return out;
}
