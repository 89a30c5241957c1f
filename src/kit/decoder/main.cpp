// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-decoder: decodes one picture per request from stdin and hands the
// pixels back in a sealed memory file (see kit/PictureWire.h). It runs apart
// from the program so that a picture that crashes or hangs a decoder library
// takes only this helper down.
#include "PictureDecode.h"

#include "kit/PictureWire.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_out = -1; // the reply channel; fd 1 itself goes to stderr so no library can write into it

// Moves exactly len bytes through read() or write(), riding out short
// transfers and interrupted calls; false when the pipe closes or fails.
template <typename Buffer, typename Transfer>
bool transferAll(Buffer *p, size_t len, Transfer transfer)
{
    while (len > 0) {
        const ssize_t n = transfer(p, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= size_t(n);
    }
    return true;
}

bool readAll(void *buf, size_t len)
{
    return transferAll(static_cast<char *>(buf), len,
                       [](char *p, size_t n) { return ::read(STDIN_FILENO, p, n); });
}

bool writeAll(const void *buf, size_t len)
{
    return transferAll(static_cast<const char *>(buf), len,
                       [](const char *p, size_t n) { return ::write(g_out, p, n); });
}

QString tr(const char *text) { return QCoreApplication::translate("orvane-decoder", text); }

// The picture in a sealed anonymous memory file, ready to be passed over the
// socket; -1 and `error` set when that fails.
int publishPixels(const QImage &image, QString *error)
{
    const size_t bytes = size_t(image.sizeInBytes());
    const int fd = ::memfd_create("orvane-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *error = tr("No memory for the picture: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // Written rather than mapped and copied: the pages are filled as they are
    // made, which takes about half the time for a screen-sized picture.
    bool ok = ::ftruncate(fd, off_t(bytes)) == 0;
    const char *p = reinterpret_cast<const char *>(image.constBits());
    size_t done = 0;
    while (ok && done < bytes) {
        const ssize_t n = ::pwrite(fd, p + done, bytes - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    if (ok)
        ok = ::fcntl(fd, F_ADD_SEALS, PictureWire::kRequiredSeals) == 0;
    if (!ok) {
        ::close(fd);
        *error = tr("No memory for the picture.");
        return -1;
    }
    return fd;
}

// The answer's header goes out with the picture's memory file attached.
bool sendWithFile(const void *buf, size_t len, int fd)
{
    iovec iov{const_cast<void *>(buf), len};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    ssize_t n;
    do {
        n = ::sendmsg(g_out, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    // The file went with the first byte; the rest of the header follows plainly.
    return writeAll(static_cast<const char *>(buf) + n, len - size_t(n));
}

DecodedPicture decodeRequest(const PictureWire::Request &req, const QByteArray &payload)
{
    const QSize bounding(req.boundWidth, req.boundHeight);
    if (req.source == PictureWire::FromBytes)
        return decodePicture(payload, bounding);
    const QString path = QString::fromUtf8(payload);
    // Devices and pipes never end; only plain files are pictures.
    if (!QFileInfo(path).isFile())
        return {QImage(), tr("This is not a picture file that can be shown.")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QImage(), file.errorString()};
    if (file.size() > qint64(PictureWire::kMaxPayload))
        return {QImage(), tr("The picture file is too large.")};
    return decodePicture(file.read(file.size()), bounding);
}

// The GraphicsMagick half, loaded when a picture first needs it.
QString magickModule()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvane-magick.so"));
    return QFileInfo::exists(beside) ? beside : QStringLiteral(ORVANE_MAGICK_MODULE);
}

QString magickConfigDir()
{
    const QDir app(QCoreApplication::applicationDirPath());
    for (const QString &dir : {app.filePath(QStringLiteral("magick")),
                               app.filePath(QStringLiteral("../share/orvane/magick")),
                               QStringLiteral(ORVANE_MAGICK_DIR)}) {
        if (QFileInfo::exists(dir + QStringLiteral("/type.mgk")))
            return QDir::cleanPath(dir);
    }
    return {};
}

// The helper starts with the program, well before the first picture is asked
// for: meanwhile it loads the image-format plugins (Qt opens them all for the
// first picture of any kind) and the JPEG decoder that nearly every photo
// needs, so the first one decodes at full speed.
void warmUpReaders()
{
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QImageWriter(&buffer, "jpeg").write(tiny);
    buffer.seek(0);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    reader.read();
}

} // namespace

int main(int argc, char **argv)
{
    // Die with the program; stay within bounds a damaged picture cannot push.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit as{2048ul << 20, 2048ul << 20};
    ::setrlimit(RLIMIT_AS, &as);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGPIPE, SIG_IGN);
    // Picture buffers get pages of their own, so freeing one hands it back to
    // the system; between pictures the helper holds little more than its code.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    g_out = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    QCoreApplication app(argc, argv);
    initPictureDecoding(argv[0], magickModule(), magickConfigDir());
    // A request already waiting gets the helper's full attention: its own
    // decode loads the same readers.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 0) == 0)
        warmUpReaders();

    PictureWire::Request req;
    while (readAll(&req, sizeof req)) {
        if (req.magic != PictureWire::kRequestMagic || req.payloadLength > PictureWire::kMaxPayload)
            return 2;
        QByteArray payload(qsizetype(req.payloadLength), Qt::Uninitialized);
        if (!readAll(payload.data(), size_t(payload.size())))
            return 2;

        DecodedPicture result = decodeRequest(req, payload);
        payload = QByteArray();
        int pixels = -1;
        if (!result.image.isNull()) {
            QString error;
            pixels = publishPixels(result.image, &error);
            if (pixels < 0)
                result = {QImage(), error};
        }
        const QByteArray error = result.error.left(int(PictureWire::kMaxText) / 4).toUtf8();
        const PictureWire::Response resp{PictureWire::kResponseMagic,
                                         result.image.isNull() ? 0u : 1u,
                                         req.id,
                                         result.image.width(),
                                         result.image.height(),
                                         int(result.image.bytesPerLine()),
                                         int(result.image.format()),
                                         quint32(error.size()),
                                         0};
        const bool sent = pixels >= 0 ? sendWithFile(&resp, sizeof resp, pixels) : writeAll(&resp, sizeof resp);
        if (pixels >= 0)
            ::close(pixels);
        if (!sent || !writeAll(error.constData(), size_t(error.size())))
            return 3;
        // The picture now lives in the program: give its memory back while we wait.
        result = DecodedPicture();
        ::malloc_trim(0);
    }
    return 0;
}
