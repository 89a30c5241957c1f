// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/PictureFit.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

namespace slide {

enum class Layer { Back, Picture };

// The show window's controls as the slide sequence drives them. The window
// implements it over its picture and caption controls; tests use a fake.
// play() must be answered by exactly one transitionFinished(layer) (also for
// a change without effect), on a later turn of the event loop.
class SlideStage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The primary screen in device pixels: the background's size.
    virtual QSize screenSize() const = 0;
    // Height of the caption line in device pixels; 0 while it is hidden.
    virtual int marqueeHeight() const = 0;
    // Thickness of the frame around the whole screen in device pixels.
    virtual int screenFrame() const = 0;
    // Thickness of the picture's frame of this style, in device pixels.
    virtual int pictureFrame(const QVariant &frameNum) const
    {
        Q_UNUSED(frameNum);
        return 0;
    }
    virtual bool isShown() const = 0;

    virtual void raiseShow() = 0;
    virtual void stackBackground(bool toBack) = 0;
    // SetEffect on the control with the show's EffectFactor.
    virtual void setEffect(Layer layer, int effect) = 0;
    // A black background and no picture, at once, without a transition.
    virtual void clear() = 0;
    // The background takes what is on screen now, the picture included, as
    // the start of its next transition; then the picture is hidden and let go.
    virtual void hidePicture() = 0;
    // Both switches on and the control's transition plays from what it shows
    // (or holds) to its picture.
    virtual void play(Layer layer) = 0;
    virtual void applyPictureFrame(const QVariant &frameNum) = 0;
    // The background's next picture; the screen keeps showing the present one
    // until play(Layer::Back). A null image is an empty background.
    virtual void setBackground(const QImage &image) = 0;
    // `place` is in device pixels.
    virtual void setPicture(const QImage &image, const QRect &place) = 0;
    virtual void setCaption(const QString &text) = 0;
    virtual void pictureSwitchOff() = 0;

Q_SIGNALS:
    void transitionFinished(slide::Layer layer);
};

// Picture decoding as the show asks for it; finished() is reported once per
// request that was not cancelled, with a null image on any failure. A
// picture to be framed gives its frame's width, which a picture shrunk to
// its room may come without (see PictureLoader); 0 for none.
class PictureSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual quint64 requestFile(const QString &path, QSize bounding, int frame) = 0;
    virtual quint64 requestBytes(const QByteArray &bytes, QSize bounding, PictureFit fit, int frame) = 0;
    virtual void cancel(quint64 id) = 0;

Q_SIGNALS:
    void finished(quint64 id, const QImage &image);
};

} // namespace slide
