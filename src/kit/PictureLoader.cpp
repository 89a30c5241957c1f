// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureLoader.h"

#include "PictureWire.h"
#include "platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Job
{
    quint64 id = 0;
    PictureWire::Source source = PictureWire::FromFile;
    QByteArray payload;
    QSize bounding;
    PictureFit fit = PictureFit::Within;
    int frame = 0;
    bool blocking = false;
    bool cancelled = false;
    QDeadlineTimer deadline; // blocking jobs: from the call; others: from being sent
};

struct Outcome
{
    QImage image;
    QString error;
};

void unmapPixels(void *info)
{
    auto *map = static_cast<std::pair<void *, size_t> *>(info);
    ::munmap(map->first, map->second);
    delete map;
}

} // namespace

// The seals make the mapping safe to keep: the file can no longer shrink
// under it or change. It is mapped privately, so the program may still change
// its own copy of a page (the page is copied then), and nothing is copied
// up front.
QImage PictureWire::adoptPixels(int fd, const Response &resp)
{
    const QImage::Format format = QImage::Format(resp.format);
    const bool sane = resp.width > 0 && resp.height > 0
        && (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32)
        && qint64(resp.bytesPerLine) >= qint64(resp.width) * 4;
    if (!sane || fd < 0)
        return {};
    const size_t bytes = size_t(resp.bytesPerLine) * size_t(resp.height);
    const int seals = ::fcntl(fd, F_GET_SEALS);
    struct stat st
    { };
    if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals || ::fstat(fd, &st) != 0 || size_t(st.st_size) < bytes)
        return {};
    void *map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return {};
    return QImage(static_cast<uchar *>(map), resp.width, resp.height, resp.bytesPerLine, format, unmapPixels,
                  new std::pair<void *, size_t>(map, bytes));
}

namespace {

// A helper process and our end of the one socket it reads requests from and
// writes answers to.
struct Spawned
{
    pid_t pid = 0;
    int fd = -1;
};

// Started before the application object exists; the first loader takes it.
Spawned g_early;

Spawned spawnHelper(const QString &path)
{
    // A write to a helper that has just died must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return {};
    const QByteArray program = QFile::encodeName(path);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, sv[1], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, sv[1], STDOUT_FILENO);
    // The helper's own complaints are of no use to the user.
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    // The helper's picture-sized buffers (a large photo's decoder state runs
    // to a hundred megabytes) are backed by huge pages where the system
    // offers them: one page fault per 2 MB instead of one per 4 KB.
    std::vector<std::string> env;
    std::string tunables = "GLIBC_TUNABLES=";
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0 && (*e)[15] != '\0')
            tunables = std::string(*e) + ":";
        else if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
            env.emplace_back(*e);
    }
    env.push_back(tunables + "glibc.malloc.hugetlb=1");
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(sv[1]);
    if (rc != 0) {
        ::close(sv[0]);
        return {};
    }
    ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    return {pid, sv[0]};
}

} // namespace

// Our end of the conversation with one helper: requests are written without
// blocking (what does not fit waits for the socket to drain) and answers are
// read when they come. shutDown() kills and reaps the helper; the link
// itself may be deleted later, as it may be reporting at that moment.
class HelperLink : public QObject
{
public:
    HelperLink(Spawned spawned, std::function<void()> readable)
        : m_pid(spawned.pid)
        , m_fd(spawned.fd)
        , m_read(m_fd, QSocketNotifier::Read, this)
        , m_write(m_fd, QSocketNotifier::Write, this)
    {
        m_write.setEnabled(false);
        connect(&m_read, &QSocketNotifier::activated, this, [readable] { readable(); });
        connect(&m_write, &QSocketNotifier::activated, this, [this] { flush(); });
    }
    ~HelperLink() override { shutDown(); }

    void shutDown()
    {
        while (!m_files.empty()) {
            ::close(m_files.front());
            m_files.pop_front();
        }
        if (m_fd < 0)
            return;
        m_read.setEnabled(false);
        m_write.setEnabled(false);
        ::close(std::exchange(m_fd, -1));
        // Killed first, so a helper that closed its socket but lives on
        // cannot keep the program waiting here.
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    }

    pid_t pid() const { return m_pid; }
    // The helper has closed its end (it ended, or it broke off).
    bool atEnd() const { return m_end; }

    // Queues `bytes` behind what is still unsent; when nothing is, they are
    // kept as they are (shared, not copied) until the socket takes them.
    void write(const QByteArray &bytes)
    {
        if (m_out.isEmpty())
            m_out = bytes;
        else
            m_out += bytes;
        flush();
    }

    // Reads what the helper wrote; memory files sent with it queue up for
    // takeFile(), in the order they came.
    QByteArray readAll()
    {
        QByteArray in;
        char buf[4096];
        for (;;) {
            iovec iov{buf, sizeof buf};
            alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_fd, &msg, MSG_CMSG_CLOEXEC);
            if (n >= 0)
                keepFiles(msg);
            if (n > 0) {
                in.append(buf, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_end = true;
            break;
        }
        if (m_end)
            m_read.setEnabled(false);
        return in;
    }

    // The next memory file the helper sent, now the caller's; -1 when none.
    int takeFile()
    {
        if (m_files.empty())
            return -1;
        const int fd = m_files.front();
        m_files.pop_front();
        return fd;
    }

    // Waits up to `ms` for something to read; false when nothing came.
    bool waitForReadable(int ms)
    {
        pollfd p{m_fd, short(POLLIN | (m_out.isEmpty() ? 0 : POLLOUT)), 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        if (p.revents & POLLOUT)
            flush();
        return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }

private:
    void keepFiles(msghdr &msg)
    {
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                m_files.push_back(fd);
            }
        }
    }

    void flush()
    {
        while (m_sent < m_out.size()) {
            const ssize_t n = ::send(m_fd, m_out.constData() + m_sent, size_t(m_out.size() - m_sent), MSG_NOSIGNAL);
            if (n > 0) {
                m_sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                m_write.setEnabled(true);
                return;
            }
            // The helper is gone; the read side will say so.
            break;
        }
        m_out.clear();
        m_sent = 0;
        m_write.setEnabled(false);
    }

    pid_t m_pid;
    int m_fd;
    QSocketNotifier m_read;
    QSocketNotifier m_write;
    QByteArray m_out;
    qsizetype m_sent = 0; // of m_out; what is sent stays until all is, so shared bytes are never copied
    std::deque<int> m_files;
    bool m_end = false;
};

struct PictureLoader::Private
{
    PictureLoader *q = nullptr;
    std::unique_ptr<HelperLink> helper;
    std::deque<Job> queue;
    std::optional<Job> inFlight;
    QTimer watchdog;
    QByteArray received;
    std::map<quint64, Outcome> blockingResults;
    quint64 nextId = 1;
    int timeoutMs = 8000;

    quint64 enqueue(PictureWire::Source source, QByteArray payload, QSize bounding, int blockingMs,
                    PictureFit fit = PictureFit::Within, int frame = 0);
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

PictureLoader::PictureLoader(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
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
    return programFile(QStringLiteral("orvane-decoder"), QStringLiteral(ORVANE_DECODER_PATH), true);
}

void PictureLoader::startEarly()
{
    if (g_early.fd < 0)
        g_early = spawnHelper(helperPath());
}

quint64 PictureLoader::request(const QString &path, QSize bounding, int frame)
{
    return d->enqueue(PictureWire::FromFile, path.toUtf8(), bounding, -1, PictureFit::Within, frame);
}

quint64 PictureLoader::requestBytes(const QByteArray &data, QSize bounding, PictureFit fit, int frame)
{
    return d->enqueue(PictureWire::FromBytes, data, bounding, -1, fit, frame);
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

void PictureLoader::setRequestTimeout(int ms)
{
    d->timeoutMs = ms;
}

qint64 PictureLoader::helperProcessId() const
{
    return d->helper ? d->helper->pid() : 0;
}

quint64 PictureLoader::Private::enqueue(PictureWire::Source source, QByteArray payload, QSize bounding, int blockingMs,
                                        PictureFit fit, int frame)
{
    const bool blocking = blockingMs >= 0;
    Job job{nextId++, source, std::move(payload),
            bounding, fit,    std::clamp(frame, 0, PictureWire::kMaxFrame),
            blocking, false,  blocking ? QDeadlineTimer(blockingMs) : QDeadlineTimer()};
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
    const Spawned spawned = g_early.fd >= 0 ? std::exchange(g_early, Spawned()) : spawnHelper(helperPath());
    if (spawned.fd < 0)
        return false;
    helper = std::make_unique<HelperLink>(spawned, [this] { onReadable(); });
    return true;
}

void PictureLoader::Private::stopHelper()
{
    watchdog.stop();
    received.clear();
    if (helper) {
        helper->shutDown();
        helper.release()->deleteLater();
    }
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
    const PictureWire::Request req{PictureWire::kRequestMagic,
                                   inFlight->source,
                                   inFlight->id,
                                   inFlight->bounding.width(),
                                   inFlight->bounding.height(),
                                   inFlight->fit == PictureFit::Fill
                                       ? PictureWire::kFillBounding
                                       : quint32(inFlight->frame) << PictureWire::kFrameShift,
                                   quint32(inFlight->payload.size())};
    // Handed to the socket now rather than on the next turn of the event
    // loop, which may first have to paint a whole screen. The picture's
    // bytes go as they are, shared rather than copied behind the header.
    helper->write(QByteArray(reinterpret_cast<const char *>(&req), sizeof req));
    helper->write(std::exchange(inFlight->payload, QByteArray()));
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
    received += helper->readAll();
    // Answers written just before the end still count.
    const bool ended = helper->atEnd();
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
            break;
        Outcome out;
        out.error = QString::fromUtf8(received.constData() + sizeof resp, resp.errorLength);
        received.remove(0, total);
        if (resp.ok) {
            const int fd = helper->takeFile();
            out.image = PictureWire::adoptPixels(fd, resp);
            if (fd >= 0)
                ::close(fd);
            if (out.image.isNull())
                out.error = PictureLoader::tr("The decoded picture could not be received.");
            else if (resp.flags & PictureWire::kFrameTaken)
                out.image.setText(QLatin1String(kFrameTakenKey),
                                  QString::number(resp.flags >> PictureWire::kFrameShift));
        }
        watchdog.stop();
        Job job = std::move(*inFlight);
        inFlight.reset();
        complete(job, std::move(out));
    }
    if (ended) {
        stopHelper();
        onHelperGone();
        return;
    }
    sendNext();
}

void PictureLoader::Private::onHelperGone()
{
    if (inFlight) {
        Job job = std::move(*inFlight);
        inFlight.reset();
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
        if (helper->waitForReadable(int(std::clamp<qint64>(left, 1, 50))))
            onReadable();
    }
    Outcome out = std::move(blockingResults[id]);
    blockingResults.erase(id);
    return out;
}
