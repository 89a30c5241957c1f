// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/SoundControl.h"
#include "slide/SlideStage.h"

#include <QStringList>

#include <deque>

// Records what the show does to its controls; transitions finish when the
// test settles them.
class FakeStage : public slide::SlideStage
{
public:
    // The overrides report the public fields below, so a test sets sizes and visibility by
    // assigning them.
    QSize screenSize() const override { return screen; }
    int marqueeHeight() const override { return marquee; }
    int screenFrame() const override { return frame; }
    // The frame number is ignored; every picture gets the same frame width.
    int pictureFrame(const QVariant &) const override { return pictureFrameWidth; }
    bool isShown() const override { return shown; }
    void raiseShow() override { }
    // Each action appends one short entry to `log`, so tests compare the exact order of calls.
    void stackBackground(bool toBack) override { log << (toBack ? "stack:back" : "stack:front"); }
    void setEffect(slide::Layer layer, int effect) override
    {
        log << QStringLiteral("effect:%1=%2").arg(name(layer)).arg(effect);
    }
    void clear() override { log << "clear"; }
    void hidePicture() override { log << "hidePicture"; }
    // A played layer waits in `playing` until finishOne reports its transition finished.
    void play(slide::Layer layer) override
    {
        log << QStringLiteral("play:%1").arg(name(layer));
        playing.push_back(layer);
    }
    void applyPictureFrame(const QVariant &frameNum) override { log << "frame:" + frameNum.toString(); }
    void setBackground(const QImage &image) override
    {
        log << QStringLiteral("background:%1x%2").arg(image.width()).arg(image.height());
    }
    void setPicture(const QImage &image, const QRect &place) override
    {
        log << QStringLiteral("picture:%1x%2").arg(image.width()).arg(image.height());
        lastPicture = image;
        lastPlace = place;
    }
    void setCaption(const QString &text) override
    {
        log << "caption:" + text;
        caption = text;
    }
    void pictureSwitchOff() override { log << "switchOff"; }

    // Finishes the oldest played transition first; returns false when none is waiting, so `while
    // (finishOne())` settles them all.
    bool finishOne()
    {
        if (playing.empty())
            return false;
        const slide::Layer layer = playing.front();
        playing.pop_front();
        Q_EMIT transitionFinished(layer);
        return true;
    }

    // Any layer other than Back is logged as "pic".
    static QString name(slide::Layer l) { return l == slide::Layer::Back ? "back" : "pic"; }

    // Defaults: a 1024x768 screen, no marquee, no frames, and the show reported as shown.
    QSize screen{1024, 768};
    int marquee = 0;
    int frame = 0;
    int pictureFrameWidth = 0;
    bool shown = true;
    QStringList log;
    QString caption;
    QRect lastPlace;
    QImage lastPicture;
    std::deque<slide::Layer> playing;
};

// Hands back a picture of the size written in the request (a file named
// "400x300", or bytes "400x300"); anything else fails with a null picture.
// With `takeFrames` it answers as the decoder does a JPEG photo: shrunk
// within the bounding size and, when shrunk, without the frame asked for.
class FakePictures : public slide::PictureSource
{
public:
    // File requests always record the Within fit and keep the bounding size, so takeFrames can
    // shrink them.
    quint64 requestFile(const QString &path, QSize bounding, int frame) override
    {
        asked << std::make_pair(bounding, PictureFit::Within);
        frames << frame;
        return queue(path, bounding, frame);
    }
    quint64 requestBytes(const QByteArray &bytes, QSize bounding, PictureFit fit, int frame) override
    {
        asked << std::make_pair(bounding, fit);
        frames << frame;
        // For any fit but Within the bounding size is passed as an invalid QSize, so finishOne
        // never shrinks those answers.
        return queue(QString::fromLatin1(bytes), fit == PictureFit::Within ? bounding : QSize(), frame);
    }
    // A cancelled request is dropped from `pending` and is never answered; its id is still
    // recorded.
    void cancel(quint64 id) override
    {
        cancelled.append(id);
        std::erase_if(pending, [&](const Pending &p) { return p.id == id; });
    }

    // Answers the oldest request; returns false when none waits, and emits `finished` even when
    // the picture is null.
    bool finishOne()
    {
        if (pending.empty())
            return false;
        const Pending p = pending.front();
        pending.pop_front();
        // Only the text after the last '/' counts, so "pics/400x300" asks for 400x300; anything
        // not splitting into two parts on 'x' leaves the image null.
        const QStringList wh = p.what.section('/', -1).split('x');
        QImage image;
        if (wh.size() == 2) {
            QSize size(wh[0].toInt(), wh[1].toInt());
            int taken = 0;
            // Example with takeFrames: 800x600 within 400x400 scales to 400x300; with frame 10,
            // both sides exceed 20, so 20 is taken off each, giving 380x280 tagged with "10".
            if (takeFrames && p.bounding.isValid() && !size.isEmpty()
                && (size.width() > p.bounding.width() || size.height() > p.bounding.height())) {
                size = size.scaled(p.bounding, Qt::KeepAspectRatio);
                if (p.frame > 0 && size.width() > 2 * p.frame && size.height() > 2 * p.frame) {
                    taken = p.frame;
                    size -= QSize(2 * taken, 2 * taken);
                }
            }
            image = QImage(size, QImage::Format_RGB32);
            if (taken)
                image.setText(QLatin1String(kFrameTakenKey), QString::number(taken));
        }
        lastAnswer = image;
        Q_EMIT finished(p.id, image);
        return true;
    }

    // One queued answer: its id, the text naming its size, and the bounding and frame asked for.
    struct Pending
    {
        quint64 id;
        QString what;
        QSize bounding; // within which a picture is shrunk (takeFrames)
        int frame;
    };
    std::deque<Pending> pending;
    QList<quint64> cancelled;
    // `asked` and `frames` grow in the same calls that append here, so equal indices describe the
    // same request.
    QStringList requests;
    QList<std::pair<QSize, PictureFit>> asked; // beside `requests`
    QList<int> frames;                         // beside `requests`
    bool takeFrames = false;
    QImage lastAnswer;

private:
    // Ids start at 1 and rise by one, so 0 is never issued.
    quint64 queue(const QString &what, QSize bounding, int frame)
    {
        requests << what;
        pending.push_back({++m_next, what, bounding, frame});
        return m_next;
    }
    quint64 m_next = 0;
};

// Records sound use: every file name set is appended to `played`, repeats included, and only Close
// commands are counted; nothing is ever reported as playing.
class FakeSound : public SoundControl
{
public:
    void setKind(int k) override { m_kind = k; }
    int kind() const override { return m_kind; }
    void setFileName(const QString &f) override
    {
        m_file = f;
        played << f;
    }
    QString fileName() const override { return m_file; }
    void setCommand(int c) override
    {
        if (c == Close)
            ++closes;
    }
    bool isPlaying() const override { return false; }

    QStringList played;
    int closes = 0;

private:
    int m_kind = 1;
    QString m_file;
};
