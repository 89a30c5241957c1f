// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowController.h"

#include "folders/FairShuffle.h"
#include "folders/FolderCollections.h"
#include "kit/SoundControl.h"
#include "platform/Clock.h"
#include "slide/SlideLogic.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace show {

namespace {
constexpr int TickMs = 1000;
// The next slide's pictures are asked for this many ticks before it is due.
constexpr int AheadTicks = 3;
constexpr int ReopenEveryTicks = 3;
// Pictures that cannot be loaded skipped in a row before the show gives up
// until the next change is due (a whole library that has gone).
constexpr int MaxSkips = 50;

std::optional<qlonglong> wholeNumber(const QVariant &value)
{
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (value.isNull() || !ok)
        return std::nullopt;
    return n;
}
} // namespace

ShowController::ShowController(const ShowServices &services, const SaverSettings &settings, QObject *parent)
    : QObject(parent)
    , m_s(services)
    , m_settings(settings)
    , m_change(*services.stage, *services.pictures)
{
    connect(m_s.ticker, &Ticker::timeout, this, &ShowController::tick);
    connect(&m_change, &slide::SlideChange::finished, this, &ShowController::slideComplete);
    connect(m_s.sound, &SoundControl::playbackFinished, this, &ShowController::playbackFinished);
    connect(&m_change, &slide::SlideChange::pictureUnavailable, this, &ShowController::pictureUnavailable);
}

void ShowController::activate()
{
    if (m_ended)
        return;
    m_activated = true;
    m_s.ticker->setInterval(0);
    m_s.sound->setCommand(SoundControl::Close);
    m_change.clearStage();
    if (!std::exchange(m_prepared, false)) {
        m_preparedSlide.reset();
        refreshQueries();
    }

    // The music begins once the first slide is complete.
    m_musicPending = m_settings.Music;
    ShowSlide();
}

void ShowController::prepareFirstSlide()
{
    if (m_ended)
        return;
    refreshQueries();
    m_prepared = true;
    if (!m_reopen) {
        PreparedSlide prepared{slideAtRecord(), m_s.pics->lastReadFailed(), m_s.pics->field(QStringLiteral("ID")),
                               m_s.backs->field(QStringLiteral("ID"))};
        m_change.preload(prepared.slide);
        m_preparedSlide = std::move(prepared);
    }
}

void ShowController::refreshQueries()
{
    m_s.pics->refresh();
    m_s.backs->refresh();
    m_s.songs->refresh();
    openQueries();
}

void ShowController::openQueries()
{
    m_reopen = !m_s.pics->isOpen() || !m_s.backs->isOpen() || !m_s.songs->isOpen();
    m_lastSongIndex = lastIndexOf(*m_s.songs);
    m_lastImageIndex = lastIndexOf(*m_s.pics);
    m_movedAhead = false;
    m_stale = false;
    if (shuffled()) {
        m_s.shuffle->sync(m_s.pics->ids(), *m_s.random);
        m_s.pics->moveFirst();
        if (m_lastImageIndex >= 0)
            positionShuffled(true);
        return;
    }
    positionFirstImage(*m_s.pics, *m_s.backs, m_settings.DisplaySequence, m_lastImageIndex, *m_s.random);
    skipUnavailable();
}

bool ShowController::shuffled() const
{
    return m_s.shuffle && m_settings.DisplaySequence == 1;
}

bool ShowController::unavailable(qint64 id) const
{
    if (m_unavailable.isEmpty())
        return false;
    const std::optional<int> collection = folders::collectionOfImage(id);
    return collection && m_unavailable.contains(*collection);
}

void ShowController::setCollectionAvailable(int collection, bool available)
{
    if (available)
        m_unavailable.remove(collection);
    else
        m_unavailable.insert(collection);
}

// The deck's next picture, and its background: on the first slide an image
// without one looks for background 0, later ones keep the one they have.
void ShowController::positionShuffled(bool first)
{
    const std::optional<qint64> id
        = m_s.shuffle->next(*m_s.random, [this](qint64 candidate) { return unavailable(candidate); });
    Q_EMIT shuffleMoved();
    if (!id || !m_s.pics->findFirst(QStringLiteral("ID=") + QString::number(*id)))
        return;
    const QVariant background = m_s.pics->field(QStringLiteral("Background"));
    if (first && background.isNull())
        m_s.backs->findFirst(QStringLiteral("ID =0"));
    else if (const auto n = wholeNumber(background))
        m_s.backs->findFirst((first ? QStringLiteral("ID =") : QStringLiteral("ID=")) + QString::number(*n));
}

// In order: past the pictures of folders that cannot be read now.
void ShowController::skipUnavailable()
{
    for (int i = 0; i <= m_lastImageIndex && unavailable(m_s.pics->field(QStringLiteral("ID")).toLongLong()); ++i)
        MoveToNextImage(*m_s.pics, *m_s.backs, m_settings.DisplaySequence, m_lastImageIndex, *m_s.memory, *m_s.random);
}

// The query read again after rows were written; an ordered show goes on
// after the picture it stands on.
void ShowController::requeryPictures()
{
    m_stale = false;
    const QVariant current = m_s.pics->field(QStringLiteral("ID"));
    m_s.pics->refresh();
    m_lastImageIndex = lastIndexOf(*m_s.pics);
    if (shuffled())
        m_s.shuffle->sync(m_s.pics->ids(), *m_s.random);
    m_s.pics->moveFirst();
    if (const auto id = wholeNumber(current))
        m_s.pics->findFirst(QStringLiteral("ID=") + QString::number(*id));
}

void ShowController::picturesChanged()
{
    m_stale = true;
    // A show that began without a picture (its only folder never read
    // before) shows the first ones as soon as they are written.
    if (m_ended || !m_activated || m_reopen || m_lastImageIndex >= 0 || m_change.isRunning())
        return;
    requeryPictures();
    if (m_lastImageIndex < 0)
        return;
    if (shuffled()) {
        positionShuffled(true);
    } else {
        positionFirstImage(*m_s.pics, *m_s.backs, m_settings.DisplaySequence, m_lastImageIndex, *m_s.random);
        skipUnavailable();
    }
    m_movedAhead = false;
    m_s.ticker->setInterval(0);
    ShowSlide();
}

// A folder's file that has gone comes off the show without a black or empty
// frame: the next picture is tried instead.
void ShowController::pictureUnavailable()
{
    if (m_ended)
        return;
    if (++m_skips > MaxSkips) {
        m_skips = 0;
        m_s.ticker->setInterval(TickMs);
        return;
    }
    m_movedAhead = false;
    moveToNextImage();
    ShowSlide();
}

// A database that another process held locked when the show started (or
// that could not be read) is opened again once it can be: true when the
// show now has all its queries and starts over with them.
bool ShowController::reopenQueries()
{
    // A try waits up to the store's busy time: one query per try, and not
    // on every tick, so the show stays quick to answer meanwhile.
    if (m_reopenTicks++ % ReopenEveryTicks != 0)
        return false;
    for (Records *records : {m_s.pics, m_s.backs, m_s.songs}) {
        if (!records->isOpen()) {
            records->refresh();
            if (!records->isOpen())
                return false;
        }
    }
    openQueries();
    return true;
}

void ShowController::tick()
{
    if (m_ended)
        return;
    if (!m_s.stage->isShown()) {
        m_s.ticker->setInterval(0);
        m_s.sound->setCommand(SoundControl::Close);
        return;
    }
    m_s.ticker->setInterval(0);
    if (m_reopen && reopenQueries()) {
        ShowSlide();
        if (m_settings.Music)
            startPlayNextSong();
        return;
    }
    const bool moved = CheckForEnd(m_s.cursorPos(), *m_s.lastAccepted);
    const bool bringsSlide = tickBringsSlide(*m_s.memory, m_settings.Delay, moved);
    if (m_aheadPending && !bringsSlide && m_s.memory->ElapsedTicks >= m_settings.Delay - AheadTicks)
        moveAhead();
    if (bringsSlide) {
        if (!m_movedAhead)
            moveToNextImage();
        m_movedAhead = false;
        // The clock starts again when the slide is complete, so the time the
        // transitions take is added to the period.
        ShowSlide();
        return;
    }
    m_s.ticker->setInterval(TickMs);
}

void ShowController::mouseMoved()
{
    if (!m_ended && CheckForEnd(m_s.cursorPos(), *m_s.lastAccepted))
        EndShow();
}

void ShowController::keyPressed()
{
    EndShow();
}

void ShowController::EndShow()
{
    // A key or move while the password box is open must not open a second one.
    if (m_ended || m_asking)
        return;
    if (m_s.usePassword && m_s.usePassword()) {
        QPointer<ShowController> self(this);
        m_asking = true;
        const bool mayEnd = CheckPassword(true, m_s.ask, *m_s.keeper);
        if (!self)
            return;
        m_asking = false;
        if (!mayEnd || m_ended)
            return;
    }
    m_ended = true;
    if (m_s.restoreCursor)
        m_s.restoreCursor();
    m_paletteOrderDone = false;
    m_musicPending = false;
    m_s.ticker->setInterval(0);
    m_s.sound->setCommand(SoundControl::Close);
    m_change.cancel();
    Q_EMIT showEnded();
}

void ShowController::startPlayNextSong()
{
    const MusicOptions options{m_settings.PlayOrder, m_settings.PlayOnce};
    const auto song
        = PlayNextSong(*m_s.songs, options, m_lastSongIndex, m_s.stage->isShown(), *m_s.memory, *m_s.random);
    if (!song)
        return;
    m_s.sound->setKind(song->kind);
    m_s.sound->setFileName(song->fileName);
}

void ShowController::playbackFinished()
{
    if (m_ended)
        return;
    if (m_s.stage->isShown()) {
        startPlayNextSong();
    } else {
        m_s.ticker->setInterval(0);
        m_s.sound->setCommand(SoundControl::Close);
    }
}

void ShowController::moveToNextImage()
{
    if (m_stale)
        requeryPictures();
    if (m_lastImageIndex < 0)
        return;
    if (shuffled())
        return positionShuffled(false);
    MoveToNextImage(*m_s.pics, *m_s.backs, m_settings.DisplaySequence, m_lastImageIndex, *m_s.memory, *m_s.random);
    skipUnavailable();
}

// What the records' present position shows: pictures and caption, not yet
// the effects.
slide::Slide ShowController::slideAtRecord()
{
    slide::Slide next;
    next.frameNum = m_settings.Frames ? m_s.pics->field(QStringLiteral("FrameNum")) : QVariant(0);
    next.backgrounds = m_settings.Backgrounds;
    if (m_settings.Backgrounds) {
        next.background = m_s.backs->blob(QStringLiteral("Background"));
        // A server out of reach for a while: the slide keeps the background
        // it can have rather than going to black.
        if (next.background.isEmpty() && m_s.backs->lastReadFailed())
            next.background = m_lastBackground;
        else
            m_lastBackground = next.background;
    }
    const QVariant fileName = m_s.pics->field(QStringLiteral("FileName"));
    if (fileName.isNull() || fileName.toString().isEmpty()) {
        next.pictureBytes = m_s.pics->blob(QStringLiteral("Image"));
    } else {
        next.pictureFile = fileName.toString();
        next.skipIfUnloadable = folders::isFolderCollection(m_s.pics->field(QStringLiteral("Collection")).toLongLong());
    }
    next.caption
        = slide::captionText(m_s.pics->field(QStringLiteral("Title")), m_s.pics->field(QStringLiteral("Artist")),
                             m_s.pics->field(QStringLiteral("Model")));
    return next;
}

void ShowController::moveAhead()
{
    m_aheadPending = false;
    if (m_reopen || m_movedAhead || m_change.isRunning())
        return;
    moveToNextImage();
    m_movedAhead = true;
    m_change.preload(slideAtRecord());
}

void ShowController::ShowSlide()
{
    if (m_ended)
        return;
    m_aheadPending = false;
    m_s.stage->raiseShow();
    if (m_s.colourCount <= 256 && !m_paletteOrderDone)
        m_s.stage->stackBackground(m_settings.Backgrounds && m_settings.Flashing);
    m_paletteOrderDone = true;

    const slide::EffectOptions options{m_settings.Effects, m_settings.BackSequence, m_settings.BackEffect,
                                       m_settings.EffectSequence};
    const slide::EffectChoice effects = slide::chooseEffects(options, m_s.pics->field(QStringLiteral("Effect")),
                                                             m_s.memory->LastRandomEffect, *m_s.random);
    std::optional<PreparedSlide> prepared = std::exchange(m_preparedSlide, std::nullopt);
    if (prepared
        && (prepared->pictureId != m_s.pics->field(QStringLiteral("ID"))
            || prepared->backgroundId != m_s.backs->field(QStringLiteral("ID"))))
        prepared.reset();
    slide::Slide next = prepared ? std::move(prepared->slide) : slideAtRecord();
    const bool readFailed = prepared ? prepared->readFailed : m_s.pics->lastReadFailed();
    if (next.pictureFile.isEmpty() && next.pictureBytes.isEmpty() && readFailed) {
        // A stored picture the database cannot give now is passed over like
        // a folder's file that has gone: the show keeps to the pictures it
        // can show instead of changing to an empty frame.
        QTimer::singleShot(0, this, &ShowController::pictureUnavailable);
        return;
    }
    Q_EMIT slideChanging();
    m_changePicture = !next.pictureFile.isEmpty() ? next.pictureFile
        : !next.pictureBytes.isEmpty()            ? QStringLiteral("stored")
                                                  : QStringLiteral("none");
    next.backEffect = effects.back;
    next.pictureEffect = effects.picture;
    m_changeCaption = next.caption;
    m_changeEffect = effects.picture;
    m_change.start(next);
}

void ShowController::slideComplete()
{
    if (m_ended)
        return;
    ++m_slidesShown;
    m_skips = 0;
    m_slidePicture = m_changePicture;
    m_slideCaption = m_changeCaption;
    m_slideEffect = m_changeEffect;
    if (m_musicPending) {
        // Opening the sound device and a soundfont takes a while: the
        // complete slide is painted first (repaints are posted at low
        // priority, so this waits a frame rather than for a zero timer).
        QTimer::singleShot(16, this, [this] {
            if (m_musicPending && !m_ended) {
                m_musicPending = false;
                startPlayNextSong();
            }
        });
    }
    // The next picture is chosen and decodes while this slide is on screen,
    // so the change after the delay does not wait for it. With more than a
    // tick to go that starts a few ticks before the change (on the first
    // tick at the latest): shows starting together on several screens (one
    // process each) all get their first slide up before any of them
    // prepares its second, and no decoded picture waits a minute in memory.
    m_aheadPending = !m_reopen && !m_movedAhead;
    if (m_aheadPending && m_settings.Delay <= 1)
        moveAhead();
    m_s.ticker->setInterval(TickMs);
    Q_EMIT slideShown();
    // A slide without a picture, and pictures came while it was changing
    // (the first rows of a folder being read): the picture comes at once.
    if (m_slidePicture == QLatin1String("none") && m_lastImageIndex >= 0 && !m_reopen) {
        QTimer::singleShot(0, this, [this] {
            if (m_ended || m_change.isRunning() || m_slidePicture != QLatin1String("none"))
                return;
            m_s.ticker->setInterval(0);
            m_movedAhead = false;
            ShowSlide();
        });
    }
}

} // namespace show
