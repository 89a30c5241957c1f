// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewStage.h"

#include "CollectionRules.h"

#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/PictureLoader.h"
#include "slide/EffectTable.h"
#include "slide/FrameStyles.h"

#include <QTimer>

#include <algorithm>

namespace library {

LoaderPictures::LoaderPictures(QObject *parent) : slide::PictureSource(parent)
{
    connect(&PictureLoader::shared(), &PictureLoader::finished, this,
            [this](quint64 id, const QImage &image, const QString &) { Q_EMIT finished(id, image); });
}

quint64 LoaderPictures::requestFile(const QString &path, QSize bounding)
{
    return PictureLoader::shared().request(path, bounding);
}

quint64 LoaderPictures::requestBytes(const QByteArray &bytes, QSize bounding)
{
    return PictureLoader::shared().requestBytes(bytes, bounding);
}

void LoaderPictures::cancel(quint64 id) { PictureLoader::shared().cancel(id); }

namespace {
QImage blackPicture()
{
    QImage black(32, 32, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}
} // namespace

PreviewStage::PreviewStage(FxImage &back, FxImage &picture, FxLabel &caption, QWidget &window, int effectFactor,
                           QObject *parent)
    : slide::SlideStage(parent), m_back(back), m_picture(picture), m_caption(caption), m_window(window),
      m_effectFactor(effectFactor)
{
    for (FxImage *fx : {&m_back, &m_picture}) {
        connect(fx, &FxImage::transitionFinished, this, [this, fx] {
            fx->setEffectSwitch(false);
            // A transition cut short by the next one's start answers the
            // earlier play, not the one being started.
            if (!m_playing)
                Q_EMIT transitionFinished(fx == &m_back ? slide::Layer::Back : slide::Layer::Picture);
        });
    }
}

FxImage &PreviewStage::control(slide::Layer layer) const
{
    return layer == slide::Layer::Back ? m_back : m_picture;
}

QSize PreviewStage::screenSize() const { return m_back.size() * m_window.devicePixelRatioF(); }

bool PreviewStage::isShown() const { return m_window.isVisible(); }

void PreviewStage::stackBackground(bool toBack)
{
    if (toBack)
        m_back.lower();
    else
        m_back.raise();
}

// The show's SetEffect, then the preview's slower pace: a longer step delay
// and a finer step. The pace starts from the control's plain values each
// time, so effects that keep the control's pace do not slow down further
// with every preview.
void PreviewStage::setEffect(slide::Layer layer, int effect)
{
    FxImage &fx = control(layer);
    fx.setMDelay(0);
    fx.setMGrain(1);
    SetEffect(fx, effect, m_effectFactor);
    fx.setMDelay(fx.mDelay() + 15 - 3 * m_effectFactor);
    fx.setMGrain(std::max(1, fx.mGrain() - 1));
}

void PreviewStage::clear()
{
    hidePicture();
    m_back.setPicture(blackPicture());
    m_backChanged = false;
}

void PreviewStage::hidePicture()
{
    m_picture.setPlaySwitch(false);
    m_playing = true;  // hiding ends a running transition: no answer is owed for it
    m_picture.hide();
    m_playing = false;
}

void PreviewStage::answerLater(slide::Layer layer)
{
    QTimer::singleShot(0, this, [this, layer] { Q_EMIT transitionFinished(layer); });
}

void PreviewStage::play(slide::Layer layer)
{
    FxImage &fx = control(layer);
    // The preview's background plays once, when its new picture is in place;
    // a picture that failed to load is skipped.
    if ((layer == slide::Layer::Back && !m_backChanged)
        || (layer == slide::Layer::Picture && fx.picture().isNull())) {
        answerLater(layer);
        return;
    }
    if (layer == slide::Layer::Back)
        m_backChanged = false;
    m_playing = true;
    fx.setEffectSwitch(true);
    fx.setPlaySwitch(true);
    if (layer == slide::Layer::Picture && fx.isHidden())
        fx.show();  // appearing plays the transition
    else
        fx.run();
    m_playing = false;
}

void PreviewStage::applyPictureFrame(const QVariant &frameNum) { ApplyFrameStyle(m_picture, frameNum); }

void PreviewStage::setBackground(const QImage &image)
{
    m_back.setPicture(image.isNull() ? blackPicture() : image);
    m_backChanged = true;
}

void PreviewStage::setPicture(const QImage &image, const QRect &)
{
    m_picture.setPicture(image);
    const qreal dpr = m_window.devicePixelRatioF();
    const auto place = FitPreviewPicture(m_back.size() * dpr, image.size());
    if (!place) {
        m_picture.setGeometry(QRect());
        return;
    }
    m_picture.setGeometry(QRectF(place->x() / dpr, place->y() / dpr, place->width() / dpr,
                                 place->height() / dpr).toRect());
}

void PreviewStage::setCaption(const QString &text) { m_caption.setText(text); }

void PreviewStage::pictureSwitchOff() { m_picture.setPlaySwitch(false); }

void PreviewStage::showBackground(const QImage &image)
{
    m_back.setEffectSwitch(true);
    m_back.setPlaySwitch(true);
    m_back.setPicture(image.isNull() ? blackPicture() : image);
    m_playing = true;
    m_back.run();
    m_playing = false;
}

QRect PreviewStage::pictureGeometry() const { return m_picture.geometry(); }

} // namespace library
