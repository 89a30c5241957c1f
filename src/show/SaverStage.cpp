// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaverStage.h"

#include "frmSAVER.h"

#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/PictureLoader.h"
#include "kit/EffectTable.h"
#include "slide/FrameStyles.h"

#include <QApplication>

#include <cmath>

namespace show {

using slide::Layer;

LoaderPictures::LoaderPictures(QObject *parent)
    : PictureSource(parent)
{
    connect(&PictureLoader::shared(), &PictureLoader::finished, this,
            [this](quint64 id, const QImage &image, const QString &) { Q_EMIT finished(id, image); });
}

quint64 LoaderPictures::requestFile(const QString &path, QSize bounding, int frame)
{
    return PictureLoader::shared().request(path, bounding, frame);
}

quint64 LoaderPictures::requestBytes(const QByteArray &bytes, QSize bounding, PictureFit fit, int frame)
{
    return PictureLoader::shared().requestBytes(bytes, bounding, fit, frame);
}

void LoaderPictures::cancel(quint64 id)
{
    PictureLoader::shared().cancel(id);
}

namespace {

QImage blackPicture()
{
    QImage black(32, 32, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

} // namespace

SaverStage::SaverStage(frmSAVER &window, const Controls &controls, const SaverSettings &settings)
    : SlideStage(&window)
    , m_w(window)
    , m_back(controls.back)
    , m_pic(controls.picture)
    , m_caption(controls.caption)
    , m_settings(settings)
{
    for (FxImage *fx : {m_back, m_pic}) {
        connect(fx, &FxImage::transitionFinished, this, [this, fx] {
            fx->setEffectSwitch(false);
            fx->setPlaySwitch(false);
            Q_EMIT transitionFinished(fx == m_back ? Layer::Back : Layer::Picture);
        });
    }
}

FxImage *SaverStage::control(Layer layer) const
{
    return layer == Layer::Back ? m_back : m_pic;
}

qreal SaverStage::dpr() const
{
    return m_w.devicePixelRatioF();
}

void SaverStage::layOut(const QRect &primary)
{
    m_back->setGeometry(primary);
    m_caption->setReferenceHeight(int(std::lround(primary.height() * dpr())));
    if (m_settings.Marquee) {
        m_caption->setGeometry(0, primary.height() - m_caption->height(), primary.width(), m_caption->height());
        m_caption->show();
    } else {
        m_caption->hide();
    }
    m_caption->update();
    ApplyFrameStyle(*m_back, m_settings.ScreenFrame ? 1 : 0);
}

QSize SaverStage::screenSize() const
{
    return (QSizeF(m_back->size()) * dpr()).toSize();
}

int SaverStage::marqueeHeight() const
{
    return m_settings.Marquee ? int(std::lround(m_caption->height() * dpr())) : 0;
}

int SaverStage::screenFrame() const
{
    return borderThickness(m_back->borderStyle());
}

int SaverStage::pictureFrame(const QVariant &frameNum) const
{
    return borderThickness(frameStyle(frameNumber(frameNum)));
}

bool SaverStage::isShown() const
{
    return m_w.isVisible();
}

void SaverStage::raiseShow()
{
    m_w.raiseShow();
}

void SaverStage::stackBackground(bool toBack)
{
    if (toBack)
        m_back->lower();
    else
        m_back->raise();
}

void SaverStage::setEffect(Layer layer, int effect)
{
    SetEffect(*control(layer), effect, m_settings.EffectFactor);
}

void SaverStage::clear()
{
    for (FxImage *fx : {m_back, m_pic}) {
        fx->setEffectSwitch(false);
        fx->setPlaySwitch(false);
    }
    m_pic->hide();
    m_pic->setPicture(QImage());
    m_back->setPicture(blackPicture());
}

void SaverStage::hidePicture()
{
    // The background's next transition starts from the screen as it is, so
    // its effect wipes the old picture off instead of it vanishing at once.
    // (Without an effect the background simply redraws: nothing to hold.)
    if (m_pic->isVisible() && m_back->mEffect() != 0)
        m_back->holdCurrentFrame();
    m_pic->setPlaySwitch(false);
    m_pic->hide();
    // Off screen, the old picture is not kept while the next one decodes.
    m_pic->setPicture(QImage());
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

void SaverStage::applyPictureFrame(const QVariant &frameNum)
{
    ApplyFrameStyle(*m_pic, frameNum);
}

void SaverStage::setBackground(const QImage &image)
{
    // With the switches on the control keeps showing its present picture
    // until play() runs the transition to the new one.
    m_back->setEffectSwitch(true);
    m_back->setPlaySwitch(true);
    m_back->setPicture(m_settings.Backgrounds ? image : blackPicture());
}

void SaverStage::setPicture(const QImage &image, const QRect &place)
{
    m_pic->setPicture(image);
    // The place is in device pixels; the widget is placed in logical ones.
    const qreal r = dpr();
    m_pic->setGeometry(QRectF(place.x() / r, place.y() / r, place.width() / r, place.height() / r).toRect());
}

void SaverStage::setCaption(const QString &text)
{
    m_caption->setText(text);
}

void SaverStage::pictureSwitchOff()
{
    m_pic->setPlaySwitch(false);
    // The last step of a change: the complete slide reaches the screen now,
    // before the report of it (and the music it may start) can hold up the
    // posted repaint.
    m_w.repaint();
}

} // namespace show
