// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <set>

namespace {

QImage decodeInProcess(QIODevice *dev, QSize bounding, QString *error)
{
    QImageReader reader(dev);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && bounding.isValid() && !bounding.isEmpty()
        && (natural.width() > bounding.width() || natural.height() > bounding.height()))
        reader.setScaledSize(natural.scaled(bounding, Qt::KeepAspectRatio));
    QImage img = reader.read();
    if (img.isNull() && error)
        *error = reader.errorString();
    return img;
}

} // namespace

struct PictureLoader::Private {
    std::atomic<quint64> nextId{1};
    std::mutex mutex;
    std::set<quint64> cancelled;
    int timeoutMs = 8000;
};

PictureLoader &PictureLoader::shared()
{
    static PictureLoader *instance = new PictureLoader(QCoreApplication::instance());
    return *instance;
}

PictureLoader::PictureLoader(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

PictureLoader::~PictureLoader() = default;

quint64 PictureLoader::request(const QString &path, QSize bounding)
{
    const quint64 id = d->nextId++;
    QPointer<PictureLoader> self(this);
    QThreadPool::globalInstance()->start([self, id, path, bounding] {
        QFile f(path);
        QString error;
        QImage img;
        if (f.open(QIODevice::ReadOnly))
            img = decodeInProcess(&f, bounding, &error);
        else
            error = f.errorString();
        if (self)
            QMetaObject::invokeMethod(self, [self, id, img, error] {
                if (!self)
                    return;
                {
                    std::lock_guard lock(self->d->mutex);
                    if (self->d->cancelled.erase(id))
                        return;
                }
                Q_EMIT self->finished(id, img, error);
            }, Qt::QueuedConnection);
    });
    return id;
}

quint64 PictureLoader::requestBytes(const QByteArray &data, QSize bounding)
{
    const quint64 id = d->nextId++;
    QPointer<PictureLoader> self(this);
    QThreadPool::globalInstance()->start([self, id, data, bounding] {
        QBuffer buf;
        buf.setData(data);
        buf.open(QIODevice::ReadOnly);
        QString error;
        const QImage img = decodeInProcess(&buf, bounding, &error);
        if (self)
            QMetaObject::invokeMethod(self, [self, id, img, error] {
                if (!self)
                    return;
                {
                    std::lock_guard lock(self->d->mutex);
                    if (self->d->cancelled.erase(id))
                        return;
                }
                Q_EMIT self->finished(id, img, error);
            }, Qt::QueuedConnection);
    });
    return id;
}

QImage PictureLoader::loadBlocking(const QString &path, QSize bounding, int, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return {};
    }
    return decodeInProcess(&f, bounding, error);
}

QImage PictureLoader::decodeBlocking(const QByteArray &data, QSize bounding, int, QString *error)
{
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    return decodeInProcess(&buf, bounding, error);
}

void PictureLoader::cancel(quint64 id)
{
    std::lock_guard lock(d->mutex);
    d->cancelled.insert(id);
}

void PictureLoader::setRequestTimeout(int ms) { d->timeoutMs = ms; }

qint64 PictureLoader::helperProcessId() const { return 0; }

QString PictureLoader::helperPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvane-decoder"));
}
