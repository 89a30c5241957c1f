// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureLoader.h"

#include "PictureWire.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <deque>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Job {
    quint64 id = 0;
    PictureWire::Source source = PictureWire::FromFile;
    QByteArray payload;
    QSize bounding;
    bool blocking = false;
    bool cancelled = false;
    QDeadlineTimer deadline; // blocking jobs: from the call; others: from being sent
};

struct Outcome {
    QImage image;
    QString error;
};

QByteArray segmentName(quint64 id)
{
    return QByteArrayLiteral("/orvane-") + QByteArray::number(::getpid()) + '-' + QByteArray::number(id);
}

void unmapPixels(void *info)
{
    auto *map = static_cast<std::pair<void *, size_t> *>(info);
    ::munmap(map->first, map->second);
    delete map;
}

// Maps the helper's segment privately (so the picture may be changed freely)
// and removes its name at once: nothing is left behind in /dev/shm.
QImage adoptPixels(const QByteArray &name, const PictureWire::Response &resp)
{
    const int fd = ::shm_open(name.constData(), O_RDONLY, 0);
    ::shm_unlink(name.constData());
    if (fd < 0)
        return {};
    const QImage::Format format = QImage::Format(resp.format);
    const bool sane = resp.width > 0 && resp.height > 0
                      && (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32)
                      && qint64(resp.bytesPerLine) >= qint64(resp.width) * 4;
    const size_t bytes = sane ? size_t(resp.bytesPerLine) * size_t(resp.height) : 0;
    struct stat st {};
    void *map = MAP_FAILED;
    if (sane && ::fstat(fd, &st) == 0 && size_t(st.st_size) >= bytes)
        map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return {};
    return QImage(static_cast<uchar *>(map), resp.width, resp.height, resp.bytesPerLine, format,
                  unmapPixels, new std::pair<void *, size_t>(map, bytes));
}

} // namespace

struct PictureLoader::Private {
    PictureLoader *q = nullptr;
    QProcess *helper = nullptr;
    std::deque<Job> queue;
    std::optional<Job> inFlight;
    QTimer watchdog;
    QByteArray received;
    std::map<quint64, Outcome> blockingResults;
    quint64 nextId = 1;
    int timeoutMs = 8000;

    quint64 enqueue(PictureWire::Source source, QByteArray payload, QSize bounding, int blockingMs);
    void sendNext();
    bool startHelper();
    void stopHelper();
    void onReadable();
    void onHelperGone();
    void complete(const Job &job, Outcome outcome);
    Outcome waitFor(quint64 id);
    void replaceHelper();
};

PictureLoader &PictureLoader::shared()
{
    static QPointer<PictureLoader> instance;
    if (!instance)
        instance = new PictureLoader(QCoreApplication::instance());
    return *instance;
}

PictureLoader::PictureLoader(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->watchdog.setSingleShot(true);
    connect(&d->watchdog, &QTimer::timeout, this, [this] { d->replaceHelper(); });
}

PictureLoader::~PictureLoader()
{
    d->stopHelper();
}

QString PictureLoader::helperPath()
{
    // Beside the program in the build folder; in libexec once installed.
    const QDir app(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {app.filePath(QStringLiteral("orvane-decoder")),
                                     app.filePath(QStringLiteral("../libexec/orvane-decoder"))}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return QStringLiteral(ORVANE_DECODER_PATH);
}

quint64 PictureLoader::request(const QString &path, QSize bounding)
{
    return d->enqueue(PictureWire::FromFile, path.toUtf8(), bounding, -1);
}

quint64 PictureLoader::requestBytes(const QByteArray &data, QSize bounding)
{
    return d->enqueue(PictureWire::FromBytes, data, bounding, -1);
}

QImage PictureLoader::loadBlocking(const QString &path, QSize bounding, int timeoutMs, QString *error)
{
    const quint64 id = d->enqueue(PictureWire::FromFile, path.toUtf8(), bounding, timeoutMs);
    Outcome out = d->waitFor(id);
    if (error)
        *error = out.error;
    return out.image;
}

QImage PictureLoader::decodeBlocking(const QByteArray &data, QSize bounding, int timeoutMs, QString *error)
{
    const quint64 id = d->enqueue(PictureWire::FromBytes, data, bounding, timeoutMs);
    Outcome out = d->waitFor(id);
    if (error)
        *error = out.error;
    return out.image;
}

void PictureLoader::cancel(quint64 id)
{
    std::erase_if(d->queue, [id](const Job &j) { return j.id == id; });
    // A decode under way finishes in the helper; its answer is then dropped.
    if (d->inFlight && d->inFlight->id == id)
        d->inFlight->cancelled = true;
}

void PictureLoader::prestart()
{
    if (!d->helper)
        d->startHelper();
}

void PictureLoader::setRequestTimeout(int ms) { d->timeoutMs = ms; }

qint64 PictureLoader::helperProcessId() const
{
    return d->helper ? d->helper->processId() : 0;
}

quint64 PictureLoader::Private::enqueue(PictureWire::Source source, QByteArray payload, QSize bounding,
                                        int blockingMs)
{
    const bool blocking = blockingMs >= 0;
    Job job{nextId++, source, std::move(payload), bounding, blocking, false,
            blocking ? QDeadlineTimer(blockingMs) : QDeadlineTimer()};
    const quint64 id = job.id;
    if (job.payload.size() > qsizetype(PictureWire::kMaxPayload)) {
        complete(job, {QImage(), PictureLoader::tr("The picture is too large.")});
        return id;
    }
    // A blocking caller waits with the event loop stopped: let it go first.
    if (blocking)
        queue.push_front(std::move(job));
    else
        queue.push_back(std::move(job));
    sendNext();
    return id;
}

bool PictureLoader::Private::startHelper()
{
    helper = new QProcess(q);
    helper->setProcessChannelMode(QProcess::SeparateChannels);
    helper->setInputChannelMode(QProcess::ManagedInputChannel);
    // The helper's own complaints are of no use to the user; keep them out of the pipe buffers.
    helper->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(helper, &QProcess::readyReadStandardOutput, q, [this] { onReadable(); });
    QObject::connect(helper, &QProcess::finished, q, [this] {
        onReadable(); // an answer written just before the end still counts
        stopHelper();
        onHelperGone();
    });
    helper->start(PictureLoader::helperPath(), QStringList());
    if (!helper->waitForStarted(5000)) {
        stopHelper();
        return false;
    }
    return true;
}

void PictureLoader::Private::stopHelper()
{
    watchdog.stop();
    received.clear();
    if (!helper)
        return;
    QProcess *p = std::exchange(helper, nullptr);
    p->disconnect(q);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(2000);
    }
    p->deleteLater();
}

void PictureLoader::Private::sendNext()
{
    if (inFlight || queue.empty())
        return;
    if (!helper && !startHelper()) {
        // Without a helper nothing can be decoded; every waiting picture fails.
        while (!queue.empty()) {
            Job job = std::move(queue.front());
            queue.pop_front();
            complete(job, {QImage(), PictureLoader::tr("The picture decoder could not be started.")});
        }
        return;
    }
    inFlight = std::move(queue.front());
    queue.pop_front();
    const QByteArray name = segmentName(inFlight->id);
    const PictureWire::Request req{PictureWire::kRequestMagic,
                                   inFlight->source,
                                   inFlight->id,
                                   inFlight->bounding.width(),
                                   inFlight->bounding.height(),
                                   quint32(name.size()),
                                   quint32(inFlight->payload.size())};
    helper->write(reinterpret_cast<const char *>(&req), sizeof req);
    helper->write(name);
    helper->write(inFlight->payload);
    // Handed to the pipe now rather than on the next turn of the event loop,
    // which may first have to paint a whole screen.
    helper->waitForBytesWritten(0);
    inFlight->payload = QByteArray();
    if (!inFlight->blocking)
        inFlight->deadline = QDeadlineTimer(timeoutMs);
    watchdog.start(std::chrono::milliseconds(std::max<qint64>(inFlight->deadline.remainingTime(), 0)));
}

void PictureLoader::Private::replaceHelper()
{
    stopHelper();
    onHelperGone();
}

void PictureLoader::Private::onReadable()
{
    if (!helper)
        return;
    received += helper->readAllStandardOutput();
    while (inFlight && received.size() >= qsizetype(sizeof(PictureWire::Response))) {
        PictureWire::Response resp;
        std::memcpy(&resp, received.constData(), sizeof resp);
        if (resp.magic != PictureWire::kResponseMagic || resp.errorLength > PictureWire::kMaxText
            || resp.id != inFlight->id) {
            replaceHelper();
            return;
        }
        const qsizetype total = qsizetype(sizeof resp) + resp.errorLength;
        if (received.size() < total)
            return;
        Outcome out;
        out.error = QString::fromUtf8(received.constData() + sizeof resp, resp.errorLength);
        received.remove(0, total);
        const QByteArray name = segmentName(resp.id);
        if (resp.ok) {
            out.image = adoptPixels(name, resp);
            if (out.image.isNull())
                out.error = PictureLoader::tr("The decoded picture could not be received.");
        }
        watchdog.stop();
        Job job = std::move(*inFlight);
        inFlight.reset();
        complete(job, std::move(out));
    }
    sendNext();
}

void PictureLoader::Private::onHelperGone()
{
    if (inFlight) {
        Job job = std::move(*inFlight);
        inFlight.reset();
        ::shm_unlink(segmentName(job.id).constData());
        complete(job, {QImage(), PictureLoader::tr("The picture could not be decoded.")});
    }
    // The next picture gets a fresh helper.
    sendNext();
}

void PictureLoader::Private::complete(const Job &job, Outcome outcome)
{
    if (job.cancelled)
        return;
    if (job.blocking) {
        blockingResults[job.id] = std::move(outcome);
        return;
    }
    // Always delivered from the event loop, never from inside a caller's wait.
    QPointer<PictureLoader> self(q);
    QMetaObject::invokeMethod(
        q,
        [self, id = job.id, outcome = std::move(outcome)] {
            if (self)
                Q_EMIT self->finished(id, outcome.image, outcome.error);
        },
        Qt::QueuedConnection);
}

Outcome PictureLoader::Private::waitFor(quint64 id)
{
    while (!blockingResults.count(id)) {
        const auto mine = std::find_if(queue.begin(), queue.end(), [id](const Job &j) { return j.id == id; });
        if (mine != queue.end() && mine->deadline.hasExpired()) {
            // Still behind a slow decode of someone else's: give up on ours alone.
            complete(*mine, {QImage(), PictureLoader::tr("The picture took too long to decode.")});
            queue.erase(mine);
            continue;
        }
        if (!helper || !inFlight || inFlight->deadline.hasExpired()) {
            replaceHelper();
            continue;
        }
        const qint64 left = std::min(inFlight->deadline.remainingTime(),
                                     mine != queue.end() ? mine->deadline.remainingTime() : qint64(50));
        helper->waitForReadyRead(int(std::clamp<qint64>(left, 1, 50)));
    }
    Outcome out = std::move(blockingResults[id]);
    blockingResults.erase(id);
    return out;
}
