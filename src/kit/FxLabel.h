// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

class Clock;
class QPainterPath;
class QShortcut;

// The outline drawn round a caption's text: `path`'s fill grown by `reach`
// logical pixels all round, in `colour`, as a picture of `devicePixels` at
// `dpr` to be drawn at the path's origin. It has the shape a round-jointed
// stroke 2 × `reach` wide gives, at a fraction of a stroke's cost.
QImage grownOutline(const QPainterPath &path, QSize devicePixels, qreal dpr, qreal reach, const QColor &colour);

// A one-line text label in two looks.
//
// Plain (the default): a heading in the editors and the splash window — no
// background, bold text in the widget's font, the given alignment and colour,
// elided at the right when it does not fit. "&" marks a mnemonic that moves
// the focus to the buddy.
//
// Caption: the show's line along the bottom of the screen. A translucent dark
// band with light, outlined text, so it reads on any picture; the font size
// follows the screen height (2.2 % of it, at least 14 px) and the label keeps
// its own height to match. Text that fits is centred; longer text scrolls
// through the band as a marquee instead of overflowing. A caption is laid out
// and drawn in short pieces, only as far as the band shows it, so its cost
// per frame stays the same whatever its length.
class FxLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)
public:
    explicit FxLabel(QWidget *parent = nullptr);
    explicit FxLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // An invalid colour means the palette's text colour (plain look) or the
    // caption's own light colour.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);

    bool captionStyle() const { return m_caption; }
    // Switching the caption look on also sets the label's height to its
    // sizeHint(), so the show can place it at "screen height − height()".
    void setCaptionStyle(bool on);

    // The screen height in device pixels that the caption's font follows; 0
    // (the default) means the height of the screen the label is on.
    int referenceHeight() const { return m_referenceHeight; }
    void setReferenceHeight(int pixels);

    QWidget *buddy() const { return m_buddy; }
    void setBuddy(QWidget *buddy);

    // True while caption text too long for the band is scrolling.
    bool isScrolling() const { return m_scrollTimer.isActive(); }

    // The clock the marquee runs on; none means real time.
    void setClock(const Clock *clock) { m_clock = clock; }
    // Bytes of caption pictures held now (for the memory bound).
    qint64 captionCacheBytes() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static int captionPixelSize(int screenHeight);
    // Where the start of a scrolling caption stands, relative to the band's
    // left padding, after elapsedMs: it rests a moment so the beginning can
    // be read, then runs left and comes round again after a gap.
    static qreal marqueeOffset(qreal textWidth, qreal gap, qreal pixelsPerSecond, qint64 elapsedMs);
    static constexpr qint64 MarqueeRestMs = 1500;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int effectiveReferenceHeight() const;
    QFont captionFont() const;
    int captionPadding() const;
    void paintPlain(QPainter &p);
    void paintCaption(QPainter &p);
    struct Piece
    {
        qsizetype start = 0;
        qsizetype length = 0;
        qreal x = 0;     // where the piece starts, from the text's start
        qreal width = 0; // its advance
    };
    // Lays out pieces until they reach `x` or the text ends.
    void layOutTo(qreal x) const;
    // The laid-out width so far; the whole width once textLaidOut().
    qreal laidOutWidth() const;
    bool textLaidOut() const { return m_nextPiece >= m_text.size(); }
    const QPixmap &piecePicture(qsizetype index);
    // Draws the pieces that fall inside [0, width()) with the text starting at x.
    void drawPieces(QPainter &p, qreal x, qreal y);
    qint64 nowMs() const;
    void textChanged();
    void updateScrolling();
    void updateShortcut();

    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor m_textColor;
    bool m_caption = false;
    int m_referenceHeight = 0;
    QPointer<QWidget> m_buddy;
    QShortcut *m_shortcut = nullptr;

    mutable std::vector<Piece> m_pieces;
    mutable qsizetype m_nextPiece = 0; // text index where layout goes on
    // Pictures of the pieces on screen, drawn once per text and size.
    QHash<qsizetype, QPixmap> m_piecePictures;
    QList<qsizetype> m_pictureOrder; // oldest first, for dropping
    qreal m_pictureDpr = 0;
    QTimer m_scrollTimer;
    qint64 m_scrollStart = 0;
    QElapsedTimer m_realClock;
    const Clock *m_clock = nullptr;
};
