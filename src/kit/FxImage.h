// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Border.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;
class Clock;
class QMimeData;
class RandomSource;

// The picture control: a picture stretched to the control's size inside a
// three-band border, brought in with one of the catalogue's transitions.
//
// With both the effect switch and the play switch on, run() — or becoming
// visible — plays the transition numbered MEffect from what the control showed
// (or from the frame taken by holdCurrentFrame(), or from transparent when it
// becomes visible) to its picture; transitionFinished() reports the end. With
// either switch off a new picture simply shows.
class FxImage : public QWidget
{
    Q_OBJECT

public:
    explicit FxImage(QWidget *parent = nullptr);
    ~FxImage() override;

    void setPicture(const QImage &picture);
    QImage picture() const { return m_picture; }
    void clearPicture();
    // Loads a picture file; an empty path, or a file that fails to load,
    // leaves the control without a picture.
    void setSourceFile(const QString &path);
    QString sourceFile() const { return m_sourceFile; }

    void setMEffect(int effect) { m_mEffect = effect; }
    int mEffect() const { return m_mEffect; }
    void setMDelay(int delay) { m_mDelay = delay; }
    int mDelay() const { return m_mDelay; }
    void setMGrain(int grain) { m_mGrain = grain; }
    int mGrain() const { return m_mGrain; }
    void setEffectSwitch(bool on) { m_effectSwitch = on; }
    bool effectSwitch() const { return m_effectSwitch; }
    void setPlaySwitch(bool on) { m_playSwitch = on; }
    bool playSwitch() const { return m_playSwitch; }

    void run();
    void holdCurrentFrame();
    bool isTransitionRunning() const { return m_running; }
    double transitionProgress() const;

    // Chance for the effects that have it; the control's own source when null.
    void setRandomSource(RandomSource *random) { m_random = random; }
    // Elapsed time of a transition; the control's own clock when null.
    void setClock(const Clock *clock) { m_clock = clock; }

    void setBorderStyle(const BorderStyle &style);
    BorderStyle borderStyle() const { return m_border; }
    void setBOuterStyle(int v) { updateBorder(&BorderStyle::outerStyle, v); }
    int bOuterStyle() const { return m_border.outerStyle; }
    void setBOuterWidth(int v) { updateBorder(&BorderStyle::outerWidth, v); }
    int bOuterWidth() const { return m_border.outerWidth; }
    void setBOuterColor1(quint32 v) { updateBorder(&BorderStyle::outerColor1, v); }
    quint32 bOuterColor1() const { return m_border.outerColor1; }
    void setBOuterColor2(quint32 v) { updateBorder(&BorderStyle::outerColor2, v); }
    quint32 bOuterColor2() const { return m_border.outerColor2; }
    void setBorderWidth(int v) { updateBorder(&BorderStyle::borderWidth, v); }
    int borderWidth() const { return m_border.borderWidth; }
    void setBorderColor(quint32 v) { updateBorder(&BorderStyle::borderColor, v); }
    quint32 borderColor() const { return m_border.borderColor; }
    void setBInnerStyle(int v) { updateBorder(&BorderStyle::innerStyle, v); }
    int bInnerStyle() const { return m_border.innerStyle; }
    void setBInnerWidth(int v) { updateBorder(&BorderStyle::innerWidth, v); }
    int bInnerWidth() const { return m_border.innerWidth; }
    void setBInnerColor1(quint32 v) { updateBorder(&BorderStyle::innerColor1, v); }
    quint32 bInnerColor1() const { return m_border.innerColor1; }
    void setBInnerColor2(quint32 v) { updateBorder(&BorderStyle::innerColor2, v); }
    quint32 bInnerColor2() const { return m_border.innerColor2; }

    // Where the picture is drawn: the control's rectangle inside the border
    // (whose widths are device pixels).
    QRect pictureRect() const;

    // Automatic drag: pressing and moving drags this control; a drop reports
    // its objectName and index. A press released without moving counts as a
    // drop on the control itself.
    void setDragMode(bool on) { m_dragMode = on; }
    bool dragMode() const { return m_dragMode; }
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }

    struct DragSource
    {
        QString name;
        int index = 0;
    };
    static QString dragMimeType();
    // What a drop carries, for any widget that accepts drops of picture controls.
    static std::optional<DragSource> dragSource(const QMimeData *mime);

    void setVisible(bool visible) override;

Q_SIGNALS:
    void transitionFinished();
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void dropped(const QString &sourceName, int sourceIndex, QPoint pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    template<typename T, typename V>
    void updateBorder(T BorderStyle::*member, V value)
    {
        m_border.*member = T(value);
        update();
    }
    bool switchesOn() const { return m_effectSwitch && m_playSwitch; }
    void paintFocusMark(QPainter &p);
    QRect deviceRect() const;
    QSize devicePictureSize() const;
    QRect devicePictureRect() const;
    struct Shown
    {
        QImage image;
        QColor fill; // valid when the control shows a plain colour
    };
    Shown currentFrame();
    const QImage &shownScaled();
    void setShown(const QImage &picture);
    void startTransition(QImage from, QColor fromFill = QColor());
    void finishTransition();
    void tick();
    qint64 now() const;

    QImage m_picture;
    QImage m_shown;       // the picture the control shows when no transition runs
    QImage m_shownScaled; // m_shown at the device size of the picture rectangle
    // A plain colour (the black stand-in background) is painted as a fill:
    // never scaled to the screen, held at screen size or blended as a picture.
    QColor m_shownFill;
    QColor m_fromFill;
    QColor m_toFill;
    bool m_hasShown = false;
    QImage m_held;
    QImage m_from;
    QImage m_to;
    QString m_sourceFile;

    int m_mEffect = 0;
    int m_mDelay = 0;
    int m_mGrain = 1;
    bool m_effectSwitch = false;
    bool m_playSwitch = false;

    bool m_running = false;
    int m_effect = 0;
    int m_durationMs = 0;
    qint64 m_startMs = 0;
    quint32 m_seed = 1;
    QTimer m_timer;
    RandomSource *m_random = nullptr;
    std::unique_ptr<RandomSource> m_ownRandom;
    const Clock *m_clock = nullptr;
    std::unique_ptr<Clock> m_ownClock;

    BorderStyle m_border;

    bool m_dragMode = false;
    int m_index = 0;
    bool m_pressed = false;
    QPoint m_pressPos;
};
