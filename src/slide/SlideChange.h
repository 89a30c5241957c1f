// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SlideStage.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace slide {

// One slide as it is to come onto a stage, with every choice already made.
struct Slide
{
    int backEffect = 0;
    // No value: the picture keeps the effect settings it had.
    std::optional<int> pictureEffect;
    // The frame style number; 0 for no frame.
    QVariant frameNum = 0;
    // False: the background is plain black.
    bool backgrounds = true;
    // The stored background picture; empty gives an empty background.
    QByteArray background;
    // A picture file, or else the picture stored in the record.
    QString pictureFile;
    QByteArray pictureBytes;
    QString caption;
    // A picture that cannot be loaded is not shown at all: the change stops
    // before it touches the stage and reports pictureUnavailable() (a file
    // of a folder collection that has gone).
    bool skipIfUnloadable = false;
};

// The steps of one slide change, run against a SlideStage: the background
// wipes the old picture off with its effect, the new background comes in,
// the picture comes in, the caption is written. Both pictures are asked for
// when the change starts, so they decode while the background transitions
// play; the pictures of the slide after may be asked for earlier still, while
// the present slide is on screen (preload). A step that waits for a
// transition or a picture load goes on when that report arrives; a guard
// keeps a silent control from stalling the change, and cancel() stops it so
// no late report touches the stage.
class SlideChange : public QObject
{
    Q_OBJECT
public:
    SlideChange(SlideStage &stage, PictureSource &pictures, QObject *parent = nullptr);

    // The stage goes back to a black background without a picture; the next
    // change has no old picture to clear. Pictures asked for ahead are kept.
    void clearStage();
    void start(const Slide &slide);
    // Asks for the pictures of the slide that comes next, so its change does
    // not wait for their decode. Only that one slide is held ahead: a later
    // preload, a start with other pictures, or cancel() lets it go.
    void preload(const Slide &upcoming);
    void cancel();
    bool isRunning() const { return m_step != Step::Idle; }

    // How long one transition or picture load may keep the change waiting
    // before it goes on regardless.
    void setStepTimeout(int ms) { m_guard.setInterval(ms); }
    // Decoded pictures are brought to the size they are shown at on a worker
    // thread, so a transition starts without that work on the UI thread.
    void setPrepareInBackground(bool on) { m_prepare = on; }

Q_SIGNALS:
    // Background, picture and caption are on the stage.
    void finished();
    // A slide that is to be skipped when its picture cannot be loaded could
    // not be loaded; the stage shows what it showed before.
    void pictureUnavailable();

private:
    enum class Step { Idle, Probe, BackOut, LoadBack, BackIn, LoadPicture, PictureIn };

    // A picture asked for ahead of its slide: the request still running, or
    // what it gave.
    struct Ahead
    {
        QString file;
        QByteArray bytes;
        QSize bounding;
        PictureFit fit = PictureFit::Within;
        int frame = 0;
        quint64 id = 0;
        std::optional<QImage> image;
    };

    void waitFor(Step step);
    void begin();
    void skip();
    void transitionFinished(Layer layer);
    void pictureLoaded(quint64 id, const QImage &image);
    void stepTimedOut();
    void advance();
    void cancelLoads();
    void stopChange();
    void dropAhead();
    void dropAhead(Ahead &ahead);
    quint64 ask(const QString &file, const QByteArray &bytes, QSize bounding, PictureFit fit, int frame);
    int pictureFrame(const Slide &slide) const;
    quint64 request(Ahead &ahead, const QString &file, const QByteArray &bytes, QSize bounding, PictureFit fit,
                    int frame, std::optional<QImage> &arrived);
    void backgroundDecoded(const QImage &image);
    void pictureDecoded(const QImage &image);
    void placePicture(QSize decoded);
    void backgroundReady(const QImage &image);
    void pictureReady(const QImage &image);
    void prepare(std::unique_ptr<QFutureWatcher<QImage>> &watch, const QImage &image, QSize size,
                 void (SlideChange::*ready)(const QImage &));

    SlideStage &m_stage;
    PictureSource &m_pictures;
    Slide m_slide;
    Step m_step = Step::Idle;
    quint64 m_backLoad = 0;
    quint64 m_pictureLoad = 0;
    std::optional<QImage> m_back;
    std::optional<QImage> m_picture;
    Ahead m_aheadBack;
    Ahead m_aheadPicture;
    QRect m_place;
    bool m_prepare = false;
    std::unique_ptr<QFutureWatcher<QImage>> m_backPrep;
    std::unique_ptr<QFutureWatcher<QImage>> m_picturePrep;
    QTimer m_guard;
    // Whether the stage shows a slide that the next change must clear.
    bool m_stageUsed = false;
    // Counts the changes, so a skip reported later belongs to its own one.
    quint64 m_generation = 0;
    // The size the last picture took: a picture that cannot be loaded shows
    // as an empty frame of that size.
    QSize m_lastPictureSize;
};

} // namespace slide
