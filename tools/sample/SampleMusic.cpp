// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleMusic.h"

#include "MidiWriter.h"
#include "WaveWriter.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Every note length in the tune strings counts in these eighths, so "E5:2" lasts a quarter note.
constexpr int Eighth = TicksPerQuarter / 2;
constexpr int SampleRate = 44100;
constexpr double TwoPi = 2 * std::numbers::pi;

struct Chord
{
    int root;         // bass key
    QList<int> tones; // accompaniment keys
};

Chord chordNamed(const QString &name)
{
    static const QHash<QString, Chord> chords{
        {QStringLiteral("C"), {48, {60, 64, 67}}},  {QStringLiteral("G"), {43, {55, 59, 62}}},
        {QStringLiteral("Am"), {45, {57, 60, 64}}}, {QStringLiteral("Em"), {40, {52, 55, 59}}},
        {QStringLiteral("E"), {40, {52, 56, 59}}},  {QStringLiteral("F"), {41, {53, 57, 60}}},
        {QStringLiteral("D"), {50, {62, 66, 69}}},
    };
    // An unknown chord name falls back to C rather than failing, so a typo in a chord string still
    // plays, but as C.
    return chords.value(name, chords.value(QStringLiteral("C")));
}

// Chords written "C:8 F:4 ..." (eighths): the bass holds each root, the
// accompaniment breaks the chord into eighths (low, middle, high, middle).
void appendChords(MidiTrack &bass, MidiTrack &accompaniment, const char *text, int start, bool bassOnBeats)
{
    int tick = start;
    // Tokens are space-separated "name:eighths" pairs; "|" bar marks are skipped and only help a
    // reader check that each bar adds up.
    for (const QString &token : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token == QLatin1String("|"))
            continue;
        const Chord c = chordNamed(token.section(QLatin1Char(':'), 0, 0));
        const int units = token.section(QLatin1Char(':'), 1, 1).toInt();
        // With `bassOnBeats`, the bass plays one note per quarter, alternating root and fifth. For
        // "C:8": root 48 at u=0 (accented 92), 55 at u=2, 48 at u=4, 55 at u=6 (all 78). Each note
        // is 30 ticks short of a quarter, leaving a small gap.
        if (bassOnBeats) {
            for (int u = 0; u < units; u += 2)
                bass.notes.append(
                    {tick + u * Eighth, 2 * Eighth - 30, u % 4 == 0 ? c.root : c.root + 7, u == 0 ? 92 : 78});
        } else {
            // Otherwise a single root is held across the whole chord, ending 40 ticks early so
            // repeated roots are re-struck rather than merged.
            bass.notes.append({tick, units * Eighth - 40, c.root, 90});
        }
        static const int pattern[] = {0, 1, 2, 1};
        // Each broken-chord note lasts one and a half eighths, so it overlaps the next. Even
        // eighths get 64 and odd ones 52. `tones` must have at least three entries for `pattern`,
        // and every chord in the table does.
        for (int u = 0; u < units; ++u)
            accompaniment.notes.append({tick + u * Eighth, Eighth * 3 / 2, c.tones[pattern[u % 4]], u % 2 ? 52 : 64});
        tick += units * Eighth;
    }
}

} // namespace

QByteArray odeToJoyMidi()
{
    MidiTrack melody{QStringLiteral("Flute"), 0, 73, 110, 56, {}};
    MidiTrack strings{QStringLiteral("Strings"), 1, 48, 80, 80, {}};
    MidiTrack bass{QStringLiteral("Bass"), 2, 32, 105, 64, {}};
    const char *a1 = "E5:2 E5:2 F5:2 G5:2 | G5:2 F5:2 E5:2 D5:2 | C5:2 C5:2 D5:2 E5:2 | E5:3 D5:1 D5:4 |";
    const char *a2 = "E5:2 E5:2 F5:2 G5:2 | G5:2 F5:2 E5:2 D5:2 | C5:2 C5:2 D5:2 E5:2 | D5:3 C5:1 C5:4 |";
    const char *b = "D5:2 D5:2 E5:2 C5:2 | D5:2 E5:1 F5:1 E5:2 C5:2 | D5:2 E5:1 F5:1 E5:2 D5:2 | C5:2 D5:2 G4:4 |";
    const char *ca1 = "C:8 G:8 C:8 G:8";
    const char *ca2 = "C:8 G:8 C:8 G:4 C:4";
    const char *cb = "G:8 G:4 C:4 G:4 C:4 C:4 G:4";
    int t = 0;
    // Each pair is a melody phrase and its chords, and both last 32 eighths. The chords are laid
    // down at `t` first, then `appendNotes` returns the phrase's end tick, which becomes the start
    // of the next pair.
    const char *form[][2] = {{a1, ca1}, {a2, ca2}, {b, cb}, {a2, ca2}, {b, cb}, {a2, ca2}};
    for (const auto &part : form) {
        appendChords(bass, strings, part[1], t, true);
        t = appendNotes(melody.notes, part[0], Eighth, 96, t);
    }
    // A final bar of eight eighths with melody, triad and bass all starting at the same end tick
    // closes the piece.
    appendNotes(melody.notes, "C5:8", Eighth, 90, t);
    appendNotes(strings.notes, "C4+E4+G4:8", Eighth, 70, t);
    appendNotes(bass.notes, "C3:8", Eighth, 90, t);
    return encodeMidi({melody, strings, bass}, 112, 4);
}

QByteArray greensleevesMidi()
{
    MidiTrack melody{QStringLiteral("Recorder"), 0, 74, 110, 60, {}};
    MidiTrack guitar{QStringLiteral("Guitar"), 1, 24, 95, 76, {}};
    MidiTrack bass{QStringLiteral("Bass"), 2, 32, 100, 64, {}};
    const char *tune
        = "A4:2 | C5:4 D5:2 | E5:3 F5:1 E5:2 | D5:4 B4:2 | G4:3 A4:1 B4:2 | C5:4 A4:2 | A4:3 G#4:1 A4:2 | B4:4 G#4:2 | "
          "E4:4 A4:2 |"
          " C5:4 D5:2 | E5:3 F5:1 E5:2 | D5:4 B4:2 | G4:3 A4:1 B4:2 | C5:3 B4:1 A4:2 | G#4:3 F#4:1 G#4:2 | A4:12 |"
          " G5:6 | G5:3 F#5:1 E5:2 | D5:4 B4:2 | G4:3 A4:1 B4:2 | C5:4 A4:2 | A4:3 G#4:1 A4:2 | B4:4 G#4:2 | E4:6 |"
          " G5:6 | G5:3 F#5:1 E5:2 | D5:4 B4:2 | G4:3 A4:1 B4:2 | C5:3 B4:1 A4:2 | G#4:3 F#4:1 G#4:2 | A4:12";
    // Every chord lasts 6 eighths, one three-beat bar. The chord track starts two eighths late to
    // match the melody's lead-in "A4:2".
    const char *chords = "Am:6 C:6 G:6 Em:6 Am:6 E:6 E:6 Am:6 Am:6 C:6 G:6 Em:6 Am:6 E:6 Am:6 Am:6"
                         " C:6 C:6 G:6 Em:6 Am:6 E:6 E:6 E:6 C:6 C:6 G:6 Em:6 Am:6 E:6 Am:6 Am:6";
    // The tune starts with a one-beat lead-in before the first full bar.
    appendNotes(melody.notes, tune, Eighth, 92, 0);
    appendChords(bass, guitar, chords, 2 * Eighth, false);
    return encodeMidi({melody, guitar, bass}, 96, 3);
}

QByteArray minuetInGMidi()
{
    MidiTrack right{QStringLiteral("Harpsichord right hand"), 0, 6, 110, 70, {}};
    MidiTrack left{QStringLiteral("Harpsichord left hand"), 1, 6, 100, 58, {}};
    const char *rh1 = "D5:2 G4:1 A4:1 B4:1 C5:1 | D5:2 G4:2 G4:2 | E5:2 C5:1 D5:1 E5:1 F#5:1 | G5:2 G4:2 G4:2 |"
                      " C5:2 D5:1 C5:1 B4:1 A4:1 | B4:2 C5:1 B4:1 A4:1 G4:1 | F#4:2 G4:1 A4:1 B4:1 G4:1 | A4:6 |";
    const char *rh2 = "D5:2 G4:1 A4:1 B4:1 C5:1 | D5:2 G4:2 G4:2 | E5:2 C5:1 D5:1 E5:1 F#5:1 | G5:2 G4:2 G4:2 |"
                      " C5:2 D5:1 C5:1 B4:1 A4:1 | B4:2 C5:1 B4:1 A4:1 G4:1 | A4:2 B4:1 A4:1 G4:1 F#4:1 | G4:6 |";
    const char *lh1 = "G3+B3+D4:4 A3:2 | B3:6 | C4:6 | B3:6 | A3:6 | G3:6 | D4:2 B3:2 G3:2 | D3:2 F#3:2 A3:2 |";
    const char *lh2 = "G3+B3:4 A3:2 | B3:6 | C4:6 | B3:6 | A3:6 | G3:6 | C4:2 D4:2 D3:2 | G3:4 G2:2 |";
    int t = 0;
    // Both hands start each half at the same tick. `t` is taken from the right hand only, so the
    // left-hand strings must last the same 48 eighths (8 bars of 6) as the right-hand ones.
    for (int repeat = 0; repeat < 2; ++repeat) {
        appendNotes(left.notes, lh1, Eighth, 78, t);
        t = appendNotes(right.notes, rh1, Eighth, 92, t);
        appendNotes(left.notes, lh2, Eighth, 78, t);
        t = appendNotes(right.notes, rh2, Eighth, 92, t);
    }
    return encodeMidi({right, left}, 108, 3);
}

QByteArray twinkleMidi()
{
    MidiTrack melody{QStringLiteral("Music box"), 0, 10, 110, 64, {}};
    MidiTrack harp{QStringLiteral("Harp"), 1, 46, 85, 90, {}};
    MidiTrack bass{QStringLiteral("Strings"), 2, 48, 80, 40, {}};
    const char *tune = "C5:2 C5:2 G5:2 G5:2 | A5:2 A5:2 G5:4 | F5:2 F5:2 E5:2 E5:2 | D5:2 D5:2 C5:4 |"
                       " G5:2 G5:2 F5:2 F5:2 | E5:2 E5:2 D5:4 | G5:2 G5:2 F5:2 F5:2 | E5:2 E5:2 D5:4 |"
                       " C5:2 C5:2 G5:2 G5:2 | A5:2 A5:2 G5:4 | F5:2 F5:2 E5:2 E5:2 | D5:2 D5:2 C5:4 |";
    // The chords total 96 eighths, the same as the tune's 12 bars of 8, so both stay aligned when
    // the loop restarts at the returned `t`.
    const char *chords = "C:8 F:4 C:4 F:4 C:4 G:4 C:4 C:4 G:4 C:4 G:4 C:4 G:4 C:4 G:4 C:8 F:4 C:4 F:4 C:4 G:4 C:4";
    int t = 0;
    for (int repeat = 0; repeat < 2; ++repeat) {
        appendChords(bass, harp, chords, t, false);
        // The second time through, the melody is passed 100 instead of 88, so the repeat is
        // louder.
        t = appendNotes(melody.notes, tune, Eighth, repeat ? 100 : 88, t);
    }
    return encodeMidi({melody, harp, bass}, 96, 4);
}

namespace {

double keyHz(int key)
{
    // Equal temperament with key 69 at 440 Hz: key 81 gives 880 Hz, and each key step multiplies
    // by 2^(1/12).
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// A struck bell: inharmonic partials, each dying away at its own rate.
void addBell(std::vector<float> &out, double at, int key, float loud)
{
    static const double ratio[] = {1.0, 2.76, 5.4, 8.93};
    static const double amp[] = {1.0, 0.45, 0.22, 0.1};
    static const double decay[] = {1.6, 0.9, 0.45, 0.25};
    // Each voice adds into `out`, so voices mix by summing. A note is cut off at the buffer's end
    // rather than growing it.
    const size_t start = size_t(at * SampleRate);
    const double f = keyHz(key);
    for (size_t i = 0; i < size_t(3.5 * SampleRate) && start + i < out.size(); ++i) {
        const double t = double(i) / SampleRate;
        // A 4 ms linear ramp keeps the sudden start of the sines from clicking.
        const double attack = std::min(1.0, t / 0.004);
        double v = 0;
        for (int p = 0; p < 4; ++p)
            v += amp[p] * std::exp(-t / decay[p]) * std::sin(TwoPi * f * ratio[p] * t);
        out[start + i] += float(v * attack * loud);
    }
}

// A plucked string (Karplus-Strong): a burst of noise circulating in a
// delay line with a gentle low-pass, the way a harp string rings down.
void addPluck(std::vector<float> &out, double at, int key, float loud, std::mt19937 &rng)
{
    // The delay line holds one period in samples: key 69 gives 44100/440 ≈ 100.2, rounded to 100.
    // The minimum of 2 keeps the two-tap average below valid.
    const int period = std::max(2, int(std::lround(SampleRate / keyHz(key))));
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> line(static_cast<size_t>(period));
    float last = 0;
    for (float &s : line) {
        last = 0.5f * last + 0.5f * noise(rng); // a softer pluck than white noise
        s = last;
    }
    const size_t start = size_t(at * SampleRate);
    size_t idx = 0;
    for (size_t i = 0; i < size_t(3.0 * SampleRate) && start + i < out.size(); ++i) {
        const size_t next = (idx + 1) % line.size();
        const float v = line[idx];
        // Each pass averages neighbouring samples, which dulls the high partials first, and scales
        // by 0.996, so the tone rings down over successive periods.
        line[idx] = 0.996f * 0.5f * (line[idx] + line[next]);
        idx = next;
        out[start + i] += v * loud;
    }
}

// A soft pad voice: a few harmonics, slow swell and release, slight vibrato.
void addPad(std::vector<float> &out, double at, double length, int key, float loud)
{
    const size_t start = size_t(at * SampleRate);
    const double f = keyHz(key);
    const double release = 1.8, total = length + release;
    for (size_t i = 0; i < size_t(total * SampleRate) && start + i < out.size(); ++i) {
        const double t = double(i) / SampleRate;
        // The swell rises linearly over 1.2 s and holds until `length`. Then it decays with a 0.45
        // s time constant (release/4), so by the 1.8 s cutoff it is down to about e^-4.
        const double env = std::min(1.0, t / 1.2) * (t > length ? std::exp(-(t - length) / (release / 4)) : 1.0);
        // Modulating the phase by 0.004·f/5·sin(2π·5t) gives a 5 Hz vibrato whose pitch swings by
        // ±0.4% of f.
        const double ph = TwoPi * f * t + 0.004 * std::sin(TwoPi * 5.0 * t) * f / 5.0;
        const double v = std::sin(ph) + 0.35 * std::sin(2 * ph) + 0.15 * std::sin(3 * ph) + 0.06 * std::sin(4 * ph);
        out[start + i] += float(v * env * loud);
    }
}

} // namespace

QByteArray chimesWave()
{
    std::vector<float> out(size_t(7.0 * SampleRate), 0.0f);
    static const int tune[] = {84, 88, 91, 93, 91, 88, 86, 84, 81, 84, 88, 86, 84};
    double at = 0.1;
    for (size_t i = 0; i < std::size(tune); ++i) {
        // Every fourth bell is accented, and a longer 0.6 s gap follows each group of four. The
        // thirteenth bell lands at 4.6 s, and its 3.5 s ring is cut at the 7 s end.
        addBell(out, at, tune[i], i % 4 == 0 ? 0.9f : 0.6f);
        at += (i % 4 == 3) ? 0.6 : 0.3;
    }
    // Two soft pad notes a fifth apart last 4.6 s plus the 1.8 s release, ending at 6.4 s, inside
    // the buffer.
    addPad(out, 0.0, 4.6, 48, 0.18f);
    addPad(out, 0.0, 4.6, 55, 0.12f);
    return encodeWave(out, SampleRate);
}

QByteArray harpWave()
{
    std::vector<float> out(size_t(9.0 * SampleRate), 0.0f);
    // A fixed seed makes the pluck noise, and so the whole wave, come out identical on every run.
    std::mt19937 rng(11);
    const QList<QList<int>> chords{
        {57, 60, 64, 69, 72, 76}, {53, 57, 60, 65, 69, 72}, {48, 55, 60, 64, 67, 72}, {55, 59, 62, 67, 71, 74}};
    double at = 0.05;
    for (const QList<int> &c : chords) {
        for (int i = 0; i < c.size(); ++i)
            addPluck(out, at + i * 0.16, c[i], 0.8f, rng);
        // The arpeggio runs up all six notes at 0.16 s steps (0 to 0.8 s), then back down through
        // the inner four at slots 6 to 9 (0.96 to 1.44 s), before the next chord 1.62 s later.
        for (int i = c.size() - 2; i >= 1; --i)
            addPluck(out, at + (2 * c.size() - 2 - i) * 0.16, c[i], 0.55f, rng);
        at += 1.62;
    }
    // After four chords, `at` is 6.53 s, so the closing chord starts at 6.73 s; its 3 s ring is
    // cut at the 9 s end.
    addPluck(out, at + 0.2, 57, 0.9f, rng);
    addPluck(out, at + 0.2, 64, 0.7f, rng);
    addPluck(out, at + 0.2, 69, 0.7f, rng);
    return encodeWave(out, SampleRate);
}

QByteArray eveningPadWave()
{
    std::vector<float> out(size_t(10.0 * SampleRate), 0.0f);
    const QList<QList<int>> chords{{48, 55, 64, 71, 74}, {53, 60, 64, 69, 76}};
    for (int k = 0; k < chords.size(); ++k)
        for (int key : chords[k])
            addPad(out, k * 4.0, 4.2, key, key < 55 ? 0.3f : 0.18f);
    // Surf under the chords: low-passed noise that swells and falls away.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-1, 1);
    float lp = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / SampleRate;
        // A one-pole low-pass with coefficient 0.02 leaves only a dull rumble of the noise.
        lp += 0.02f * (noise(rng) - lp);
        const double swell = 0.5 - 0.5 * std::cos(TwoPi * t / 5.0);
        // The swell is a raised cosine with a 5 s period, silent at 0 and 5 s. The last factor
        // fades the surf linearly to nothing over the final 1.5 s.
        out[i] += float(lp * 1.2 * swell * std::min(1.0, (10.0 - t) / 1.5));
    }
    return encodeWave(out, SampleRate);
}
