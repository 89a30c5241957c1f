// SPDX-License-Identifier: GPL-3.0-or-later
#include "FxImage.h"

#include "EffectTable.h"
#include "PictureLoader.h"
#include "Transition.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// One frame per display refresh.
constexpr int kFrameMs = 16;

// The largest size a loaded picture may be shown at: the biggest screen,
// enlarged as the show enlarges pictures on wide screens.
QSize loadBounds()
{
    // Starts at 1920 x 1080, so the bound is never smaller than that. expandedTo grows width and
    // height separately, so the two may come from different screens. The result is enlarged by
    // 6/5: for example, a largest screen of 3840 x 2160 gives 4608 x 2592.
    QSize largest(1920, 1080);
    for (const QScreen *s : QGuiApplication::screens()) {
        // A screen's size is in logical pixels; multiplying by its ratio gives device pixels.
        const QSize px = s->size() * s->devicePixelRatio();
        largest = largest.expandedTo(px);
    }
    return largest * 6 / 5;
}

} // namespace

// Mouse tracking lets mouseMoved be emitted with no button held. The precise timer calls tick
// about once per display refresh while a transition runs.
FxImage::FxImage(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAcceptDrops(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &FxImage::tick);
}

FxImage::~FxImage() = default;

// The picture is always stored. It is shown at once only when switchesOn() is false; otherwise it
// waits for run() or startTransition().
void FxImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    if (!switchesOn()) {
        setShown(picture);
        update();
    }
}

// Dropping the scaled copy makes shownScaled rebuild it for the new picture. A valid plain colour
// makes painting fill the area instead of drawing an image.
void FxImage::setShown(const QImage &picture)
{
    m_shown = picture;
    m_shownFill = plainColour(picture);
    m_shownScaled = QImage();
    m_hasShown = true;
}

void FxImage::clearPicture()
{
    setPicture(QImage());
}

// An empty path clears the picture instead of loading. Otherwise the load blocks, bounded by the
// largest screen.
void FxImage::setSourceFile(const QString &path)
{
    m_sourceFile = path;
    if (path.isEmpty()) {
        clearPicture();
        return;
    }
    setPicture(PictureLoader::shared().loadBlocking(path, loadBounds()));
}

void FxImage::setBorderStyle(const BorderStyle &style)
{
    m_border = style;
    update();
}

// Border widths are device pixels, like the sizes of the pictures, so a
// framed picture looks the same on a scaled (HiDPI) screen, only finer.
QRect FxImage::deviceRect() const
{
    // Each side is rounded on its own, so the rect may differ by a pixel from the exact logical
    // size times the ratio.
    const qreal dpr = devicePixelRatioF();
    return QRect(0, 0, int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
}

QRect FxImage::pictureRect() const
{
    const QRect d = devicePictureRect();
    if (d.isEmpty())
        return QRect();
    const qreal dpr = devicePixelRatioF();
    // toAlignedRect rounds outward so the logical rect covers every device pixel. At ratio 1.5, a
    // device rect at x 3 and 100 wide becomes x 2 and 67 wide.
    return QRectF(d.x() / dpr, d.y() / dpr, d.width() / dpr, d.height() / dpr).toAlignedRect();
}

QSize FxImage::devicePictureSize() const
{
    return devicePictureRect().size();
}

QRect FxImage::devicePictureRect() const
{
    // If the border eats the whole area, the adjusted rect is invalid and an empty rect is
    // returned. Callers test isEmpty to skip drawing.
    const int b = borderThickness(m_border);
    const QRect r = deviceRect().adjusted(b, b, -b, -b);
    return r.isValid() ? r : QRect();
}

const QImage &FxImage::shownScaled()
{
    const QSize px = devicePictureSize();
    // The scaled copy is rebuilt only when missing or when the device size changed. A plain-colour
    // picture is never scaled and yields a null image.
    if (!m_shown.isNull() && !m_shownFill.isValid() && (m_shownScaled.isNull() || m_shownScaled.size() != px))
        m_shownScaled = toTransitionFormat(m_shown, px);
    return m_shownScaled;
}

// Progress is the elapsed share of the duration, clamped. For example, a start at 1000 ms, a
// duration of 800 ms and a now of 1400 ms give 0.5.
double FxImage::transitionProgress() const
{
    if (!m_running)
        return 1.0;
    if (m_durationMs <= 0)
        return 1.0;
    return std::clamp(double(now() - m_startMs) / m_durationMs, 0.0, 1.0);
}

qint64 FxImage::now() const
{
    // An injected clock wins. Otherwise a SystemClock is made on first use; the const_cast is
    // needed because now() is const.
    if (m_clock)
        return m_clock->tickCount();
    if (!m_ownClock)
        const_cast<FxImage *>(this)->m_ownClock = std::make_unique<SystemClock>();
    return m_ownClock->tickCount();
}

// What the picture area shows now, at device size; nothing when it shows nothing.
FxImage::Shown FxImage::currentFrame()
{
    // While a transition runs, this renders it at its current progress into a fresh transparent
    // frame, so a new transition can start from a half-finished one.
    const QSize px = devicePictureSize();
    if (px.isEmpty())
        return {};
    if (!m_running) {
        if (!m_hasShown)
            return {};
        if (m_shownFill.isValid())
            return {QImage(), m_shownFill};
        return {shownScaled(), QColor()};
    }
    QImage frame(px, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    drawTransition(p, frame.rect(), m_effect, transitionProgress(), m_from, m_to, m_seed, m_fromFill, m_toFill);
    return {frame, QColor()};
}

void FxImage::run()
{
    // A frame kept by holdCurrentFrame takes precedence over what is drawn now. A plain-colour
    // frame passes as a null image plus its colour.
    if (!switchesOn()) {
        setShown(m_picture);
        update();
        return;
    }
    if (!m_held.isNull()) {
        startTransition(m_held);
        return;
    }
    Shown from = currentFrame();
    startTransition(std::move(from.image), from.fill);
}

void FxImage::setVisible(bool visible)
{
    // This must be read before the base call changes isHidden(). Only a change from hidden to
    // visible starts a transition.
    const bool appearing = visible && isHidden();
    QWidget::setVisible(visible);
    if (appearing && switchesOn())
        startTransition(m_held);
}

void FxImage::holdCurrentFrame()
{
    // A grab of the picture area is converted to the transition format at device size. With no
    // area, any earlier held frame is dropped.
    const QRect r = pictureRect();
    if (r.isEmpty()) {
        m_held = QImage();
        return;
    }
    m_held = toTransitionFormat(grab(r).toImage(), devicePictureSize());
}

void FxImage::startTransition(QImage from, QColor fromFill)
{
    // A held frame is used once. A running transition is finished first, which emits
    // transitionFinished for it.
    m_held = QImage();
    if (m_running)
        finishTransition();
    m_effect = m_mEffect;
    if (!m_random) {
        if (!m_ownRandom)
            m_ownRandom = std::make_unique<SeededRandomSource>(QRandomGenerator::global()->generate64());
    }
    RandomSource *random = m_random ? m_random : m_ownRandom.get();
    // A uniform draw in [0, 1] is spread over the 32-bit range; for example, 0.5 gives 2147483647.
    m_seed = quint32(std::clamp(random->uniform(), 0.0, 1.0) * 4294967295.0);
    m_durationMs = transitionDurationMs(m_effect, m_mDelay, m_mGrain);
    const QColor fill = plainColour(m_picture);
    // This is computed before setShown overwrites m_shownFill. It is true only when one plain
    // colour follows the same colour.
    const bool unchanged = m_hasShown && fill.isValid() && fill == m_shownFill;
    setShown(m_picture);
    if (m_durationMs <= 0) {
        // An instant effect: the new picture is simply there, with no frames
        // to draw and no frame tick to wait for (nor a repaint when one plain
        // colour follows itself). The end is still told from the event loop,
        // as for any transition.
        if (!unchanged)
            update();
        // The signal is queued so it reaches receivers after this call returns, as it does for
        // timed transitions.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT transitionFinished(); }, Qt::QueuedConnection);
        return;
    }
    const QSize px = devicePictureSize();
    // The start colour counts only when there is no start image.
    m_fromFill = from.isNull() ? fromFill : QColor();
    m_from = toTransitionFormat(from, px);
    m_toFill = plainColour(m_picture);
    m_to = m_toFill.isValid() ? QImage() : toTransitionFormat(m_picture, px);
    // With neither a picture nor a colour to go to, a transparent frame is the target, so the
    // transition ends on nothing.
    if (m_to.isNull() && !m_toFill.isValid() && !px.isEmpty()) {
        m_to = QImage(px, QImage::Format_ARGB32_Premultiplied);
        m_to.fill(Qt::transparent);
    }
    m_startMs = now();
    m_running = true;
    m_timer.start();
    update();
}

void FxImage::finishTransition()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    m_from = QImage();
    m_to = QImage();
    update();
    Q_EMIT transitionFinished();
}

void FxImage::tick()
{
    // At full progress the transition ends. Before that, only the picture area is repainted.
    if (transitionProgress() >= 1.0)
        finishTransition();
    else
        update(pictureRect());
}

void FxImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both ends are rescaled to the new device size so drawTransition keeps receiving frames that
    // match the area.
    if (m_running) {
        const QSize px = devicePictureSize();
        m_from = toTransitionFormat(m_from, px);
        m_to = toTransitionFormat(m_to, px);
    }
}

void FxImage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding ends a running transition at once, which also emits transitionFinished.
    finishTransition();
}

void FxImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    // Scaling down by the ratio lets everything below draw in device pixels.
    p.scale(1.0 / dpr, 1.0 / dpr);
    drawBorder(p, deviceRect(), m_border);
    const QRect dev = devicePictureRect();
    if (dev.isEmpty()) {
        paintFocusMark(p);
        return;
    }
    if (m_running) {
        drawTransition(p, dev, m_effect, transitionProgress(), m_from, m_to, m_seed, m_fromFill, m_toFill);
    } else if (m_hasShown && m_shownFill.isValid()) {
        p.fillRect(dev, m_shownFill);
    } else if (m_hasShown) {
        const QImage &img = shownScaled();
        if (!img.isNull())
            p.drawImage(dev.topLeft(), img);
    }
    paintFocusMark(p);
}

// A control that takes the keyboard (a slot of the Timeline Editor, a
// thumbnail of the Background Browser) shows when it has it.
void FxImage::paintFocusMark(QPainter &p)
{
    if (!hasFocus())
        return;
    // The transform is reset so the mark is drawn in logical pixels. A 3-pixel pen centred 1.5
    // pixels inside the edge stays within the widget.
    p.resetTransform();
    p.setPen(QPen(palette().color(QPalette::Highlight), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

void FxImage::mousePressEvent(QMouseEvent *event)
{
    // The press position is kept for the drag threshold in mouseMoveEvent.
    if (m_dragMode && event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

QString FxImage::dragMimeType()
{
    return QStringLiteral("application/x-orvane-picture-control");
}

std::optional<FxImage::DragSource> FxImage::dragSource(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(dragMimeType()))
        return std::nullopt;
    QByteArray data = mime->data(dragMimeType());
    QDataStream in(&data, QIODevice::ReadOnly);
    // The name and index are read in the order mouseMoveEvent writes them. Any stream error
    // rejects the data.
    DragSource source;
    in >> source.name >> source.index;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return source;
}

void FxImage::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    Q_EMIT mouseMoved(event->buttons(), event->modifiers(), pos);
    // A drag starts only once the pointer has moved the platform's drag distance, measured as a
    // Manhattan length.
    if (!m_pressed || !m_dragMode || !(event->buttons() & Qt::LeftButton)
        || (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Clearing the press here keeps the later release from being reported as a drop on this
    // control.
    m_pressed = false;
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << objectName() << m_index;
    auto *mime = new QMimeData;
    mime->setData(dragMimeType(), payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!m_shown.isNull())
        drag->setPixmap(QPixmap::fromImage(m_shown.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // exec runs until the drag ends and offers move or copy, preferring move.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void FxImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A press and release with no drag reports this control's own name and index as dropped on
    // itself.
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        Q_EMIT dropped(objectName(), m_index, event->position().toPoint());
    }
    QWidget::mouseReleaseEvent(event);
}

void FxImage::dragEnterEvent(QDragEnterEvent *event)
{
    // Only data in this control's own drag format is accepted.
    if (dragSource(event->mimeData()))
        event->acceptProposedAction();
}

void FxImage::dragMoveEvent(QDragMoveEvent *event)
{
    if (dragSource(event->mimeData()))
        event->acceptProposedAction();
}

void FxImage::dropEvent(QDropEvent *event)
{
    const auto source = dragSource(event->mimeData());
    if (!source)
        return;
    event->acceptProposedAction();
    // The receiver learns which control was dragged and where, in this widget's coordinates, it
    // was dropped.
    Q_EMIT dropped(source->name, source->index, event->position().toPoint());
}
