// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/SoundControl.h"

struct _Mix_Music;

// Plays wave and MIDI files through SDL2_mixer's music channel; MIDI goes
// through FluidSynth with the installed General MIDI soundfont.
//
// Every control of the process shares one audio device, opened on the first
// start and closed when the last control that opened it is closed or
// destroyed. There is one music channel: a control that starts a file takes
// the channel from another control, which then stops without a report.
//
// Nothing that comes from outside is allowed to fail loudly: without an audio
// device, or with a missing, damaged or unsupported file, nothing plays,
// isPlaying() stays false and no playbackFinished() follows.
//
// All calls belong on the UI thread; SDL's end-of-music hook runs on the audio
// thread and only posts a queued call back here.
class FxSnd : public SoundControl
{
    Q_OBJECT
public:
    explicit FxSnd(QObject *parent = nullptr);
    ~FxSnd() override;

    void setKind(int kind) override;
    int kind() const override { return m_kind; }
    // Starts the file with the current kind, even when it is the same name as
    // before (a one-song playlist repeats this way). An empty name just stops.
    void setFileName(const QString &fileName) override;
    QString fileName() const override { return m_fileName; }
    void setCommand(int command) override;
    bool isPlaying() const override { return m_token != 0; }
    bool isPaused() const { return m_token != 0 && m_paused; }

    // The General MIDI soundfont MIDI files are played with; empty when no
    // readable one is installed (MIDI files then do not play).
    static QString soundFontPath();
    // MIDI files are read whole into memory by the synthesizer; anything
    // larger than this is not a song.
    static constexpr qint64 MaxMidiBytes = 16 * 1024 * 1024;

private:
    friend struct FxSndDevice;

    void start();
    void halt();
    void closeDevice();
    void finished(quint64 token);

    int m_kind = Wave;
    QString m_fileName;
    _Mix_Music *m_music = nullptr;
    quint64 m_token = 0; // nonzero while our file is on the channel
    bool m_paused = false;
    bool m_holdsDevice = false;
};
