// SPDX-License-Identifier: GPL-3.0-or-later
// One libFuzzer entry per picture kind: the input gets that kind's leading
// bytes, so every run reaches the kind's decoder rather than the refusal of
// an unknown file.
#include "kit/decoder/PictureDecode.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>

namespace {
#if defined(FUZZ_KIND_pcx)
const QByteArray kMagic("\x0A", 1);
#elif defined(FUZZ_KIND_wmf)
const QByteArray kMagic("\xD7\xCD\xC6\x9A", 4);
#elif defined(FUZZ_KIND_bmp)
const QByteArray kMagic("BM", 2);
#elif defined(FUZZ_KIND_tiff)
const QByteArray kMagic("II*\0", 4);
#elif defined(FUZZ_KIND_jpeg)
const QByteArray kMagic("\xFF\xD8\xFF", 3);
#endif
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    initPictureDecoding((*argv)[0], QString(), QStringLiteral(ORVANE_MAGICK_DIR));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.size() < kMagic.size())
        return 0;
    std::memcpy(bytes.data(), kMagic.constData(), size_t(kMagic.size()));
    decodePicture(bytes, QSize(200, 200));
    return 0;
}
