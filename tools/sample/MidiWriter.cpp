// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiWriter.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

void putU32(QByteArray &out, quint32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.append(char((v >> s) & 0xFF));
}

void putVarLen(QByteArray &out, quint32 v)
{
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7F);
    while ((v >>= 7) > 0)
        bytes[n++] = char(0x80 | (v & 0x7F));
    while (n > 0)
        out.append(bytes[--n]);
}

struct Event
{
    int tick;
    int order; // note-offs before note-ons at the same tick
    QByteArray bytes;
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray out(id, 4);
    putU32(out, quint32(body.size()));
    return out + body;
}

QByteArray trackBody(QList<Event> events)
{
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    QByteArray body;
    int last = 0;
    for (const Event &e : events) {
        putVarLen(body, quint32(e.tick - last));
        body.append(e.bytes);
        last = e.tick;
    }
    putVarLen(body, 0);
    body.append("\xFF\x2F\x00", 3);
    return body;
}

Event meta(int tick, quint8 type, const QByteArray &data)
{
    QByteArray b;
    b.append(char(0xFF));
    b.append(char(type));
    QByteArray len;
    putVarLen(len, quint32(data.size()));
    return {tick, 0, b + len + data};
}

int keyOf(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^([A-G])([#b]?)(-?\\d)$"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return -1;
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int key = base[m.captured(1)[0].unicode() - 'A'];
    if (m.captured(2) == QLatin1String("#"))
        ++key;
    else if (m.captured(2) == QLatin1String("b"))
        --key;
    return std::clamp((m.captured(3).toInt() + 1) * 12 + key, 0, 127);
}

} // namespace

QByteArray encodeMidi(const QList<MidiTrack> &tracks, int beatsPerMinute, int beatsPerBar)
{
    QByteArray header;
    header.append(char(0)).append(char(1)); // format 1
    header.append(char(0)).append(char(tracks.size() + 1));
    header.append(char(TicksPerQuarter >> 8)).append(char(TicksPerQuarter & 0xFF));
    QByteArray out = chunk("MThd", header);

    const quint32 usPerQuarter = quint32(60000000 / beatsPerMinute);
    QByteArray tempo;
    tempo.append(char(usPerQuarter >> 16)).append(char(usPerQuarter >> 8)).append(char(usPerQuarter));
    const QByteArray timeSig = bytes({beatsPerBar, 2, 24, 8});
    out += chunk("MTrk", trackBody({meta(0, 0x51, tempo), meta(0, 0x58, timeSig)}));

    for (const MidiTrack &t : tracks) {
        const int ch = t.channel & 0x0F;
        QList<Event> ev;
        ev.append(meta(0, 0x03, t.name.toLatin1()));
        ev.append({0, 1, bytes({0xC0 | ch, t.program})});
        ev.append({0, 1, bytes({0xB0 | ch, 7, t.volume})});
        ev.append({0, 1, bytes({0xB0 | ch, 10, t.pan})});
        for (const MidiNote &n : t.notes) {
            ev.append({n.start, 3, bytes({0x90 | ch, n.key, n.velocity})});
            ev.append({n.start + n.length, 2, bytes({0x80 | ch, n.key, 64})});
        }
        out += chunk("MTrk", trackBody(ev));
    }
    return out;
}

int appendNotes(QList<MidiNote> &notes, const char *text, int unitTicks, int velocity, int start)
{
    int tick = start;
    const QStringList tokens = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        if (token == QLatin1String("|"))
            continue;
        const int colon = token.indexOf(QLatin1Char(':'));
        const int units = colon > 0 ? token.mid(colon + 1).toInt() : 0;
        const int length = units * unitTicks;
        if (colon > 0 && token[0] != QLatin1Char('r')) {
            for (const QString &name : token.left(colon).split(QLatin1Char('+'))) {
                const int key = keyOf(name);
                // Slightly detached, as a player lifts the finger before the next note.
                if (key >= 0)
                    notes.append({tick, std::max(length - unitTicks / 8, 1), key, velocity});
            }
        }
        tick += length;
    }
    return tick;
}
