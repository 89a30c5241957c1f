// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShowLock.h"
#include "ShowLogic.h"
#include "ShowMemory.h"

#include "app/SaverSettings.h"
#include "slide/SlideChange.h"

#include <QObject>
#include <QPoint>
#include <QSet>

#include <functional>
#include <optional>

class RandomSource;
class SoundControl;
class Ticker;

namespace folders {
class FairShuffle;
}

namespace show {

// Everything the show is handed rather than reaching for.
struct ShowServices
{
    slide::SlideStage *stage = nullptr;
    Records *pics = nullptr;
    Records *backs = nullptr;
    Records *songs = nullptr;
    SoundControl *sound = nullptr;
    Ticker *ticker = nullptr;
    RandomSource *random = nullptr;
    slide::PictureSource *pictures = nullptr;
    ShowMemory *memory = nullptr;
    std::function<QPoint()> cursorPos;
    QPoint *lastAccepted = nullptr;
    // The desktop password flag, read on each request to end the show.
    std::function<bool()> usePassword;
    PasswordAsker ask;
    PasswordKeeper *keeper = nullptr;
    std::function<void()> restoreCursor;
    qint64 colourCount = 1 << 24;
    // "Random" deals the pictures from this deck when there is one (each
    // comes once before any comes again); without one, each is drawn.
    folders::FairShuffle *shuffle = nullptr;
};

// Runs the show: activation, the one-second clock, which record comes next,
// the music, and the end. Each slide change is a slide::SlideChange; ending
// cancels whatever step of it is pending, so nothing reaches the window after
// it has closed.
class ShowController : public QObject
{
    Q_OBJECT
public:
    ShowController(const ShowServices &services, const SaverSettings &settings, QObject *parent = nullptr);

    // Opens the queries and asks for the first slide's pictures before the
    // window is on screen, so they decode while it is made and shown; the
    // activation that follows starts with them.
    void prepareFirstSlide();
    void activate();
    void mouseMoved();
    void keyPressed();
    void playbackFinished();
    // Rows of the pictures' table were written (a folder being read): the
    // query is read again at the next change, and at once when the show has
    // no picture yet.
    void picturesChanged();
    // The pictures of a folder collection whose folder cannot be read now
    // are passed over without trying them.
    void setCollectionAvailable(int collection, bool available);
    // What the slide on screen shows: its picture file, "stored" for a
    // picture held in the database, "none" without a picture.
    QString slidePicture() const { return m_slidePicture; }
    // The caption and picture effect of the slide on screen (no effect: the
    // picture kept the one it had).
    QString slideCaption() const { return m_slideCaption; }
    std::optional<int> slideEffect() const { return m_slideEffect; }

    slide::SlideChange &slideChange() { return m_change; }
    bool isChangingSlide() const { return m_change.isRunning(); }
    bool hasEnded() const { return m_ended; }
    int slidesShown() const { return m_slidesShown; }
    int lastImageIndex() const { return m_lastImageIndex; }

    // How long one transition or picture load may keep the slide change
    // waiting before it goes on regardless.
    void setStepTimeout(int ms) { m_change.setStepTimeout(ms); }

Q_SIGNALS:
    // A slide change begins.
    void slideChanging();
    // A slide is complete: background, picture and caption are on screen.
    void slideShown();
    // The show has ended; the window closes itself on this.
    void showEnded();
    // The deck moved on (the window keeps it for the next run).
    void shuffleMoved();

private:
    void tick();
    void refreshQueries();
    void openQueries();
    bool reopenQueries();
    void ShowSlide();
    slide::Slide slideAtRecord();
    void moveToNextImage();
    void moveAhead();
    void EndShow();
    void startPlayNextSong();
    void slideComplete();
    bool shuffled() const;
    bool unavailable(qint64 id) const;
    void positionShuffled(bool first);
    void skipUnavailable();
    void requeryPictures();
    void pictureUnavailable();

    ShowServices m_s;
    SaverSettings m_settings;
    slide::SlideChange m_change;
    int m_lastImageIndex = -1;
    int m_lastSongIndex = -1;
    bool m_paletteOrderDone = false;
    bool m_musicPending = false;
    bool m_asking = false;
    bool m_ended = false;
    // A query could not be opened at activation; ticks try again.
    bool m_reopen = false;
    // The records already stand on the next slide's picture, whose decode
    // runs while the present slide is on screen.
    bool m_movedAhead = false;
    bool m_aheadPending = false; // the next picture is chosen on a later tick
    // prepareFirstSlide() has opened the queries for the coming activation.
    bool m_prepared = false;
    // The first slide as prepareFirstSlide() read it, for the activation
    // that follows: its pictures are not read from the library twice.
    struct PreparedSlide
    {
        slide::Slide slide;
        bool readFailed = false;
        QVariant pictureId, backgroundId;
    };
    std::optional<PreparedSlide> m_preparedSlide;
    // The stored background read last, for a slide whose own cannot be read.
    QByteArray m_lastBackground;
    int m_reopenTicks = 0;
    int m_slidesShown = 0;
    bool m_activated = false;
    // Rows were written since the query was read.
    bool m_stale = false;
    QSet<int> m_unavailable;
    // Pictures skipped in a row because they could not be loaded.
    int m_skips = 0;
    QString m_changePicture;
    QString m_slidePicture;
    QString m_changeCaption;
    QString m_slideCaption;
    std::optional<int> m_changeEffect;
    std::optional<int> m_slideEffect;
};

} // namespace show
