// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/FxSnd.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>

#include <dlfcn.h>

namespace {

// SDL2_mixer and its forty-odd libraries (FluidSynth, PulseAudio, JACK ...)
// are loaded when the first song plays, not at every start of the program:
// linking them in cost a third of the time to the first picture.
struct MixerLibrary
{
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_RWFromConstMem) RWFromConstMem = nullptr;
    decltype(&::SDL_RWFromFile) RWFromFile = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_HookMusicFinished) HookMusicFinished = nullptr;
    decltype(&::Mix_SetSoundFonts) SetSoundFonts = nullptr;
    decltype(&::Mix_LoadMUSType_RW) LoadMUSType_RW = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    bool loaded = false;
};

template<typename Fn>
bool resolve(void *handle, Fn &fn, const char *name)
{
    fn = reinterpret_cast<Fn>(::dlsym(handle, name));
    return fn != nullptr;
}

MixerLibrary loadMixer()
{
    MixerLibrary m;
    void *h = ::dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return m;
    // The mixer's handle also finds SDL's own functions: SDL is its dependency.
    m.loaded = resolve(h, m.SetHint, "SDL_SetHint") && resolve(h, m.InitSubSystem, "SDL_InitSubSystem")
        && resolve(h, m.QuitSubSystem, "SDL_QuitSubSystem") && resolve(h, m.RWFromConstMem, "SDL_RWFromConstMem")
        && resolve(h, m.RWFromFile, "SDL_RWFromFile") && resolve(h, m.OpenAudio, "Mix_OpenAudio")
        && resolve(h, m.CloseAudio, "Mix_CloseAudio") && resolve(h, m.HookMusicFinished, "Mix_HookMusicFinished")
        && resolve(h, m.SetSoundFonts, "Mix_SetSoundFonts") && resolve(h, m.LoadMUSType_RW, "Mix_LoadMUSType_RW")
        && resolve(h, m.PlayMusic, "Mix_PlayMusic") && resolve(h, m.HaltMusic, "Mix_HaltMusic")
        && resolve(h, m.PauseMusic, "Mix_PauseMusic") && resolve(h, m.ResumeMusic, "Mix_ResumeMusic")
        && resolve(h, m.FreeMusic, "Mix_FreeMusic");
    return m;
}

// The loaded library; only called once a device has been acquired.
const MixerLibrary &mix()
{
    static const MixerLibrary library = loadMixer();
    return library;
}

// Token of the file now on the music channel, 0 when nothing of ours is.
// Written on the UI thread, taken by the end-of-music hook on the audio thread.
std::atomic<quint64> g_channelToken{0};

void musicFinishedHook();

enum class Format { Unknown, Wave, Midi };

Format sniff(const QByteArray &head)
{
    if (head.startsWith("MThd"))
        return Format::Midi;
    if (head.size() >= 12 && head.startsWith("RIFF")) {
        const QByteArray form = head.mid(8, 4);
        if (form == "WAVE")
            return Format::Wave;
        if (form == "RMID")
            return Format::Midi;
    }
    if (head.size() >= 12 && head.startsWith("FORM") && head.mid(8, 3) == "AIF")
        return Format::Wave;
    return Format::Unknown;
}

quint32 be32(const QByteArray &b, qsizetype at)
{
    const auto *u = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

quint16 be16(const QByteArray &b, qsizetype at)
{
    const auto *u = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint16(u[0] << 8 | u[1]);
}

// The Standard MIDI File inside bytes (bare, or wrapped as RIFF RMID), or an
// empty array when its chunks do not hold together. FluidSynth accepts nearly
// anything at load time and only fails while playing, so a broken file is
// caught here instead.
QByteArray standardMidi(const QByteArray &bytes)
{
    QByteArray smf = bytes;
    if (bytes.startsWith("RIFF")) {
        smf.clear();
        for (qsizetype pos = 12; pos + 8 <= bytes.size();) {
            const auto *u = reinterpret_cast<const uchar *>(bytes.constData()) + pos + 4;
            const quint32 len = quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
            if (len > quint64(bytes.size() - pos - 8))
                return {};
            if (bytes.mid(pos, 4) == "data") {
                smf = bytes.mid(pos + 8, len);
                break;
            }
            pos += 8 + len + (len & 1);
        }
    }
    if (smf.size() < 14 || !smf.startsWith("MThd"))
        return {};
    const quint32 headerLength = be32(smf, 4);
    if (headerLength < 6 || headerLength > quint64(smf.size() - 8))
        return {};
    if (be16(smf, 8) > 2 || be16(smf, 10) == 0 || be16(smf, 12) == 0)
        return {};
    int tracks = 0;
    for (qsizetype pos = 8 + headerLength; pos + 8 <= smf.size();) {
        const quint32 len = be32(smf, pos + 4);
        if (len > quint64(smf.size() - pos - 8))
            return {};
        if (smf.mid(pos, 4) == "MTrk")
            ++tracks;
        pos += 8 + len;
    }
    return tracks > 0 ? smf : QByteArray();
}

} // namespace

// The one audio device and music channel of the process. UI thread only.
struct FxSndDevice
{
    static inline int users = 0;
    static inline FxSnd *owner = nullptr;
    static inline quint64 lastToken = 0;

    static bool acquire()
    {
        if (users == 0) {
            if (!mix().loaded)
                return false;
            // SDL would otherwise turn SIGINT and SIGTERM into events nobody
            // reads, and the program could no longer be ended by a signal.
            mix().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            if (mix().InitSubSystem(SDL_INIT_AUDIO) != 0)
                return false;
            if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
                mix().QuitSubSystem(SDL_INIT_AUDIO);
                return false;
            }
            mix().HookMusicFinished(musicFinishedHook);
            // A missing soundfont would "load" and play silence, so only a
            // file we have checked is handed over.
            const QString font = FxSnd::soundFontPath();
            if (!font.isEmpty())
                mix().SetSoundFonts(QFile::encodeName(font).constData());
        }
        ++users;
        return true;
    }

    static void release()
    {
        if (users == 0 || --users > 0)
            return;
        g_channelToken.store(0);
        mix().HookMusicFinished(nullptr);
        mix().HaltMusic();
        mix().CloseAudio();
        mix().QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void deliverFinished(quint64 token)
    {
        if (owner != nullptr && owner->m_token == token)
            owner->finished(token);
    }
};

namespace {
void musicFinishedHook()
{
    // Runs on SDL's audio thread (or inside Mix_HaltMusic, after the token has
    // been cleared). Only hand the token over; the UI thread decides.
    const quint64 token = g_channelToken.exchange(0);
    QCoreApplication *app = QCoreApplication::instance();
    if (token == 0 || app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app, [token] { FxSndDevice::deliverFinished(token); }, Qt::QueuedConnection);
}

} // namespace

FxSnd::FxSnd(QObject *parent)
    : SoundControl(parent)
{ }

FxSnd::~FxSnd()
{
    halt();
    closeDevice();
}

QString FxSnd::soundFontPath()
{
    static const char *const candidates[] = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    for (const char *c : candidates) {
        const QFileInfo fi(QString::fromLatin1(c));
        if (fi.isFile() && fi.isReadable() && fi.size() > 0)
            return fi.canonicalFilePath();
    }
    return {};
}

void FxSnd::setKind(int kind)
{
    m_kind = kind;
}

void FxSnd::setFileName(const QString &fileName)
{
    m_fileName = fileName;
    start();
}

void FxSnd::setCommand(int command)
{
    switch (command) {
    case Close:
        halt();
        closeDevice();
        break;
    case Stop: halt(); break;
    case Pause:
        if (isPlaying() && !m_paused) {
            mix().PauseMusic();
            m_paused = true;
        }
        break;
    case Resume:
        if (isPlaying() && m_paused) {
            mix().ResumeMusic();
            m_paused = false;
        }
        break;
    default: break;
    }
}

void FxSnd::start()
{
    halt();
    if (m_fileName.isEmpty())
        return;

    const QFileInfo info(m_fileName);
    if (!info.isFile())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The kind comes from a test on the path's letters, which misfires on a
    // MIDI file in a folder named like "Waves"; the file's own first bytes win.
    Format format = sniff(file.peek(12));
    if (format == Format::Unknown)
        format = m_kind == Wave ? Format::Wave : Format::Midi;
    // A MIDI song is read whole and checked, then played from that copy, so the
    // file cannot change between the check and the synthesizer's reading.
    QByteArray midi;
    if (format == Format::Midi) {
        if (file.size() > MaxMidiBytes || soundFontPath().isEmpty())
            return;
        midi = standardMidi(file.readAll());
        if (midi.isEmpty())
            return;
    }
    file.close();

    if (!m_holdsDevice) {
        if (!FxSndDevice::acquire())
            return;
        m_holdsDevice = true;
    }

    SDL_RWops *rw = format == Format::Midi ? mix().RWFromConstMem(midi.constData(), static_cast<int>(midi.size()))
                                           : mix().RWFromFile(QFile::encodeName(m_fileName).constData(), "rb");
    if (rw == nullptr)
        return;
    // The MIDI decoder copies the whole song while loading, so the buffer may
    // go when this returns.
    m_music = mix().LoadMUSType_RW(rw, format == Format::Midi ? MUS_MID : MUS_WAV, 1);
    if (m_music == nullptr)
        return;

    // Take the channel: whatever plays now ends without a report.
    if (FxSndDevice::owner != nullptr)
        FxSndDevice::owner->halt();

    const quint64 token = ++FxSndDevice::lastToken;
    // Set before playing: nothing is on the channel, so the hook cannot fire
    // until this file ends.
    g_channelToken.store(token);
    if (mix().PlayMusic(m_music, 0) != 0) {
        g_channelToken.store(0);
        mix().FreeMusic(m_music);
        m_music = nullptr;
        return;
    }
    m_token = token;
    FxSndDevice::owner = this;
}

void FxSnd::halt()
{
    if (FxSndDevice::owner == this) {
        g_channelToken.store(0);
        mix().HaltMusic();
        mix().ResumeMusic(); // a pause would otherwise hold the next file too
        FxSndDevice::owner = nullptr;
    }
    if (m_music != nullptr) {
        mix().FreeMusic(m_music);
        m_music = nullptr;
    }
    m_token = 0;
    m_paused = false;
}

void FxSnd::closeDevice()
{
    if (m_holdsDevice) {
        m_holdsDevice = false;
        FxSndDevice::release();
    }
}

void FxSnd::finished(quint64 token)
{
    Q_UNUSED(token);
    halt();
    Q_EMIT playbackFinished();
}
