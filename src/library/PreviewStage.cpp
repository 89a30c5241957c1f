// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewStage.h"

#include "CollectionRules.h"

#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "kit/PictureLoader.h"
#include "kit/EffectTable.h"
#include "slide/FrameStyles.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace library {

namespace {
// remember keeps at most this many decoded pictures, newest first; an older entry falls off the
// end when a new one is added.
constexpr int kCacheSize = 3;

// Milliseconds since the epoch of the file's last change; a cached file picture only counts while
// this still matches, so an edited file is decoded again.
qint64 fileTime(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}
} // namespace

LoaderPictures::LoaderPictures(QObject *parent)
    : slide::PictureSource(parent)
{
    // A decode that is the current prefetch is stored on it and, for a file, remembered in the
    // cache; it is emitted only once a request has taken it, otherwise it is held back. Any other
    // decode is emitted after a pending entry is filled in.
    connect(&PictureLoader::shared(), &PictureLoader::finished, this,
            [this](quint64 id, const QImage &image, const QString &) {
                // The id 0 check keeps a reset prefetch, whose id is 0, from matching.
                if (id == m_prefetch.id && id != 0) {
                    m_prefetch.done = true;
                    m_prefetch.image = image;
                    if (!m_prefetch.path.isEmpty() && !image.isNull()) {
                        Cached entry;
                        // Only a file prefetch is cached, with frame 0 and the default fit; a
                        // bytes prefetch leaves the path empty and is not remembered.
                        entry.key = qHash(m_prefetch.path);
                        entry.bounding = m_prefetch.bounding;
                        entry.path = m_prefetch.path;
                        entry.modified = fileTime(m_prefetch.path);
                        entry.image = image;
                        remember(std::move(entry));
                    }
                    if (!m_prefetch.taken)
                        return; // kept until the request asks for it
                }
                // A failed decode (null image) is not cached but is still emitted, so the
                // requester always hears back.
                const auto it = m_pending.find(id);
                if (it != m_pending.end()) {
                    Cached entry = std::move(*it);
                    m_pending.erase(it);
                    if (!image.isNull()) {
                        entry.image = image;
                        remember(std::move(entry));
                    }
                }
                Q_EMIT finished(id, image);
            });
}

void LoaderPictures::remember(Cached entry)
{
    // Newest first: the lookups scan from the front, and trimming removes the oldest.
    m_cache.prepend(std::move(entry));
    while (m_cache.size() > kCacheSize)
        m_cache.removeLast();
}

quint64 LoaderPictures::answerLater(const QImage &image)
{
    // Local ids count up from 1 << 62; cancel tells them apart from loader ids by that bound.
    const quint64 id = m_nextLocal++;
    // Emitting on a later turn lets the caller store the id before finished arrives; a cancelled
    // id is taken out of the set and not emitted.
    QTimer::singleShot(0, this, [this, id, image] {
        if (m_cancelled.remove(id) == 0)
            Q_EMIT finished(id, image);
    });
    return id;
}

void LoaderPictures::dropPrefetch()
{
    // The loader is cancelled only while the decode still runs and no request owns its id; once
    // taken, the request's own cancel handles it.
    if (m_prefetch.id && !m_prefetch.done && !m_prefetch.taken)
        PictureLoader::shared().cancel(m_prefetch.id);
    m_prefetch = Prefetch();
}

quint64 LoaderPictures::takePrefetch(const QString &path, const QByteArray &bytes, QSize bounding)
{
    // The match must be exact: a file request passes empty bytes and a bytes request an empty
    // path, so a file prefetch never serves a bytes request or the reverse.
    if (!m_prefetch.id || m_prefetch.taken || m_prefetch.bounding != bounding || m_prefetch.path != path
        || m_prefetch.bytes != bytes)
        return 0;
    m_prefetch.taken = true;
    // Already decoded: the held picture is handed over under a fresh local id and the prefetch is
    // cleared.
    if (m_prefetch.done) {
        const QImage image = m_prefetch.image;
        m_prefetch = Prefetch();
        return answerLater(image);
    }
    // The handler sees taken and emits finished under this id.
    return m_prefetch.id; // its decode reports under this id
}

void LoaderPictures::prefetchFile(const QString &path, QSize bounding)
{
    dropPrefetch();
    // Cached at frame 0 with this bounding, so no decode is needed.
    if (cachedFile(path, bounding, 0))
        return; // the request will be answered from the cache
    m_prefetch.path = path;
    m_prefetch.bounding = bounding;
    m_prefetch.id = PictureLoader::shared().request(path, bounding);
}

void LoaderPictures::prefetchBytes(const QByteArray &bytes, QSize bounding)
{
    dropPrefetch();
    m_prefetch.bytes = bytes;
    m_prefetch.bounding = bounding;
    // Unlike a file, a bytes prefetch does not check the cache first.
    m_prefetch.id = PictureLoader::shared().requestBytes(bytes, bounding);
}

std::optional<QImage> LoaderPictures::cachedFile(const QString &path, QSize bounding, int frame) const
{
    for (const Cached &c : m_cache) {
        // Each candidate reads the file's time again, so a file changed since it was cached no
        // longer matches.
        if (!c.path.isEmpty() && c.path == path && c.bounding == bounding && c.frame == frame
            && c.modified == fileTime(path))
            return c.image;
    }
    return std::nullopt;
}

quint64 LoaderPictures::requestFile(const QString &path, QSize bounding, int frame)
{
    // A picture fetched ahead comes whole, which serves as well.
    if (const quint64 id = takePrefetch(path, {}, bounding))
        return id;
    if (const auto image = cachedFile(path, bounding, frame))
        return answerLater(*image);
    // The pending entry is completed with the image by the finished handler and then cached.
    const quint64 id = PictureLoader::shared().request(path, bounding, frame);
    Cached entry;
    entry.key = qHash(path);
    entry.bounding = bounding;
    entry.frame = frame;
    entry.path = path;
    entry.modified = fileTime(path);
    m_pending.insert(id, entry);
    return id;
}

quint64 LoaderPictures::requestBytes(const QByteArray &bytes, QSize bounding, PictureFit fit, int frame)
{
    // Only pictures are fetched ahead, and they fit within their room.
    if (fit == PictureFit::Within) {
        if (const quint64 id = takePrefetch({}, bytes, bounding))
            return id;
    }
    // The hash is compared before the full bytes as a quick filter.
    const size_t key = qHash(bytes);
    for (const Cached &c : std::as_const(m_cache)) {
        if (c.key == key && c.bounding == bounding && c.fit == fit && c.frame == frame && c.bytes == bytes) {
            // Answered on a later turn of the event loop, like a decode.
            return answerLater(c.image);
        }
    }
    const quint64 id = PictureLoader::shared().requestBytes(bytes, bounding, fit, frame);
    Cached entry;
    entry.key = key;
    entry.bounding = bounding;
    entry.fit = fit;
    entry.frame = frame;
    entry.bytes = bytes;
    m_pending.insert(id, entry);
    return id;
}

void LoaderPictures::cancel(quint64 id)
{
    // A local id: marking it makes the queued answer drop silently.
    if (id >= (1ull << 62)) {
        m_cancelled.insert(id);
        return;
    }
    if (id == m_prefetch.id) {
        // Clearing taken lets dropPrefetch cancel the loader's decode if it is still running.
        m_prefetch.taken = false;
        dropPrefetch();
        return;
    }
    m_pending.remove(id);
    PictureLoader::shared().cancel(id);
}

namespace {
QImage blackPicture()
{
    // Stands in for a missing background so the layer never shows an empty picture.
    QImage black(32, 32, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}
} // namespace

PreviewStage::PreviewStage(FxImage &back, FxImage &picture, FxLabel &caption, QWidget &window, int effectFactor,
                           QObject *parent)
    : slide::SlideStage(parent)
    , m_back(back)
    , m_picture(picture)
    , m_caption(caption)
    , m_window(window)
    , m_effectFactor(effectFactor)
{
    for (FxImage *fx : {&m_back, &m_picture}) {
        connect(fx, &FxImage::transitionFinished, this, [this, fx] {
            // The effect switch goes off after every transition, whether or not an answer is
            // emitted.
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

QSize PreviewStage::screenSize() const
{
    // The background's size in device pixels, for example 400×300 logical at ratio 2 gives
    // 800×600.
    return m_back.size() * m_window.devicePixelRatioF();
}

bool PreviewStage::isShown() const
{
    return m_window.isVisible();
}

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
    // Worked example: with effectFactor 2, if SetEffect leaves delay 10 and grain 3, the preview
    // uses delay 10 + 15 − 6 = 19 and grain 2; grain never drops below 1.
    fx.setMDelay(fx.mDelay() + 15 - 3 * m_effectFactor);
    fx.setMGrain(std::max(1, fx.mGrain() - 1));
}

void PreviewStage::clear()
{
    hidePicture();
    // m_backChanged is cleared, so the next Back play is skipped unless setBackground brings a
    // different picture.
    m_backShown = blackPicture();
    m_back.setPicture(m_backShown);
    m_backChanged = false;
}

void PreviewStage::hidePicture()
{
    m_picture.setPlaySwitch(false);
    // The handler checks m_playing, so a transition ended by hide emits nothing.
    m_playing = true; // hiding ends a running transition: no answer is owed for it
    m_picture.hide();
    m_playing = false;
}

void PreviewStage::answerLater(slide::Layer layer)
{
    // A skipped play still owes a transitionFinished; sending it on a later turn keeps the order
    // the same as for a real transition.
    QTimer::singleShot(0, this, [this, layer] { Q_EMIT transitionFinished(layer); });
}

void PreviewStage::play(slide::Layer layer)
{
    FxImage &fx = control(layer);
    // The preview's background plays once, when its new picture is in place;
    // a picture that failed to load is skipped.
    if ((layer == slide::Layer::Back && !m_backChanged) || (layer == slide::Layer::Picture && fx.picture().isNull())) {
        answerLater(layer);
        return;
    }
    if (layer == slide::Layer::Back)
        m_backChanged = false;
    // m_playing brackets only the synchronous start, so a finished signal raised while the new
    // transition starts is not emitted.
    m_playing = true;
    fx.setEffectSwitch(true);
    fx.setPlaySwitch(true);
    if (layer == slide::Layer::Picture && fx.isHidden())
        fx.show(); // appearing plays the transition
    else
        fx.run();
    m_playing = false;
}

void PreviewStage::applyPictureFrame(const QVariant &frameNum)
{
    ApplyFrameStyle(m_picture, frameNum);
}

void PreviewStage::setBackground(const QImage &image)
{
    const QImage next = image.isNull() ? blackPicture() : image;
    // The shared-data key is checked first as a quick test, then the pixels; an equal picture
    // leaves m_backChanged false, so the next Back play answers at once.
    if (!m_backShown.isNull() && (next.cacheKey() == m_backShown.cacheKey() || next == m_backShown)) {
        m_backChanged = false;
        return;
    }
    m_backShown = next;
    m_back.setPicture(next);
    m_backChanged = true;
}

void PreviewStage::setPicture(const QImage &image, const QRect &)
{
    m_picture.setPicture(image);
    const qreal dpr = m_window.devicePixelRatioF();
    // Fitted in device pixels; without a place the picture gets an empty geometry. The place
    // argument is not used.
    const auto place = FitPreviewPicture(m_back.size() * dpr, image.size());
    if (!place) {
        m_picture.setGeometry(QRect());
        return;
    }
    // Back to logical pixels: at ratio 2, a place of (100, 40, 400, 300) becomes (50, 20, 200,
    // 150).
    m_picture.setGeometry(
        QRectF(place->x() / dpr, place->y() / dpr, place->width() / dpr, place->height() / dpr).toRect());
}

void PreviewStage::setCaption(const QString &text)
{
    m_caption.setText(text);
}

void PreviewStage::pictureSwitchOff()
{
    m_picture.setPlaySwitch(false);
}

void PreviewStage::showBackground(const QImage &image)
{
    // Plays at once without touching m_backChanged; storing m_backShown lets a following
    // setBackground of the same picture skip its transition.
    m_back.setEffectSwitch(true);
    m_back.setPlaySwitch(true);
    m_backShown = image.isNull() ? blackPicture() : image;
    m_back.setPicture(m_backShown);
    m_playing = true;
    m_back.run();
    m_playing = false;
}

QRect PreviewStage::pictureGeometry() const
{
    return m_picture.geometry();
}

} // namespace library
