// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlideChange.h"

#include "SlideLogic.h"

#include "kit/Transition.h"

#include <QtConcurrent/QtConcurrentRun>

namespace slide {

namespace {

// The frame an unloadable picture gets when no picture came before it.
constexpr QSize kEmptyPictureSize(320, 240);

} // namespace

SlideChange::SlideChange(SlideStage &stage, PictureSource &pictures, QObject *parent)
    : QObject(parent)
    , m_stage(stage)
    , m_pictures(pictures)
{
    m_guard.setSingleShot(true);
    m_guard.setInterval(20000);
    connect(&m_guard, &QTimer::timeout, this, &SlideChange::stepTimedOut);
    connect(&m_stage, &SlideStage::transitionFinished, this, &SlideChange::transitionFinished);
    connect(&m_pictures, &PictureSource::finished, this, &SlideChange::pictureLoaded);
}

void SlideChange::clearStage()
{
    stopChange();
    m_stage.clear();
    m_stageUsed = false;
}

void SlideChange::start(const Slide &slide)
{
    stopChange();
    m_slide = slide;

    // Both decodes start now, at the latest, and run while the background's
    // transitions play; pictures asked for ahead are taken over.
    std::optional<QImage> backArrived, pictureArrived;
    if (slide.backgrounds && !slide.background.isEmpty()) {
        m_backLoad
            = request(m_aheadBack, QString(), slide.background, m_stage.screenSize(), PictureFit::Fill, 0, backArrived);
    } else {
        dropAhead(m_aheadBack);
        m_back = QImage();
    }
    const QSize room = pictureRoom(m_stage.screenSize(), m_stage.marqueeHeight(), m_stage.screenFrame());
    const bool hasPicture = !slide.pictureFile.isEmpty() || !slide.pictureBytes.isEmpty();
    if (hasPicture) {
        m_pictureLoad = request(m_aheadPicture, slide.pictureFile,
                                slide.pictureFile.isEmpty() ? slide.pictureBytes : QByteArray(), room,
                                PictureFit::Within, pictureFrame(slide), pictureArrived);
    } else {
        dropAhead(m_aheadPicture);
        m_picture = QImage();
        placePicture(QSize());
    }
    if (backArrived)
        backgroundDecoded(*backArrived);
    if (slide.skipIfUnloadable && hasPicture) {
        // Nothing moves on the stage until the picture is known to load.
        if (!pictureArrived)
            return waitFor(Step::Probe);
        if (pictureArrived->isNull()) {
            // Reported from the event loop, not from inside start().
            const quint64 generation = m_generation;
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == m_generation)
                    skip();
            });
            m_step = Step::Probe;
            return;
        }
    }
    if (pictureArrived)
        pictureDecoded(*pictureArrived);
    begin();
}

// The stage's part of a change, once it is sure to be shown.
void SlideChange::begin()
{
    m_stage.setEffect(Layer::Back, m_slide.backEffect);
    if (m_slide.pictureEffect)
        m_stage.setEffect(Layer::Picture, *m_slide.pictureEffect);
    m_stage.hidePicture();
    waitFor(Step::BackOut);
    // On a stage that shows nothing yet there is no old picture to wipe off.
    if (!m_stageUsed)
        return advance();
    m_stage.play(Layer::Back);
}

void SlideChange::skip()
{
    stopChange();
    m_slide = Slide();
    Q_EMIT pictureUnavailable();
}

void SlideChange::preload(const Slide &upcoming)
{
    dropAhead();
    auto askAhead = [this](Ahead &ahead, const QString &file, const QByteArray &bytes, QSize bounding, PictureFit fit,
                           int frame) {
        ahead.file = file;
        ahead.bytes = bytes;
        ahead.bounding = bounding;
        ahead.fit = fit;
        ahead.frame = frame;
        ahead.id = ask(file, bytes, bounding, fit, frame);
    };
    if (upcoming.backgrounds && !upcoming.background.isEmpty())
        askAhead(m_aheadBack, QString(), upcoming.background, m_stage.screenSize(), PictureFit::Fill, 0);
    const QSize room = pictureRoom(m_stage.screenSize(), m_stage.marqueeHeight(), m_stage.screenFrame());
    if (!upcoming.pictureFile.isEmpty())
        askAhead(m_aheadPicture, upcoming.pictureFile, QByteArray(), room, PictureFit::Within, pictureFrame(upcoming));
    else if (!upcoming.pictureBytes.isEmpty())
        askAhead(m_aheadPicture, QString(), upcoming.pictureBytes, room, PictureFit::Within, pictureFrame(upcoming));
}

// A picture asked for ahead at the same size is taken over: the answer that
// came (in `arrived`) or the request still running. Anything else is asked
// for now.
quint64 SlideChange::request(Ahead &ahead, const QString &file, const QByteArray &bytes, QSize bounding, PictureFit fit,
                             int frame, std::optional<QImage> &arrived)
{
    const bool asked = ahead.id != 0 || ahead.image.has_value();
    if (asked && ahead.bounding == bounding && ahead.fit == fit && ahead.frame == frame && ahead.file == file
        && ahead.bytes == bytes) {
        const quint64 id = ahead.id;
        arrived = std::move(ahead.image);
        ahead = Ahead();
        return id;
    }
    dropAhead(ahead);
    return ask(file, bytes, bounding, fit, frame);
}

// A picture file, or else the picture's bytes. Backgrounds are always stored
// bytes: the decoder stretches one to the screen from the whole picture at
// once, so it is not scaled a second time here and keeps its detail.
// A picture gives its frame's width, so one shrunk to its room can come at
// its size inside the frame, scaled once.
quint64 SlideChange::ask(const QString &file, const QByteArray &bytes, QSize bounding, PictureFit fit, int frame)
{
    return file.isEmpty() ? m_pictures.requestBytes(bytes, bounding, fit, frame)
                          : m_pictures.requestFile(file, bounding, frame);
}

int SlideChange::pictureFrame(const Slide &slide) const
{
    return std::max(0, m_stage.pictureFrame(slide.frameNum));
}

void SlideChange::dropAhead(Ahead &ahead)
{
    if (ahead.id)
        m_pictures.cancel(ahead.id);
    ahead = Ahead();
}

void SlideChange::dropAhead()
{
    dropAhead(m_aheadBack);
    dropAhead(m_aheadPicture);
}

void SlideChange::cancelLoads()
{
    for (quint64 *id : {&m_backLoad, &m_pictureLoad}) {
        if (*id)
            m_pictures.cancel(*id);
        *id = 0;
    }
    // A preparation still running finishes on its own; its result is dropped.
    for (auto *watch : {&m_backPrep, &m_picturePrep}) {
        if (*watch) {
            (*watch)->disconnect(this);
            watch->release()->deleteLater();
        }
    }
}

void SlideChange::prepare(std::unique_ptr<QFutureWatcher<QImage>> &watch, const QImage &image, QSize size,
                          void (SlideChange::*ready)(const QImage &))
{
    // A picture that already has its shown size and a format the effects
    // draw from directly needs no worker (a screen-sized photo, typically).
    const bool asShown = image.size() == size
        && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied);
    if (!m_prepare || image.isNull() || size.isEmpty() || asShown)
        return (this->*ready)(image);
    watch = std::make_unique<QFutureWatcher<QImage>>();
    QFutureWatcher<QImage> *w = watch.get();
    connect(w, &QFutureWatcherBase::finished, this, [this, w, ready] { (this->*ready)(w->result()); });
    w->setFuture(QtConcurrent::run([image, size] { return toTransitionFormat(image, size); }));
}

void SlideChange::backgroundReady(const QImage &image)
{
    m_back = image;
    if (m_step == Step::LoadBack)
        advance();
}

void SlideChange::pictureReady(const QImage &image)
{
    m_picture = image;
    if (m_step == Step::LoadPicture)
        advance();
}

void SlideChange::cancel()
{
    stopChange();
    dropAhead();
}

void SlideChange::stopChange()
{
    ++m_generation;
    m_guard.stop();
    cancelLoads();
    m_back.reset();
    m_picture.reset();
    m_step = Step::Idle;
}

// Where the picture goes, by the size it was decoded at; an empty size (a
// picture that could not be loaded) takes the last picture's size.
void SlideChange::placePicture(QSize decoded)
{
    if (!decoded.isEmpty())
        m_lastPictureSize = decoded;
    const QSize natural = !decoded.isEmpty() ? decoded
        : m_lastPictureSize.isValid()        ? m_lastPictureSize
                                             : kEmptyPictureSize;
    m_place = PlacePicture(natural, m_stage.screenSize(), m_stage.marqueeHeight(), m_stage.screenFrame());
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
    if (id == 0)
        return;
    for (Ahead *ahead : {&m_aheadBack, &m_aheadPicture}) {
        if (id == ahead->id) {
            ahead->id = 0;
            ahead->image = image;
            return;
        }
    }
    if (m_step == Step::Idle)
        return;
    if (id == m_backLoad) {
        m_backLoad = 0;
        backgroundDecoded(image);
    } else if (id == m_pictureLoad) {
        m_pictureLoad = 0;
        if (m_step == Step::Probe) {
            if (image.isNull())
                return skip();
            pictureDecoded(image);
            return begin();
        }
        pictureDecoded(image);
    }
}

void SlideChange::backgroundDecoded(const QImage &image)
{
    prepare(m_backPrep, image, m_stage.screenSize(), &SlideChange::backgroundReady);
}

void SlideChange::pictureDecoded(const QImage &image)
{
    // A picture that came without its frame is placed by its size with it,
    // as it would have come whole.
    const int taken = image.isNull() ? 0 : std::max(0, image.text(QLatin1String(kFrameTakenKey)).toInt());
    placePicture(image.isNull() ? QSize() : image.size() + QSize(2 * taken, 2 * taken));
    const int frame = pictureFrame(m_slide);
    prepare(m_picturePrep, image, m_place.size() - QSize(2 * frame, 2 * frame), &SlideChange::pictureReady);
}

void SlideChange::stepTimedOut()
{
    if (m_step == Step::Idle)
        return;
    if (m_step == Step::Probe)
        return skip();
    // A decode that overran its time gives an empty picture.
    if (m_step == Step::LoadBack && !m_back) {
        m_pictures.cancel(m_backLoad);
        m_backLoad = 0;
        if (m_backPrep)
            m_backPrep->disconnect(this);
        m_back = QImage();
    } else if (m_step == Step::LoadPicture && !m_picture) {
        m_pictures.cancel(m_pictureLoad);
        m_pictureLoad = 0;
        if (m_picturePrep)
            m_picturePrep->disconnect(this);
        m_picture = QImage();
        placePicture(QSize());
    }
    advance();
}

// Runs the steps after the one that has just reported, up to the next one
// that must wait.
void SlideChange::advance()
{
    m_guard.stop();
    switch (m_step) {
    case Step::Idle:
    case Step::Probe: return;
    case Step::BackOut:
        m_stage.applyPictureFrame(m_slide.frameNum);
        m_step = Step::LoadBack;
        [[fallthrough]];
    case Step::LoadBack:
        if (!m_back)
            return waitFor(Step::LoadBack);
        m_stage.setBackground(*m_back);
        m_back.reset();
        m_stageUsed = true;
        waitFor(Step::BackIn);
        m_stage.play(Layer::Back);
        return;
    case Step::BackIn: m_step = Step::LoadPicture; [[fallthrough]];
    case Step::LoadPicture: {
        if (!m_picture)
            return waitFor(Step::LoadPicture);
        const QImage image = *m_picture;
        m_picture.reset();
        m_stage.setPicture(image, m_place);
        waitFor(Step::PictureIn);
        m_stage.play(Layer::Picture);
        return;
    }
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
