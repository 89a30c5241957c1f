// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowController.h"

#include "kit/SoundControl.h"
#include "platform/Clock.h"

#include <QPointer>

namespace show {

namespace {
constexpr int TickMs = 1000;
}

ShowController::ShowController(const ShowServices &services, const SaverSettings &settings, QObject *parent)
    : QObject(parent), m_s(services), m_settings(settings)
{
    m_guard.setSingleShot(true);
    m_guard.setInterval(20000);
    connect(&m_guard, &QTimer::timeout, this, &ShowController::stepTimedOut);
    connect(m_s.ticker, &Ticker::timeout, this, &ShowController::tick);
    connect(m_s.stage, &SlideStage::transitionFinished, this, &ShowController::transitionFinished);
    connect(m_s.pictures, &PictureSource::finished, this, &ShowController::pictureLoaded);
    connect(m_s.sound, &SoundControl::playbackFinished, this, &ShowController::playbackFinished);
}

void ShowController::activate()
{
    if (m_ended)
        return;
    m_s.ticker->setInterval(0);
    m_s.sound->setCommand(SoundControl::Close);
    m_s.stage->setBackground(QImage());
    m_backgroundSet = false;

    m_s.pics->refresh();
    m_s.backs->refresh();
    m_s.songs->refresh();
    m_lastSongIndex = lastIndexOf(*m_s.songs);
    m_lastImageIndex = lastIndexOf(*m_s.pics);
    positionFirstImage(*m_s.pics, *m_s.backs, m_settings.DisplaySequence, m_lastImageIndex, *m_s.random);

    ShowSlide();
    if (m_settings.Music)
        startPlayNextSong();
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
    const bool moved = CheckForEnd(m_s.cursorPos(), *m_s.lastAccepted);
    if (tickBringsSlide(*m_s.memory, m_settings.Delay, moved)) {
        MoveToNextImage(*m_s.pics, *m_s.backs, m_settings.DisplaySequence, m_lastImageIndex, *m_s.memory,
                        *m_s.random);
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

void ShowController::keyPressed() { EndShow(); }

void ShowController::EndShow()
{
    // A key or move while the password box is open must not open a second one.
    if (m_ended || m_asking)
        return;
    if (m_s.usePassword) {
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
    m_s.ticker->setInterval(0);
    m_s.sound->setCommand(SoundControl::Close);
    m_guard.stop();
    if (m_pendingLoad)
        m_s.pictures->cancel(m_pendingLoad);
    m_pendingLoad = 0;
    m_step = Step::Idle;
    Q_EMIT showEnded();
}

void ShowController::startPlayNextSong()
{
    const MusicOptions options{m_settings.PlayOrder, m_settings.PlayOnce};
    const auto song = PlayNextSong(*m_s.songs, options, m_lastSongIndex, m_s.stage->isShown(), *m_s.memory,
                                   *m_s.random);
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

QSize ShowController::pictureRoom() const
{
    const QSize screen = m_s.stage->screenSize();
    return QSize(screen.width(), std::max(1, screen.height() - m_s.stage->marqueeHeight()));
}

void ShowController::ShowSlide()
{
    if (m_ended)
        return;
    m_s.stage->raiseShow();
    if (m_s.colourCount <= 256 && !m_paletteOrderDone)
        m_s.stage->stackBackground(m_settings.Backgrounds && m_settings.Flashing);
    m_paletteOrderDone = true;

    const EffectOptions options{m_settings.Effects, m_settings.BackSequence, m_settings.BackEffect,
                                m_settings.EffectSequence};
    const EffectChoice effects = chooseEffects(options, m_s.pics->field(QStringLiteral("Effect")),
                                               *m_s.memory, *m_s.random);
    m_s.stage->setEffect(Layer::Back, effects.back);
    if (effects.picture)
        m_s.stage->setEffect(Layer::Picture, *effects.picture);

    m_s.stage->hidePicture();
    waitFor(Step::BackOut);
    // Redrawing the plain black start picture changes nothing on screen, so
    // the first slide of a show goes straight on.
    if (!m_backgroundSet)
        return advance();
    m_s.stage->play(Layer::Back);
}

void ShowController::waitFor(Step step)
{
    m_step = step;
    m_guard.start();
}

void ShowController::transitionFinished(Layer layer)
{
    const bool awaited = (layer == Layer::Back && (m_step == Step::BackOut || m_step == Step::BackIn))
        || (layer == Layer::Picture && m_step == Step::PictureIn);
    if (awaited && !m_ended)
        advance();
}

void ShowController::pictureLoaded(quint64 id, const QImage &image)
{
    if (m_ended || id != m_pendingLoad || (m_step != Step::LoadBack && m_step != Step::LoadPicture))
        return;
    m_pendingLoad = 0;
    advance(image);
}

void ShowController::stepTimedOut()
{
    if (m_ended || m_step == Step::Idle)
        return;
    if (m_pendingLoad) {
        m_s.pictures->cancel(m_pendingLoad);
        m_pendingLoad = 0;
    }
    advance();
}

// Runs the steps after the one that has just reported, up to the next one
// that must wait.
void ShowController::advance(const QImage &loaded)
{
    m_guard.stop();
    switch (m_step) {
    case Step::Idle:
        return;
    case Step::BackOut: {
        m_s.stage->applyPictureFrame(m_settings.Frames ? m_s.pics->field(QStringLiteral("FrameNum"))
                                                       : QVariant(0));
        const QByteArray bytes = m_settings.Backgrounds ? m_s.backs->blob(QStringLiteral("Background"))
                                                        : QByteArray();
        if (!bytes.isEmpty()) {
            waitFor(Step::LoadBack);
            m_pendingLoad = m_s.pictures->requestBytes(bytes, m_s.stage->screenSize());
            return;
        }
        m_step = Step::LoadBack;
        return advance();
    }
    case Step::LoadBack:
        m_s.stage->setBackground(loaded);
        m_backgroundSet = true;
        waitFor(Step::BackIn);
        m_s.stage->play(Layer::Back);
        return;
    case Step::BackIn: {
        const QVariant fileName = m_s.pics->field(QStringLiteral("FileName"));
        const bool stored = fileName.isNull() || fileName.toString().isEmpty();
        const QByteArray bytes = stored ? m_s.pics->blob(QStringLiteral("Image")) : QByteArray();
        if (!stored || !bytes.isEmpty()) {
            waitFor(Step::LoadPicture);
            m_pendingLoad = stored ? m_s.pictures->requestBytes(bytes, pictureRoom())
                                   : m_s.pictures->requestFile(fileName.toString(), pictureRoom());
            return;
        }
        m_step = Step::LoadPicture;
        return advance();
    }
    case Step::LoadPicture:
        m_s.stage->setPicture(loaded, PlacePicture(loaded.size(), m_s.stage->screenSize(),
                                                   m_s.stage->marqueeHeight()));
        waitFor(Step::PictureIn);
        m_s.stage->play(Layer::Picture);
        return;
    case Step::PictureIn:
        m_step = Step::Idle;
        m_s.stage->setCaption(captionText(m_s.pics->field(QStringLiteral("Title")),
                                          m_s.pics->field(QStringLiteral("Artist")),
                                          m_s.pics->field(QStringLiteral("Model"))));
        m_s.stage->pictureSwitchOff();
        ++m_slidesShown;
        m_s.ticker->setInterval(TickMs);
        Q_EMIT slideShown();
        return;
    }
}

} // namespace show
