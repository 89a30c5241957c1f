// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/FxLabel.h"

#include "platform/Clock.h"

#include <QEvent>
#include <QKeySequence>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// Scrolling speed in font heights per second: slow enough to read, quick
// enough that a long caption comes round within the slide's time.
constexpr qreal kMarqueeSpeed = 4.0;
// Interval of the scroll timer, about 60 repaints a second; each repaint works out the marquee
// position from the clock, so a late tick delays the frame but does not slow the text.
constexpr int kFrameMs = 16;
// Fill colour of caption text when no valid text colour has been set.
const QColor kCaptionText(250, 250, 242);
// A caption is laid out and drawn in pieces of about this many characters,
// broken after a blank where one is near; only the pieces on screen are
// drawn, and only a few pictures of them are kept.
constexpr qsizetype kPieceChars = 48;
// At most this many combining marks or low surrogates are pulled into a piece past its break
// point, so a long run of marks cannot make one piece unbounded.
constexpr qsizetype kMaxMarks = 16;
// Cap on cached piece pictures; piecePicture() drops the least recently used one first.
constexpr int kMaxPiecePictures = 24;

// Sizes shared by layout, the piece pictures and painting; all derive from the caption font alone.
struct CaptionMetrics
{
    qreal outline;
    qreal shadow;
    qreal blockHeight; // the text with its outline and shadow
    qreal ascent;
};

CaptionMetrics captionMetrics(const QFont &f)
{
    const QFontMetricsF fm(f);
    // Outline and shadow grow with the font: at a 24 px font the outline is 3 and the shadow about
    // 1.71, so blockHeight is the line height plus 7.71.
    const qreal outline = qMax<qreal>(2.0, f.pixelSize() / 8.0);
    const qreal shadow = qMax<qreal>(1.0, f.pixelSize() / 14.0);
    return {outline, shadow, fm.height() + 2 * outline + shadow, fm.ascent()};
}

} // namespace

// Made from the fill's coverage, since stroking a text path costs several
// times filling it.
QImage grownOutline(const QPainterPath &path, QSize devicePixels, qreal dpr, qreal reach, const QColor &colour)
{
    // Coverage mask of the text at device resolution, zeroed so uncovered pixels read 0.
    QImage fill(devicePixels, QImage::Format_Alpha8);
    fill.fill(0);
    QPainter p(&fill);
    p.setRenderHint(QPainter::Antialiasing);
    // The path is in logical pixels; scaling by dpr puts it on the mask's device pixels.
    p.scale(dpr, dpr);
    p.fillPath(path, Qt::black);
    p.end();

    // A pixel covered by a share `a` has the text's edge about a - 1/2 pixel
    // inside its middle, so a pixel d away lies d + 1/2 - a from that edge
    // and the grown shape covers clamp(reach + a - d) of it.
    struct Offset
    {
        int dx, dy, left; // (reach - d) in 255ths of a pixel
    };
    // The disc of neighbour offsets is built once in device pixels and reused for every covered
    // pixel.
    const qreal r = reach * dpr;
    const int most = int(std::ceil(r + 1.0));
    std::vector<Offset> disc;
    for (int dy = -most; dy <= most; ++dy) {
        for (int dx = -most; dx <= most; ++dx) {
            const qreal left = r - std::hypot(qreal(dx), qreal(dy));
            // Offsets up to one pixel beyond the reach are kept because a partly covered neighbour
            // can still reach them.
            if (left > -1.0)
                disc.push_back({dx, dy, int(std::lround(left * 255))});
        }
    }
    const int width = devicePixels.width(), height = devicePixels.height();
    std::vector<uchar> grown(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uchar *line = fill.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int a = line[x];
            if (a == 0)
                continue;
            for (const Offset &o : disc) {
                const int nx = x + o.dx, ny = y + o.dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                uchar &g = grown[size_t(ny) * size_t(width) + size_t(nx)];
                // Taking the maximum, not a sum, keeps overlapping discs from darkening the
                // outline: a fully covered pixel (255) seen from r + 0.5 away gives 255 − 128 =
                // 127, about half coverage.
                g = uchar(std::max(int(g), std::clamp(o.left + a, 0, 255)));
            }
        }
    }

    QImage outline(devicePixels, QImage::Format_ARGB32_Premultiplied);
    outline.setDevicePixelRatio(dpr);
    // Colour without its alpha; the alpha is rebuilt per pixel from the grown coverage.
    const QRgb solid = colour.rgb() & 0xFFFFFF;
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(outline.scanLine(y));
        const uchar *g = grown.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            out[x] = qPremultiply(solid | (QRgb(colour.alpha() * g[x] / 255) << 24));
    }
    return outline;
}

// Delegates so both constructors share the same set-up.
FxLabel::FxLabel(QWidget *parent)
    : FxLabel(QString(), parent)
{ }

FxLabel::FxLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    // The plain look uses the widget font made bold; the caption look ignores this and builds its
    // own font in captionFont().
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The timer only requests repaints; paintCaption() reads the time itself.
    m_scrollTimer.setTimerType(Qt::PreciseTimer);
    m_scrollTimer.setInterval(kFrameMs);
    m_realClock.start();
    connect(&m_scrollTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void FxLabel::setText(const QString &text)
{
    // An unchanged text returns early, so the marquee keeps its place and the cached pictures
    // survive.
    if (text == m_text)
        return;
    m_text = text;
    textChanged();
    updateShortcut();
}

void FxLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void FxLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    // The colour is baked into the piece pictures, so they are dropped; the layout stays valid.
    m_piecePictures.clear();
    m_pictureOrder.clear();
    update();
}

void FxLabel::setCaptionStyle(bool on)
{
    if (on == m_caption)
        return;
    m_caption = on;
    // Children are not assumed to paint every pixel, so the translucent band is drawn over what
    // lies behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (on)
        resize(width(), sizeHint().height());
    textChanged();
}

void FxLabel::setReferenceHeight(int pixels)
{
    m_referenceHeight = qMax(0, pixels);
    if (m_caption)
        resize(width(), sizeHint().height());
    textChanged();
}

void FxLabel::setBuddy(QWidget *buddy)
{
    m_buddy = buddy;
    updateShortcut();
    update();
}

int FxLabel::captionPixelSize(int screenHeight)
{
    // For example, a 1080-pixel screen gives lround(23.76) = 24; a 480-pixel one gives 10.56,
    // raised to 14.
    return qMax(14, static_cast<int>(std::lround(screenHeight * 0.022)));
}

qreal FxLabel::marqueeOffset(qreal textWidth, qreal gap, qreal pixelsPerSecond, qint64 elapsedMs)
{
    // A non-positive period is treated as no movement, which also keeps fmod from dividing by
    // zero.
    if (elapsedMs <= MarqueeRestMs || textWidth + gap <= 0)
        return 0;
    const qreal travelled = (elapsedMs - MarqueeRestMs) * pixelsPerSecond / 1000.0;
    // Example: width 900, gap 144, 96 px/s, elapsed 13000 ms; travelled = 11500 × 96 / 1000 =
    // 1104, fmod over 1044 is 60, so the text stands at −60.
    return -std::fmod(travelled, textWidth + gap);
}

int FxLabel::effectiveReferenceHeight() const
{
    if (m_referenceHeight > 0)
        return m_referenceHeight;
    const QScreen *s = screen();
    // With no screen this gives 0, and captionPixelSize() then falls back to its 14-pixel floor.
    return s ? int(std::lround(s->geometry().height() * s->devicePixelRatio())) : 0;
}

QFont FxLabel::captionFont() const
{
    QFont f = font();
    // The size is reckoned in device pixels and set in logical ones, so the
    // caption keeps its share of the screen on a scaled screen.
    f.setPixelSize(std::max(1, int(std::lround(captionPixelSize(effectiveReferenceHeight()) / devicePixelRatioF()))));
    f.setWeight(QFont::DemiBold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

int FxLabel::captionPadding() const
{
    // Padding is 30 % of the caption line height, at least 3 pixels.
    return qMax(3, static_cast<int>(std::lround(QFontMetrics(captionFont()).height() * 0.3)));
}

QSize FxLabel::sizeHint() const
{
    if (m_caption) {
        const QFontMetrics fm(captionFont());
        const int pad = captionPadding();
        // As wide as the text, up to a wide screen: a longer one scrolls.
        constexpr int kWidest = 8192;
        // Layout stops once it passes kWidest, so a very long caption is never measured in full
        // just to size the label.
        layOutTo(kWidest);
        const int textWidth = int(std::ceil(std::min<qreal>(laidOutWidth(), kWidest)));
        return {textWidth + 2 * pad, fm.height() + 2 * pad};
    }
    const QFontMetrics fm = fontMetrics();
    // Without a buddy, "&" is not treated as a mnemonic marker, so it is measured as a plain
    // character.
    const int flags = m_buddy ? Qt::TextShowMnemonic : 0;
    const QSize text = fm.size(flags, m_text);
    return {text.width(), qMax(text.height(), fm.height())};
}

QSize FxLabel::minimumSizeHint() const
{
    // A zero minimum width lets layouts squeeze the label; text that no longer fits is elided or
    // scrolls.
    return {0, sizeHint().height()};
}

void FxLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_caption)
        paintCaption(p);
    else
        paintPlain(p);
}

void FxLabel::paintPlain(QPainter &p)
{
    // In a right-to-left layout, left and right alignment are swapped.
    int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), m_alignment));
    if (m_buddy) {
        flags |= Qt::TextShowMnemonic;
        // The mnemonic underline is hidden when the style does not show shortcut underlines.
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this))
            flags |= Qt::TextHideMnemonic;
    }
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width(), flags);
    p.setPen(m_textColor.isValid() ? m_textColor : palette().color(foregroundRole()));
    p.drawText(rect(), flags | Qt::TextSingleLine, shown);
    // A label that takes the keyboard (the Collection Editor's caption line)
    // shows when it has it.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

qint64 FxLabel::nowMs() const
{
    // An injected clock takes precedence; otherwise the timer started in the constructor is used.
    return m_clock ? m_clock->tickCount() : m_realClock.elapsed();
}

qreal FxLabel::laidOutWidth() const
{
    // Pieces are contiguous, so the last one's right edge is the width laid out so far.
    return m_pieces.empty() ? 0.0 : m_pieces.back().x + m_pieces.back().width;
}

void FxLabel::layOutTo(qreal x) const
{
    if (textLaidOut())
        return;
    const QFontMetricsF fm(captionFont());
    const qsizetype size = m_text.size();
    while (!textLaidOut() && laidOutWidth() < x) {
        const qsizetype start = m_nextPiece;
        qsizetype end = std::min(size, start + kPieceChars);
        if (end < size) {
            // The search goes back no further than half a piece, so a break never leaves a piece
            // of fewer than 24 characters; the break falls just after the blank.
            for (qsizetype i = end; i > start + kPieceChars / 2; --i) {
                if (m_text[i - 1].isSpace()) {
                    end = i;
                    break;
                }
            }
            // A break between the two halves of a surrogate pair would split one character, so it
            // moves one back.
            if (m_text[end - 1].isHighSurrogate())
                --end;
            // Accents stay with their letter, within reason.
            for (qsizetype n = 0; end < size && n < kMaxMarks && (m_text[end].isMark() || m_text[end].isLowSurrogate());
                 ++n)
                ++end;
        }
        Piece piece;
        piece.start = start;
        piece.length = end - start;
        piece.x = laidOutWidth();
        piece.width = fm.horizontalAdvance(m_text.mid(start, end - start));
        m_pieces.push_back(piece);
        m_nextPiece = end;
    }
}

const QPixmap &FxLabel::piecePicture(qsizetype index)
{
    const qreal dpr = devicePixelRatioF();
    // Pictures are drawn at device resolution, so a change of device pixel ratio makes every
    // cached one stale.
    if (!qFuzzyCompare(m_pictureDpr, dpr)) {
        m_piecePictures.clear();
        m_pictureOrder.clear();
        m_pictureDpr = dpr;
    }
    auto found = m_piecePictures.find(index);
    if (found != m_piecePictures.end()) {
        // A hit moves the index to the back, keeping m_pictureOrder in least-recently-used order.
        m_pictureOrder.removeOne(index);
        m_pictureOrder.append(index);
        return *found;
    }
    while (m_pictureOrder.size() >= kMaxPiecePictures)
        m_piecePictures.remove(m_pictureOrder.takeFirst());

    const Piece &piece = m_pieces[size_t(index)];
    const QFont f = captionFont();
    const CaptionMetrics m = captionMetrics(f);
    // The advance plus an outline on each side and the shadow offset, so nothing is clipped.
    const QSizeF size(piece.width + 2 * m.outline + m.shadow, m.blockHeight);
    // At least 1×1, so a piece of zero width still yields a valid pixmap.
    QPixmap picture((size * dpr).toSize().expandedTo(QSize(1, 1)));
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);

    // Text as a path: a soft shadow, a dark outline and a light fill keep it
    // legible over a white sky as well as over a black background.
    QPainterPath path;
    // The text is inset by the outline, so the grown outline fits inside the picture at its top
    // and left.
    path.addText(m.outline, m.outline + m.ascent, f, m_text.mid(piece.start, piece.length));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow is painted first, so the outline and fill lie on top of it.
    p.fillPath(path.translated(m.shadow, m.shadow), QColor(0, 0, 0, 140));
    // A reach of half the outline gives the look of a stroke outline wide.
    p.drawImage(QPointF(0, 0), grownOutline(path, picture.size(), dpr, m.outline / 2, QColor(0, 0, 0, 220)));
    p.fillPath(path, m_textColor.isValid() ? m_textColor : kCaptionText);
    p.end();

    m_pictureOrder.append(index);
    return *m_piecePictures.insert(index, picture);
}

qint64 FxLabel::captionCacheBytes() const
{
    // Capacity rather than size counts the piece storage actually held.
    qint64 bytes = qint64(m_pieces.capacity() * sizeof(Piece));
    for (const QPixmap &pm : m_piecePictures)
        bytes += qint64(pm.width()) * pm.height() * pm.depth() / 8;
    return bytes;
}

void FxLabel::drawPieces(QPainter &p, qreal textX, qreal y)
{
    const CaptionMetrics m = captionMetrics(captionFont());
    // A piece's picture overhangs its advance by the outline and shadow, so visibility tests widen
    // by this margin.
    const qreal margin = 2 * m.outline + m.shadow;
    // The text is laid out only as far as the right edge of the widget, in the text's own
    // coordinates.
    layOutTo(width() - textX + margin);
    // Pieces are sorted by x, so a binary search finds the first one whose widened right edge is
    // at or beyond 0.
    auto first = std::partition_point(m_pieces.begin(), m_pieces.end(),
                                      [&](const Piece &piece) { return textX + piece.x + piece.width + margin < 0; });
    for (auto it = first; it != m_pieces.end() && textX + it->x - margin < width(); ++it) {
        const qsizetype index = it - m_pieces.begin();
        // The picture's left edge carries the outline, so it is drawn that far left of the piece's
        // start.
        const qreal x = textX + it->x - m.outline;
        p.drawPixmap(QPointF(x, y), piecePicture(index));
    }
}

void FxLabel::paintCaption(QPainter &p)
{
    // The band darkens from top to bottom, from alpha 120 to 185.
    QLinearGradient band(0, 0, 0, height());
    band.setColorAt(0, QColor(0, 0, 0, 120));
    band.setColorAt(1, QColor(0, 0, 0, 185));
    p.fillRect(rect(), band);
    if (m_text.isEmpty())
        return;

    const QFont f = captionFont();
    const CaptionMetrics m = captionMetrics(f);
    // Vertically centred and rounded to whole pixels so the cached pictures land on pixel
    // boundaries.
    const qreal y = std::round((height() - m.blockHeight) / 2.0);
    const int pad = captionPadding();
    if (!isScrolling()) {
        layOutTo(width());
        const qreal textWidth = laidOutWidth() + 2 * m.outline + m.shadow;
        qreal x = (width() - textWidth) / 2.0;
        // Text that was not laid out in full within the width, or is wider than the room inside
        // the padding, starts at the padding instead of being centred.
        if (!textLaidOut() || textWidth > width() - 2 * pad)
            x = pad;
        drawPieces(p, std::round(x) + m.outline, y);
        return;
    }
    // Both scale with the font: at 24 px the gap is 144 px and the speed 96 px a second.
    const qreal gap = 6.0 * f.pixelSize();
    const qreal speed = kMarqueeSpeed * f.pixelSize();
    const qint64 elapsed = nowMs() - m_scrollStart;
    // This is the unwrapped distance from marqueeOffset(), used while the end of the text has not
    // yet been laid out.
    const qreal travelled = elapsed <= MarqueeRestMs ? 0.0 : (elapsed - MarqueeRestMs) * speed / 1000.0;
    // Only what this frame shows is laid out; once the whole text is, the
    // marquee comes round after a gap.
    layOutTo(travelled + width());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Until the whole text is known, the caption runs without wrapping; the period of the loop is
    // not yet known.
    if (!textLaidOut()) {
        drawPieces(p, pad - travelled + m.outline, y);
        return;
    }
    const qreal textWidth = laidOutWidth() + 2 * m.outline + m.shadow;
    const qreal offset = marqueeOffset(textWidth, gap, speed, elapsed);
    // Copies are drawn one period apart; the offset lies in (−period, 0], so the first copy covers
    // the left edge.
    for (qreal x = pad + offset; x < width(); x += textWidth + gap)
        drawPieces(p, x + m.outline, y);
}

void FxLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width may make the text fit, or stop fitting.
    updateScrolling();
}

void FxLabel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateScrolling();
}

void FxLabel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stopped while hidden; showEvent() restarts it through updateScrolling(), with a new start
    // time and so a fresh rest.
    m_scrollTimer.stop();
}

void FxLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font change alters metrics, and both changes can alter the drawn pictures, so layout and
    // cache are rebuilt.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        textChanged();
}

void FxLabel::textChanged()
{
    m_pieces.clear();
    // Releases the piece storage too, so captionCacheBytes() falls after a long caption.
    m_pieces.shrink_to_fit();
    m_nextPiece = 0;
    m_piecePictures.clear();
    m_pictureOrder.clear();
    // Stopped first so that, if the new text still scrolls, updateScrolling() restarts it from the
    // rest position.
    m_scrollTimer.stop();
    updateScrolling();
    updateGeometry();
    update();
}

void FxLabel::updateScrolling()
{
    bool scroll = false;
    if (m_caption && isVisible() && !m_text.isEmpty()) {
        const qreal room = width() - 2 * captionPadding();
        // Layout runs one pixel past the room; if the text has not ended by then, it does not fit.
        layOutTo(room + 1);
        scroll = !textLaidOut() || laidOutWidth() > room;
    }
    // Only a start records m_scrollStart, so a resize during scrolling does not jump the marquee
    // back.
    if (scroll && !m_scrollTimer.isActive()) {
        m_scrollStart = nowMs();
        m_scrollTimer.start();
    } else if (!scroll) {
        m_scrollTimer.stop();
    }
}

void FxLabel::updateShortcut()
{
    // The shortcut is rebuilt whenever the text or the buddy changes.
    delete m_shortcut;
    m_shortcut = nullptr;
    const QKeySequence key = QKeySequence::mnemonic(m_text);
    if (!m_buddy || key.isEmpty())
        return;
    m_shortcut = new QShortcut(key, this);
    // The buddy is held through a QPointer and may have been destroyed, so it is checked again
    // when the shortcut fires.
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (m_buddy)
            m_buddy->setFocus(Qt::ShortcutFocusReason);
    });
}
