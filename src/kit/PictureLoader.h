// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureFit.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

// Decodes picture files and picture blobs away from the user-interface thread
// and outside this process: a helper process (orvane-decoder) does the work,
// so a picture that crashes or hangs a decoder library costs one empty
// picture, never the show (and with it the password lock).
//
// `bounding` is the largest size the picture will be shown at; the picture
// comes back no larger than that (aspect kept, never above its natural size),
// or stretched to it exactly when asked to fill it. An empty bounding size
// means the natural size. A picture to be shown inside a frame of `frame`
// pixels may ask for it to be taken off: a picture shrunk to the bounding size
// then comes `frame` smaller on every side, scaled once, and says so in its
// text under kFrameTakenKey.
class PictureLoader : public QObject
{
    Q_OBJECT

public:
    // One loader per process, like QThreadPool::globalInstance(); it lives in
    // the thread that first asks for it, which must be the UI thread.
    static PictureLoader &shared();

    explicit PictureLoader(QObject *parent = nullptr);
    ~PictureLoader() override;

    quint64 request(const QString &path, QSize bounding, int frame = 0);
    quint64 requestBytes(const QByteArray &data, QSize bounding, PictureFit fit = PictureFit::Within, int frame = 0);

    // Wait for one picture; the event loop does not run meanwhile.
    QImage loadBlocking(const QString &path, QSize bounding, int timeoutMs = 8000, QString *error = nullptr);
    QImage decodeBlocking(const QByteArray &data, QSize bounding, int timeoutMs = 8000, QString *error = nullptr);

    // Starts the helper now, so its start-up overlaps the program's own; the
    // first picture then finds it ready. Requests start it when needed anyway.
    void prestart();

    // A cancelled request never reports `finished`.
    void cancel(quint64 id);

    // Time allowed to one asynchronous request before the helper is replaced.
    void setRequestTimeout(int ms);

    // The helper's process id (0 while none runs); tests use it to kill it.
    qint64 helperProcessId() const;

    // Where the helper program is looked for: beside the executable, then in
    // the build folder.
    static QString helperPath();

    // Starts the helper at once, before the application object exists, so
    // its start-up runs beside the program's; the first loader takes it over.
    static void startEarly();

Q_SIGNALS:
    void finished(quint64 id, const QImage &image, const QString &error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
