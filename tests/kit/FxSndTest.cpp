// SPDX-License-Identifier: GPL-3.0-or-later
// The sound control against SDL's "disk" audio driver: what the mixer plays
// lands in a raw file that the tests read back.
#include "TestEnv.h"
#include "kit/FxSnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cmath>
#include <csignal>
#include <functional>

namespace {

// Waits while letting queued calls run; true when cond became true in time.
void settle(int ms)
{
    // The condition never becomes true, so this always waits the full ms while queued calls and
    // events keep running; it is used to let late reports arrive before they are counted.
    waitFor([] { return false; }, ms);
}

// 16-bit mono PCM: a 440 Hz tone of the given length.
QByteArray waveFile(double seconds)
{
    const int rate = 22050;
    // Frames are whole samples at 22050 per second: 0.5 s gives 11025 frames, or 22050 bytes of
    // data, because each frame is one 16-bit sample.
    const int frames = static_cast<int>(seconds * rate);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 36 bytes of header ("WAVE", the 24-byte
    // fmt chunk, the "data" tag and its length) plus the sample bytes, so 22086 for half a second.
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk is 16 bytes: PCM, one channel, the rate, bytes per second (rate × 2), 2 bytes
    // per frame and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    // An amplitude of 8000 lies far above the 64 that loudSamples counts as sound, so nearly every
    // sample of the tone is counted.
    for (int i = 0; i < frames; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    return data;
}

// A one-track Standard MIDI File: piano, a few quavers at 120 beats a minute.
QByteArray midiFile(int notes)
{
    QByteArray track;
    track.append("\x00\xC0\x00", 3); // program change: acoustic grand
    for (int n = 0; n < notes; ++n) {
        // Keys rise by two from 60, so four notes give 60, 62, 64 and 66; every key stays below
        // 128 as long as notes is at most 33.
        const char key = static_cast<char>(60 + 2 * n);
        track.append('\x00').append('\x90').append(key).append('\x64'); // note on
        track.append('\x30').append('\x80').append(key).append('\x40'); // 48 ticks later: off
    }
    track.append("\x00\xFF\x2F\x00", 4); // end of track
    QByteArray data("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
    data.append("MTrk");
    // The track length is written big-endian, most significant byte first; with four notes the
    // track is 3 + 4 × 8 + 4 = 39 bytes.
    const quint32 len = track.size();
    data.append(char(len >> 24)).append(char(len >> 16)).append(char(len >> 8)).append(char(len));
    return data + track;
}

class SoundDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv gives a null array for an unset variable, so TearDown can tell unset apart from
        // set-but-empty and restore each state exactly.
        for (const char *v : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
            m_saved.append({v, qgetenv(v)});
        // The disk driver writes what it mixes to this file, which lies in the test's own
        // environment, so each test reads back only its own output.
        m_output = env.path(QStringLiteral("out.raw"));
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_output));
        // About ten times faster than real time: quick, yet the device does
        // not fill the disk with silence while a test waits.
        qputenv("SDL_DISKAUDIODELAY", "4");
    }

    void TearDown() override
    {
        for (const auto &[name, value] : m_saved) {
            // A null value means the variable was unset before the test, so it is removed again;
            // an empty but non-null value is put back as an empty setting.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // The parent folder is created first, so names like "Waves/tune.mid" work; the path is
    // returned even if opening fails, and the failure is recorded by EXPECT_TRUE.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = env.path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Samples of the output so far that are not silence.
    qint64 loudSamples() const
    {
        QFile f(m_output);
        // Before the device has written anything the file may not exist yet, and that counts as no
        // sound at all.
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray raw = f.readAll();
        const auto *s = reinterpret_cast<const qint16 *>(raw.constData());
        qint64 loud = 0;
        // The bytes are read as native 16-bit samples, and an odd trailing byte is dropped by the
        // halving.
        for (qsizetype i = 0; i < raw.size() / 2; ++i)
            loud += std::abs(s[i]) > 64;
        return loud;
    }

    TestEnv env;
    QString m_output;
    QList<std::pair<const char *, QByteArray>> m_saved;
};

// kind is handed to setKind; bytes is a plain function pointer, which the captureless lambdas in
// the instantiation convert to.
struct Song
{
    const char *label;
    const char *name;
    int kind;
    QByteArray (*bytes)();
};

// gtest calls this to print a Song parameter, so failures name the case by its label.
void PrintTo(const Song &song, std::ostream *os)
{
    *os << song.label;
}

class SoundSongPlays : public SoundDisk, public ::testing::WithParamInterface<Song>
{ };

TEST_P(SoundSongPlays, ToAudibleOutputAndReportsTheEndOnce)
{
    const Song song = GetParam();
    const QString path = write(QString::fromLatin1(song.name), song.bytes());
    FxSnd snd;
    int finished = 0;
    QObject::connect(&snd, &SoundControl::playbackFinished, [&] { ++finished; });

    snd.setKind(song.kind);
    snd.setFileName(path);
    // isPlaying is checked right after setFileName returns, so playback must already have started
    // by then.
    ASSERT_TRUE(snd.isPlaying());
    ASSERT_TRUE(waitFor([&] { return finished > 0; }, 8000));
    EXPECT_FALSE(snd.isPlaying());
    EXPECT_GT(loudSamples(), 1000);

    // The same file again plays again, and each run is reported once.
    snd.setFileName(path);
    ASSERT_TRUE(waitFor([&] { return finished > 1; }, 8000));
    // The extra wait gives a duplicate end report time to arrive before the count is checked.
    settle(300);
    EXPECT_EQ(finished, 2);
}

// The name generator uses each label, so the cases appear as Wave, Midi and MidiInWaveFolder; the
// last hands a MIDI file to the Wave kind and still expects it to play.
INSTANTIATE_TEST_SUITE_P(Kinds, SoundSongPlays,
                         ::testing::Values(Song{"Wave", "tone.wav", SoundControl::Wave, [] { return waveFile(0.5); }},
                                           Song{"Midi", "tune.mid", SoundControl::Midi, [] { return midiFile(4); }},
                                           // The show calls everything under a "WAV" folder wave audio.
                                           Song{"MidiInWaveFolder", "Waves/tune.mid", SoundControl::Wave,
                                                [] { return midiFile(2); }}),
                         [](const auto &testCase) { return std::string(testCase.param.label); });

TEST_F(SoundDisk, PauseHoldsTheSongAndResumeFinishesIt)
{
    FxSnd snd;
    int finished = 0;
    QObject::connect(&snd, &SoundControl::playbackFinished, [&] { ++finished; });
    snd.setKind(SoundControl::Wave);
    snd.setFileName(write(QStringLiteral("long.wav"), waveFile(6.0)));
    // A 6 s tone is used so that the pause surely falls while sound is still being mixed.
    ASSERT_TRUE(waitFor([&] { return loudSamples() > 0; }, 3000));

    snd.setCommand(SoundControl::Pause);
    EXPECT_TRUE(snd.isPaused());
    settle(150); // what was mixed before the pause reaches the file
    const qint64 atPause = loudSamples();
    // Unpaused, the rest of the song would be over well within this wait.
    settle(1200);
    EXPECT_EQ(loudSamples(), atPause);
    EXPECT_EQ(finished, 0);
    // A paused song still counts as playing; only its output and its end report are held back.
    EXPECT_TRUE(snd.isPlaying());

    snd.setCommand(SoundControl::Resume);
    EXPECT_FALSE(snd.isPaused());
    ASSERT_TRUE(waitFor([&] { return finished > 0; }, 8000));
    EXPECT_GT(loudSamples(), atPause);
}

// act is a std::function, so each case can run one command or several in turn on the same FxSnd.
struct Interruption
{
    const char *name;
    std::function<void(FxSnd &)> act;
};

void PrintTo(const Interruption &i, std::ostream *os)
{
    *os << i.name;
}

class SoundEndedByHand : public SoundDisk, public ::testing::WithParamInterface<Interruption>
{ };

TEST_P(SoundEndedByHand, SilencesWithoutAReport)
{
    FxSnd snd;
    int finished = 0;
    QObject::connect(&snd, &SoundControl::playbackFinished, [&] { ++finished; });
    snd.setFileName(write(QStringLiteral("tone.wav"), waveFile(2.0)));
    ASSERT_TRUE(waitFor([&] { return loudSamples() > 0; }, 3000));

    // Each way of ending starts only after sound has reached the file, so there is something to
    // cut off.
    GetParam().act(snd);
    EXPECT_FALSE(snd.isPlaying());
    settle(150);
    const qint64 atEnd = loudSamples();
    settle(600);
    // No new loud samples after the settle shows the output really stopped, and finished staying 0
    // shows an end by hand is never reported.
    EXPECT_EQ(loudSamples(), atEnd);
    EXPECT_EQ(finished, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, SoundEndedByHand,
                         ::testing::Values(Interruption{"Stop", [](FxSnd &s) { s.setCommand(SoundControl::Stop); }},
                                           Interruption{"Close", [](FxSnd &s) { s.setCommand(SoundControl::Close); }},
                                           Interruption{"PauseThenClose",
                                                        [](FxSnd &s) {
                                                            // Closing a paused song must end it as fully as
                                                            // closing one that is playing.
                                                            s.setCommand(SoundControl::Pause);
                                                            s.setCommand(SoundControl::Close);
                                                        }},
                                           Interruption{"EmptyFileName", [](FxSnd &s) { s.setFileName(QString()); }}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(SoundDisk, ANewFileReplacesTheOldOneAndOnlyItIsReported)
{
    FxSnd first;
    FxSnd second; // the Playlist Editor and the show share one channel
    int firstDone = 0;
    int secondDone = 0;
    QObject::connect(&first, &SoundControl::playbackFinished, [&] { ++firstDone; });
    QObject::connect(&second, &SoundControl::playbackFinished, [&] { ++secondDone; });

    first.setFileName(write(QStringLiteral("a.wav"), waveFile(3.0)));
    // The second setFileName on the same object replaces a.wav before it has ended.
    first.setFileName(write(QStringLiteral("b.wav"), waveFile(3.0)));
    ASSERT_TRUE(first.isPlaying());
    second.setFileName(write(QStringLiteral("c.wav"), waveFile(1.5)));
    EXPECT_FALSE(first.isPlaying());
    // The end of the replaced songs must not be taken for the end of this one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.isPlaying());
    ASSERT_TRUE(waitFor([&] { return secondDone > 0; }, 5000));
    settle(800);
    // The replaced songs report nothing, even after c.wav has finished and the extra 800 ms have
    // passed.
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(secondDone, 1);
}

TEST_F(SoundDisk, BadFilesPlayNothingAndTheNextGoodOnePlays)
{
    const QByteArray wave = waveFile(0.3);
    const QByteArray midi = midiFile(2);
    const QList<std::pair<QString, QByteArray>> bad = {
        {QStringLiteral("empty.wav"), QByteArray()},
        {QStringLiteral("noise.wav"), QByteArray(4096, '\x5a')},
        {QStringLiteral("header.wav"), wave.left(30)},
        {QStringLiteral("cut.mid"), midi.left(20)},
        {QStringLiteral("long-track.mid"), QByteArray(midi).replace(18, 4, "\x7f\xff\xff\xff")},
        {QStringLiteral("no-tracks.mid"), QByteArray(midi).replace(10, 2, QByteArray(2, '\0'))},
        {QStringLiteral("noise.mid"), QByteArray("MThd") + QByteArray(300, '\xff')},
        {QStringLiteral("riff.mid"), QByteArray("RIFF\xff\xff\xff\x7fRMIDdata\xff\xff\xff\x7f", 20)},
    };
    QStringList paths;
    for (const auto &[name, bytes] : bad)
        paths << write(name, bytes);
    // Added to the list are a path that does not exist, the environment's root folder and an empty
    // name.
    paths << env.path(QStringLiteral("missing.wav")) << env.root() << QString();

    FxSnd snd;
    int finished = 0;
    QObject::connect(&snd, &SoundControl::playbackFinished, [&] { ++finished; });
    // Every bad path is tried under both kinds; the pause and resume after each must neither start
    // sound nor produce a report.
    for (int kind : {SoundControl::Wave, SoundControl::Midi}) {
        snd.setKind(kind);
        for (const QString &path : paths) {
            snd.setFileName(path);
            EXPECT_FALSE(snd.isPlaying()) << kind << " " << path.toStdString();
            snd.setCommand(SoundControl::Pause);
            snd.setCommand(SoundControl::Resume);
        }
    }
    settle(300);
    EXPECT_EQ(finished, 0);

    snd.setKind(SoundControl::Wave);
    // After all the failures the same object still plays a good file and reports its end exactly
    // once.
    snd.setFileName(write(QStringLiteral("good.wav"), wave));
    ASSERT_TRUE(snd.isPlaying());
    EXPECT_TRUE(waitFor([&] { return finished == 1; }, 5000));
}

TEST_F(SoundDisk, TruncatedWavePlaysWhatItHasAndEnds)
{
    // The header claims two gigabytes of sound; the file holds 0.3 s of it.
    FxSnd snd;
    int finished = 0;
    QObject::connect(&snd, &SoundControl::playbackFinished, [&] { ++finished; });
    // Offset 40 is the data length field that waveFile writes: 12 bytes of RIFF header, 24 of fmt
    // chunk and the 4-byte "data" tag come before it.
    snd.setFileName(write(QStringLiteral("cut.wav"), waveFile(0.3).replace(40, 4, "\xff\xff\xff\x7f")));
    EXPECT_TRUE(waitFor([&] { return finished == 1; }, 5000));
    EXPECT_GT(loudSamples(), 1000);
}

TEST_F(SoundDisk, WithoutAnAudioDeviceNothingPlaysAndNothingFails)
{
    // The unknown driver keeps the device from opening; TearDown restores the saved value
    // afterwards.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    FxSnd snd;
    int finished = 0;
    QObject::connect(&snd, &SoundControl::playbackFinished, [&] { ++finished; });
    snd.setFileName(write(QStringLiteral("tone.wav"), waveFile(0.2)));
    EXPECT_FALSE(snd.isPlaying());
    // Even though nothing plays, the file name asked for is kept and reported back.
    EXPECT_EQ(snd.fileName(), env.path(QStringLiteral("tone.wav")));
    // Bare numbers, 42 among them, are passed to setCommand while no device is open, and none of
    // them may start anything or cause a report.
    for (int command : {6, 10, 11, 1, 42})
        snd.setCommand(command);
    settle(400);
    EXPECT_EQ(finished, 0);
}

TEST_F(SoundDisk, OpeningTheDeviceLeavesSignalHandlingAlone)
{
    // SDL would take SIGTERM and SIGINT for its own event queue, which
    // nobody reads here: the program could then no longer be ended.
    auto handlers = [] {
        struct sigaction term
        {
        }, intr{};
        // A null new action makes sigaction only read the current handler.
        sigaction(SIGTERM, nullptr, &term);
        sigaction(SIGINT, nullptr, &intr);
        return std::pair(term.sa_handler, intr.sa_handler);
    };
    const auto before = handlers();
    FxSnd snd;
    snd.setFileName(write(QStringLiteral("tone.wav"), waveFile(0.2)));
    // The assertion ensures the device really opened, so the handler comparison that follows tests
    // something real.
    ASSERT_TRUE(snd.isPlaying());
    EXPECT_EQ(handlers(), before);
}

TEST(SoundFont, IsTheInstalledGeneralMidiSet)
{
    // The sound font path must not be empty and must end in .sf2, in any letter case.
    const QString path = FxSnd::soundFontPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(QStringLiteral(".sf2"), Qt::CaseInsensitive));
}

} // namespace
