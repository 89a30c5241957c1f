// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Short public-domain tunes as Standard MIDI Files, each with a melody, an
// accompaniment and a bass line on General MIDI instruments.
QByteArray odeToJoyMidi();
QByteArray greensleevesMidi();
QByteArray minuetInGMidi();
QByteArray twinkleMidi();

// Synthesised wave pieces of a few seconds (44.1 kHz, 16-bit, mono).
QByteArray chimesWave();
QByteArray harpWave();
QByteArray eveningPadWave();
