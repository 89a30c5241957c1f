// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "slide/SlideStage.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>

#include <optional>

class FxImage;
class FxLabel;

namespace library {

// Decodes through the shared picture loader, off the user-interface thread.
class LoaderPictures final : public slide::PictureSource
{
    Q_OBJECT
public:
    explicit LoaderPictures(QObject *parent = nullptr);
    quint64 requestFile(const QString &path, QSize bounding, int frame) override;
    quint64 requestBytes(const QByteArray &bytes, QSize bounding, PictureFit fit, int frame) override;
    void cancel(quint64 id) override;

    // Starts decoding the picture a request is about to ask for, so the
    // decode runs while the background comes in; the request then takes it
    // over (or its finished picture). A new prefetch drops the previous one.
    void prefetchFile(const QString &path, QSize bounding);
    void prefetchBytes(const QByteArray &bytes, QSize bounding);

private:
    struct Prefetch
    {
        QString path;
        QByteArray bytes;
        QSize bounding;
        quint64 id = 0;
        bool done = false;
        bool taken = false;
        QImage image;
    };
    void dropPrefetch();
    quint64 takePrefetch(const QString &path, const QByteArray &bytes, QSize bounding);
    quint64 answerLater(const QImage &image);
    Prefetch m_prefetch;

    // The last pictures decoded, so a background shared by the pictures of
    // a collection is decoded once, not at every slider step, and a picture
    // shown again with another effect or frame comes in at once.
    struct Cached
    {
        size_t key = 0;
        QSize bounding;
        PictureFit fit = PictureFit::Within;
        int frame = 0;
        QByteArray bytes;
        QString path;
        qint64 modified = 0; // the file's time, for a path
        QImage image;
    };
    std::optional<QImage> cachedFile(const QString &path, QSize bounding, int frame) const;
    void remember(Cached entry);
    QList<Cached> m_cache;
    QHash<quint64, Cached> m_pending;
    QSet<quint64> m_cancelled;
    quint64 m_nextLocal = 1ull << 62;
};

// The Collection Editor's preview as the slide steps drive it. It differs
// from the show's screen where the editor's preview does: both transitions
// run slower, the background plays once (when its new picture is in
// place), the picture is fitted by FitPreviewPicture, and the caption is a
// line below the preview.
class PreviewStage final : public slide::SlideStage
{
    Q_OBJECT
public:
    PreviewStage(FxImage &back, FxImage &picture, FxLabel &caption, QWidget &window, int effectFactor,
                 QObject *parent = nullptr);

    QSize screenSize() const override;
    int marqueeHeight() const override { return 0; }
    int screenFrame() const override { return 0; }
    bool isShown() const override;
    void raiseShow() override { }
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

    // The Background Browser's try-out: a background comes in at once with
    // the preview's background effect; nothing is stored.
    void showBackground(const QImage &image);
    // Where the picture stands (logical pixels, inside the background).
    QRect pictureGeometry() const;
    void setEffectFactor(int factor) { m_effectFactor = factor; }

private:
    FxImage &control(slide::Layer layer) const;
    void answerLater(slide::Layer layer);

    FxImage &m_back;
    FxImage &m_picture;
    FxLabel &m_caption;
    QWidget &m_window;
    int m_effectFactor = 0;
    bool m_backChanged = false;
    // What the background shows (or is coming in to): a preview with the
    // same background skips a transition that would change nothing on
    // screen, so a new effect or frame shows without seconds of waiting.
    QImage m_backShown;
    bool m_playing = false;
};

} // namespace library
