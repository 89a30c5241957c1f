// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlideChange.h"

#include "SlideLogic.h"

namespace slide {

SlideChange::SlideChange(SlideStage &stage, PictureSource &pictures, QObject *parent)
    : QObject(parent), m_stage(stage), m_pictures(pictures)
{
    m_guard.setSingleShot(true);
    m_guard.setInterval(20000);
    connect(&m_guard, &QTimer::timeout, this, &SlideChange::stepTimedOut);
    connect(&m_stage, &SlideStage::transitionFinished, this, &SlideChange::transitionFinished);
    connect(&m_pictures, &PictureSource::finished, this, &SlideChange::pictureLoaded);
}

void SlideChange::clearStage()
{
    cancel();
    m_stage.setBackground(QImage());
    m_backgroundSet = false;
}

void SlideChange::start(const Slide &slide)
{
    cancel();
    m_slide = slide;
    m_stage.setEffect(Layer::Back, slide.backEffect);
    if (slide.pictureEffect)
        m_stage.setEffect(Layer::Picture, *slide.pictureEffect);

    m_stage.hidePicture();
    waitFor(Step::BackOut);
    // Redrawing the plain black start picture changes nothing on screen, so
    // the first slide goes straight on.
    if (!m_backgroundSet)
        return advance();
    m_stage.play(Layer::Back);
}

void SlideChange::cancel()
{
    m_guard.stop();
    if (m_pendingLoad)
        m_pictures.cancel(m_pendingLoad);
    m_pendingLoad = 0;
    m_step = Step::Idle;
}

QSize SlideChange::pictureRoom() const
{
    const QSize screen = m_stage.screenSize();
    return QSize(screen.width(), std::max(1, screen.height() - m_stage.marqueeHeight()));
}

void SlideChange::waitFor(Step step)
{
    m_step = step;
    m_guard.start();
}

void SlideChange::transitionFinished(Layer layer)
{
    const bool awaited = (layer == Layer::Back && (m_step == Step::BackOut || m_step == Step::BackIn))
        || (layer == Layer::Picture && m_step == Step::PictureIn);
    if (awaited)
        advance();
}

void SlideChange::pictureLoaded(quint64 id, const QImage &image)
{
    if (id != m_pendingLoad || (m_step != Step::LoadBack && m_step != Step::LoadPicture))
        return;
    m_pendingLoad = 0;
    advance(image);
}

void SlideChange::stepTimedOut()
{
    if (m_step == Step::Idle)
        return;
    if (m_pendingLoad) {
        m_pictures.cancel(m_pendingLoad);
        m_pendingLoad = 0;
    }
    advance();
}

// Runs the steps after the one that has just reported, up to the next one
// that must wait.
void SlideChange::advance(const QImage &loaded)
{
    m_guard.stop();
    switch (m_step) {
    case Step::Idle:
        return;
    case Step::BackOut:
        m_stage.applyPictureFrame(m_slide.frameNum);
        if (m_slide.backgrounds && !m_slide.background.isEmpty()) {
            waitFor(Step::LoadBack);
            m_pendingLoad = m_pictures.requestBytes(m_slide.background, m_stage.screenSize());
            return;
        }
        m_step = Step::LoadBack;
        return advance();
    case Step::LoadBack:
        m_stage.setBackground(loaded);
        m_backgroundSet = true;
        waitFor(Step::BackIn);
        m_stage.play(Layer::Back);
        return;
    case Step::BackIn: {
        const bool stored = m_slide.pictureFile.isEmpty();
        if (!stored || !m_slide.pictureBytes.isEmpty()) {
            waitFor(Step::LoadPicture);
            m_pendingLoad = stored ? m_pictures.requestBytes(m_slide.pictureBytes, pictureRoom())
                                   : m_pictures.requestFile(m_slide.pictureFile, pictureRoom());
            return;
        }
        m_step = Step::LoadPicture;
        return advance();
    }
    case Step::LoadPicture:
        m_stage.setPicture(loaded, PlacePicture(loaded.size(), m_stage.screenSize(), m_stage.marqueeHeight()));
        waitFor(Step::PictureIn);
        m_stage.play(Layer::Picture);
        return;
    case Step::PictureIn:
        m_step = Step::Idle;
        m_stage.setCaption(m_slide.caption);
        m_stage.pictureSwitchOff();
        m_slide = Slide();
        Q_EMIT finished();
        return;
    }
}

} // namespace slide
