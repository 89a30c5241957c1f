// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/FxLabel.h"

#include <QEvent>
#include <QKeySequence>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

#include <cmath>

namespace {
// Scrolling speed in font heights per second: slow enough to read, quick
// enough that a long caption comes round within the slide's time.
constexpr qreal kMarqueeSpeed = 4.0;
constexpr int kFrameMs = 16;
const QColor kCaptionText(250, 250, 242);
} // namespace

FxLabel::FxLabel(QWidget *parent) : FxLabel(QString(), parent) {}

FxLabel::FxLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_scrollTimer.setTimerType(Qt::PreciseTimer);
    m_scrollTimer.setInterval(kFrameMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void FxLabel::setText(const QString &text)
{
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
    m_captionTextValid = false;
    update();
}

void FxLabel::setCaptionStyle(bool on)
{
    if (on == m_caption)
        return;
    m_caption = on;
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
    return qMax(14, static_cast<int>(std::lround(screenHeight * 0.022)));
}

qreal FxLabel::marqueeOffset(qreal textWidth, qreal gap, qreal pixelsPerSecond, qint64 elapsedMs)
{
    if (elapsedMs <= MarqueeRestMs || textWidth + gap <= 0)
        return 0;
    const qreal travelled = (elapsedMs - MarqueeRestMs) * pixelsPerSecond / 1000.0;
    return -std::fmod(travelled, textWidth + gap);
}

int FxLabel::effectiveReferenceHeight() const
{
    if (m_referenceHeight > 0)
        return m_referenceHeight;
    const QScreen *s = screen();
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
    return qMax(3, static_cast<int>(std::lround(QFontMetrics(captionFont()).height() * 0.3)));
}

QSize FxLabel::sizeHint() const
{
    if (m_caption) {
        const QFontMetrics fm(captionFont());
        const int pad = captionPadding();
        return {fm.horizontalAdvance(m_text) + 2 * pad, fm.height() + 2 * pad};
    }
    const QFontMetrics fm = fontMetrics();
    const int flags = m_buddy ? Qt::TextShowMnemonic : 0;
    const QSize text = fm.size(flags, m_text);
    return {text.width(), qMax(text.height(), fm.height())};
}

QSize FxLabel::minimumSizeHint() const
{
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
    int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), m_alignment));
    if (m_buddy) {
        flags |= Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this))
            flags |= Qt::TextHideMnemonic;
    }
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width(), flags);
    p.setPen(m_textColor.isValid() ? m_textColor : palette().color(foregroundRole()));
    p.drawText(rect(), flags | Qt::TextSingleLine, shown);
}

const QPixmap &FxLabel::captionText()
{
    const qreal dpr = devicePixelRatioF();
    if (m_captionTextValid && qFuzzyCompare(m_captionText.devicePixelRatio(), dpr))
        return m_captionText;

    const QFont f = captionFont();
    const QFontMetricsF fm(f);
    const qreal outline = qMax<qreal>(2.0, f.pixelSize() / 8.0);
    const qreal shadow = qMax<qreal>(1.0, f.pixelSize() / 14.0);
    const QSizeF size(fm.horizontalAdvance(m_text) + 2 * outline + shadow,
                      fm.height() + 2 * outline + shadow);

    m_captionText = QPixmap((size * dpr).toSize().expandedTo(QSize(1, 1)));
    m_captionText.setDevicePixelRatio(dpr);
    m_captionText.fill(Qt::transparent);

    // Text as a path: a soft shadow, a dark outline and a light fill keep it
    // legible over a white sky as well as over a black background.
    QPainterPath path;
    path.addText(outline, outline + fm.ascent(), f, m_text);
    QPainter p(&m_captionText);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path.translated(shadow, shadow), QColor(0, 0, 0, 140));
    p.strokePath(path, QPen(QColor(0, 0, 0, 220), outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, m_textColor.isValid() ? m_textColor : kCaptionText);
    p.end();

    m_captionTextValid = true;
    return m_captionText;
}

void FxLabel::paintCaption(QPainter &p)
{
    QLinearGradient band(0, 0, 0, height());
    band.setColorAt(0, QColor(0, 0, 0, 120));
    band.setColorAt(1, QColor(0, 0, 0, 185));
    p.fillRect(rect(), band);
    if (m_text.isEmpty())
        return;

    const QPixmap &text = captionText();
    const QSizeF textSize = text.deviceIndependentSize();
    const qreal y = (height() - textSize.height()) / 2.0;
    const int pad = captionPadding();
    if (!isScrolling()) {
        qreal x = (width() - textSize.width()) / 2.0;
        if (textSize.width() > width() - 2 * pad)
            x = pad;
        p.drawPixmap(QPointF(std::round(x), std::round(y)), text);
        return;
    }
    const QFont f = captionFont();
    const qreal gap = 6.0 * f.pixelSize();
    const qreal offset = marqueeOffset(textSize.width(), gap, kMarqueeSpeed * f.pixelSize(),
                                       m_scrollClock.elapsed());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (qreal x = pad + offset; x < width(); x += textSize.width() + gap)
        p.drawPixmap(QPointF(x, std::round(y)), text);
}

void FxLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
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
    m_scrollTimer.stop();
}

void FxLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        textChanged();
}

void FxLabel::textChanged()
{
    m_captionTextValid = false;
    m_scrollTimer.stop();
    updateScrolling();
    updateGeometry();
    update();
}

void FxLabel::updateScrolling()
{
    bool scroll = false;
    if (m_caption && isVisible() && !m_text.isEmpty()) {
        const qreal textWidth = QFontMetricsF(captionFont()).horizontalAdvance(m_text);
        scroll = textWidth > width() - 2 * captionPadding();
    }
    if (scroll && !m_scrollTimer.isActive()) {
        m_scrollClock.start();
        m_scrollTimer.start();
    } else if (!scroll) {
        m_scrollTimer.stop();
    }
}

void FxLabel::updateShortcut()
{
    delete m_shortcut;
    m_shortcut = nullptr;
    const QKeySequence key = QKeySequence::mnemonic(m_text);
    if (!m_buddy || key.isEmpty())
        return;
    m_shortcut = new QShortcut(key, this);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (m_buddy)
            m_buddy->setFocus(Qt::ShortcutFocusReason);
    });
}
