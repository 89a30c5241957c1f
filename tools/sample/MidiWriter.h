// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct MidiNote
{
    int start = 0;  // ticks
    int length = 0; // ticks
    int key = 60;
    int velocity = 90;
};

struct MidiTrack
{
    QString name;
    int channel = 0;
    int program = 0; // General MIDI program, 0-based
    int volume = 100;
    int pan = 64;
    QList<MidiNote> notes;
};

inline constexpr int TicksPerQuarter = 480;

// A Standard MIDI File, format 1: a tempo track, then one track per part.
QByteArray encodeMidi(const QList<MidiTrack> &tracks, int beatsPerMinute, int beatsPerBar);

// Notes written as text, one token per note, `unitTicks` per duration unit:
// "E5:2" (key and octave, ':' units), "F#4:1", "Bb3:4", a chord "C4+E4+G4:8",
// a rest "r:2"; "|" marks bar lines and is skipped. Appends to `notes` from
// `start` and gives the tick after the last token. Unknown tokens count as rests.
int appendNotes(QList<MidiNote> &notes, const char *text, int unitTicks, int velocity, int start);
