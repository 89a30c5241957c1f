// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaverStage.h"

#include "frmSAVER.h"

#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/PictureLoader.h"
#include "slide/EffectTable.h"
#include "slide/FrameStyles.h"

#include <QApplication>

namespace show {

using slide::Layer;

LoaderPictures::LoaderPictures(QObject *parent) : PictureSource(parent)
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

SaverStage::SaverStage(frmSAVER &window, const SaverSettings &settings)
    : SlideStage(&window), m_w(window), m_settings(settings)
{
    for (FxImage *fx : {m_w.fxBACK, m_w.fxPIC}) {
        connect(fx, &FxImage::transitionFinished, this, [this, fx] {
            fx->setEffectSwitch(false);
            fx->setPlaySwitch(false);
            Q_EMIT transitionFinished(fx == m_w.fxBACK ? Layer::Back : Layer::Picture);
        });
    }
}

FxImage *SaverStage::control(Layer layer) const { return layer == Layer::Back ? m_w.fxBACK : m_w.fxPIC; }

QSize SaverStage::screenSize() const { return m_w.fxBACK->size() * m_w.devicePixelRatioF(); }

int SaverStage::marqueeHeight() const
{
    return m_settings.Marquee ? int(m_w.fxMarquee->height() * m_w.devicePixelRatioF()) : 0;
}

bool SaverStage::isShown() const { return m_w.isVisible(); }

void SaverStage::raiseShow()
{
    if (QApplication::activeWindow() != &m_w) {
        m_w.raise();
        m_w.activateWindow();
    }
}

void SaverStage::stackBackground(bool toBack)
{
    if (toBack)
        m_w.fxBACK->lower();
    else
        m_w.fxBACK->raise();
}

void SaverStage::setEffect(Layer layer, int effect) { SetEffect(*control(layer), effect, m_settings.EffectFactor); }

void SaverStage::hidePicture()
{
    m_w.fxPIC->setPlaySwitch(false);
    m_w.fxPIC->hide();
}

void SaverStage::play(Layer layer)
{
    FxImage *fx = control(layer);
    fx->setEffectSwitch(true);
    fx->setPlaySwitch(true);
    if (layer == Layer::Picture && fx->isHidden())
        fx->show(); // appearing plays the transition
    else
        fx->run();
}

void SaverStage::applyPictureFrame(const QVariant &frameNum) { ApplyFrameStyle(*m_w.fxPIC, frameNum); }

void SaverStage::setBackground(const QImage &image)
{
    m_w.fxBACK->setPicture(m_settings.Backgrounds ? image : blackPicture());
}

void SaverStage::setPicture(const QImage &image, const QRect &place)
{
    m_w.fxPIC->setPicture(image);
    const qreal dpr = m_w.devicePixelRatioF();
    m_w.fxPIC->setGeometry(
        QRectF(place.x() / dpr, place.y() / dpr, place.width() / dpr, place.height() / dpr).toRect());
}

void SaverStage::setCaption(const QString &text) { m_w.fxMarquee->setText(text); }

void SaverStage::pictureSwitchOff() { m_w.fxPIC->setPlaySwitch(false); }

} // namespace show
