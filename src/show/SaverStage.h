// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/SaverSettings.h"
#include "slide/SlideStage.h"

class frmSAVER;
class FxImage;
class FxLabel;

namespace show {

// Decodes through the shared loader, off the user-interface thread.
class LoaderPictures final : public slide::PictureSource
{
public:
    explicit LoaderPictures(QObject *parent = nullptr);
    quint64 requestFile(const QString &path, QSize bounding, int frame) override;
    quint64 requestBytes(const QByteArray &bytes, QSize bounding, PictureFit fit, int frame) override;
    void cancel(quint64 id) override;
};

// The show window's controls as the slide change drives them.
class SaverStage final : public slide::SlideStage
{
public:
    // The window's background, its picture (inside the background) and the
    // caption line.
    struct Controls
    {
        FxImage *back = nullptr;
        FxImage *picture = nullptr;
        FxLabel *caption = nullptr;
    };

    SaverStage(frmSAVER &window, const Controls &controls, const SaverSettings &settings);

    // Places the background over `primary` (the primary screen in the
    // window's logical coordinates), the caption along its bottom, and frames
    // the screen.
    void layOut(const QRect &primary);

    QSize screenSize() const override;
    int marqueeHeight() const override;
    int screenFrame() const override;
    int pictureFrame(const QVariant &frameNum) const override;
    bool isShown() const override;
    void raiseShow() override;
    void stackBackground(bool toBack) override;
    void setEffect(slide::Layer layer, int effect) override;
    void clear() override;
    void hidePicture() override;
    void play(slide::Layer layer) override;
    void applyPictureFrame(const QVariant &frameNum) override;
    void setBackground(const QImage &image) override;
    void setPicture(const QImage &image, const QRect &place) override;
    void setCaption(const QString &text) override;
    void pictureSwitchOff() override;

private:
    FxImage *control(slide::Layer layer) const;
    qreal dpr() const;

    frmSAVER &m_w;
    FxImage *m_back;
    FxImage *m_pic;
    FxLabel *m_caption;
    const SaverSettings &m_settings;
};

} // namespace show
