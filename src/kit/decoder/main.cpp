// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-decoder: decodes one picture per request from stdin and hands the
// pixels back in a sealed memory file (see kit/PictureWire.h). It runs apart
// from the program so that a picture that crashes or hangs a decoder library
// takes only this helper down.
#include "PictureDecode.h"

#include "kit/PictureWire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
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
template<typename Buffer, typename Transfer>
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
    return transferAll(static_cast<char *>(buf), len, [](char *p, size_t n) { return ::read(STDIN_FILENO, p, n); });
}

bool writeAll(const void *buf, size_t len)
{
    return transferAll(static_cast<const char *>(buf), len,
                       [](const char *p, size_t n) { return ::write(g_out, p, n); });
}

QString tr(const char *text)
{
    return QCoreApplication::translate("orvane-decoder", text);
}

// The picture in a sealed anonymous memory file, ready to be passed over the
// socket. Rows are written into the file as the decoder finishes them rather
// than mapped and copied: the pages are filled as they are made, and the
// helper itself never maps (and faults in) the picture's pages.
class MemoryFileSink : public PictureSink
{
public:
    ~MemoryFileSink() override { drop(); }

    bool start(QSize size, QImage::Format format) override
    {
        drop();
        m_size = size;
        m_format = format;
        m_bytesPerLine = qsizetype(size.width()) * 4;
        m_fd = ::memfd_create("orvane-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (m_fd >= 0 && ::ftruncate(m_fd, off_t(m_bytesPerLine * size.height())) == 0)
            return true;
        drop();
        return false;
    }

    bool put(const uchar *bits, qsizetype bytesPerLine, int first, int count) override
    {
        if (m_fd < 0)
            return false;
        if (bytesPerLine == m_bytesPerLine)
            return write(bits, size_t(bytesPerLine) * size_t(count), off_t(m_bytesPerLine) * first);
        for (int i = 0; i < count; ++i) {
            if (!write(bits + i * bytesPerLine, size_t(m_bytesPerLine), off_t(m_bytesPerLine) * (first + i)))
                return false;
        }
        return true;
    }

    // The sealed file, now the caller's; -1 and `error` set when that fails.
    int seal(QString *error)
    {
        if (m_fd < 0 || ::fcntl(m_fd, F_ADD_SEALS, PictureWire::kRequiredSeals) != 0) {
            drop();
            *error = tr("No memory for the picture.");
            return -1;
        }
        return std::exchange(m_fd, -1);
    }

    QSize size() const { return m_size; }
    QImage::Format format() const { return m_format; }
    qsizetype bytesPerLine() const { return m_bytesPerLine; }

private:
    bool write(const uchar *p, size_t bytes, off_t at)
    {
        size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::pwrite(m_fd, p + done, bytes - done, at + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    void drop()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

    int m_fd = -1;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    qsizetype m_bytesPerLine = 0;
};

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

// Decodes the picture a request names into `pixels`; the error text, empty
// on success.
QString decodeRequest(const PictureWire::Request &req, const QByteArray &payload, PictureSink &pixels,
                      FrameInset *frame)
{
    const QSize bounding(req.boundWidth, req.boundHeight);
    const PictureFit fit = req.flags & PictureWire::kFillBounding ? PictureFit::Fill : PictureFit::Within;
    frame->width = fit == PictureFit::Within ? int(req.flags >> PictureWire::kFrameShift) : 0;
    if (req.source == PictureWire::FromBytes)
        return decodePicture(PictureSource{payload, -1, payload.size()}, bounding, fit, pixels, frame);
    const QString path = QString::fromUtf8(payload);
    // Devices and pipes never end; only plain files are pictures.
    if (!QFileInfo(path).isFile())
        return tr("This is not a picture file that can be shown.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (file.size() > qint64(PictureWire::kMaxPayload))
        return tr("The picture file is too large.");
    return decodePicture(PictureSource{QByteArray(), file.handle(), file.size()}, bounding, fit, pixels, frame);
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
    for (const QString &dir :
         {app.filePath(QStringLiteral("magick")), app.filePath(QStringLiteral("../share/orvane/magick")),
          QStringLiteral(ORVANE_MAGICK_DIR)}) {
        if (QFileInfo::exists(dir + QStringLiteral("/type.mgk")))
            return QDir::cleanPath(dir);
    }
    return {};
}

// A 16 × 16 grey JPEG.
constexpr unsigned char kTinyJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10,
    0x0e, 0x0d, 0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23,
    0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5c, 0x4e, 0x40,
    0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d,
    0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x11, 0x12,
    0x12, 0x18, 0x15, 0x18, 0x2f, 0x1a, 0x1a, 0x2f, 0x63, 0x42, 0x38, 0x42, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0xff, 0xc0,
    0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xff, 0xc4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00,
    0x14, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00,
    0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x00, 0x0f, 0xff, 0xd9};

// The helper starts with the program, well before the first picture is asked
// for: meanwhile it runs the JPEG decoder that nearly every photo and
// background needs, shrinking as a photo is shrunk, so the first one decodes
// at full speed. Nothing more: when several shows start at once on a small
// machine, all this start-up competes for the same processors, and Qt's
// readers for other kinds are loaded by the first picture that needs them.
void warmUpReaders()
{
    decodePicture(QByteArray::fromRawData(reinterpret_cast<const char *>(kTinyJpeg), sizeof kTinyJpeg), QSize(6, 6));
}

} // namespace

int main(int argc, char **argv)
{
    // Die with the program; stay within bounds a damaged picture cannot push.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer's shadow memory alone is far larger than the bound.)
    const rlimit as{2048ul << 20, 2048ul << 20};
    ::setrlimit(RLIMIT_AS, &as);
#endif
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

        MemoryFileSink picture;
        FrameInset frame;
        QString failure = decodeRequest(req, payload, picture, &frame);
        payload = QByteArray();
        const int pixels = failure.isEmpty() ? picture.seal(&failure) : -1;
        const QByteArray error = failure.left(int(PictureWire::kMaxText) / 4).toUtf8();
        const bool ok = pixels >= 0;
        const PictureWire::Response resp{
            PictureWire::kResponseMagic,
            ok ? 1u : 0u,
            req.id,
            ok ? picture.size().width() : 0,
            ok ? picture.size().height() : 0,
            ok ? int(picture.bytesPerLine()) : 0,
            ok ? int(picture.format()) : int(QImage::Format_Invalid),
            quint32(error.size()),
            ok && frame.taken ? PictureWire::kFrameTaken | (quint32(frame.width) << PictureWire::kFrameShift) : 0u};
        const bool sent = pixels >= 0 ? sendWithFile(&resp, sizeof resp, pixels) : writeAll(&resp, sizeof resp);
        if (pixels >= 0)
            ::close(pixels);
        if (!sent || !writeAll(error.constData(), size_t(error.size())))
            return 3;
        // The picture now lives in the program: give its memory back while we wait.
        ::malloc_trim(0);
    }
    return 0;
}
