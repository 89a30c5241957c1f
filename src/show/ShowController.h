// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShowLock.h"
#include "ShowLogic.h"
#include "ShowMemory.h"
#include "SlideStage.h"

#include "app/SaverSettings.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class RandomSource;
class SoundControl;
class Ticker;

namespace show {

// Everything the show is handed rather than reaching for.
struct ShowServices {
    SlideStage *stage = nullptr;
    Records *pics = nullptr;
    Records *backs = nullptr;
    Records *songs = nullptr;
    SoundControl *sound = nullptr;
    Ticker *ticker = nullptr;
    RandomSource *random = nullptr;
    PictureSource *pictures = nullptr;
    ShowMemory *memory = nullptr;
    std::function<QPoint()> cursorPos;
    QPoint *lastAccepted = nullptr;
    bool usePassword = false;
    PasswordAsker ask;
    PasswordKeeper *keeper = nullptr;
    std::function<void()> restoreCursor;
    qint64 colourCount = 1 << 24;
};

// Runs the show: activation, the one-second clock, the slide change as a
// sequence of steps that goes on when a transition or a picture load
// reports back, the music, and the end. Ending cancels whatever step is
// pending, so nothing reaches the window after it has closed.
class ShowController : public QObject
{
    Q_OBJECT
public:
    ShowController(const ShowServices &services, const SaverSettings &settings, QObject *parent = nullptr);

    void activate();
    void mouseMoved();
    void keyPressed();
    void playbackFinished();

    bool isChangingSlide() const { return m_step != Step::Idle; }
    bool hasEnded() const { return m_ended; }
    int slidesShown() const { return m_slidesShown; }
    int lastImageIndex() const { return m_lastImageIndex; }

    // How long one transition or picture load may keep the slide change
    // waiting before it goes on regardless.
    void setStepTimeout(int ms) { m_guard.setInterval(ms); }

Q_SIGNALS:
    // A slide is complete: background, picture and caption are on screen.
    void slideShown();
    // The show has ended; the window closes itself on this.
    void showEnded();

private:
    enum class Step { Idle, BackOut, LoadBack, BackIn, LoadPicture, PictureIn };

    void tick();
    void ShowSlide();
    void EndShow();
    void startPlayNextSong();
    void waitFor(Step step);
    void transitionFinished(Layer layer);
    void pictureLoaded(quint64 id, const QImage &image);
    void stepTimedOut();
    void advance(const QImage &loaded = {});
    QSize pictureRoom() const;

    ShowServices m_s;
    SaverSettings m_settings;
    Step m_step = Step::Idle;
    quint64 m_pendingLoad = 0;
    QTimer m_guard;
    int m_lastImageIndex = -1;
    int m_lastSongIndex = -1;
    bool m_paletteOrderDone = false;
    bool m_backgroundSet = false;
    bool m_asking = false;
    bool m_ended = false;
    int m_slidesShown = 0;
};

} // namespace show
