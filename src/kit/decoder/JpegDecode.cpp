// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegDecode.h"

#include "kit/PictureProbe.h"

#include <QCoreApplication>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ORVANE_JPEG_SSE2 1
#endif

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PictureDecode", text);
}

// Rows handed to the sink at once.
constexpr int kChunkRows = 32;

// libjpeg reports an error by calling error_exit, which must not return: it
// jumps back to the function that set `jump`. Warnings (a file cut short,
// damaged data read past) are shown to nobody.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void noMessage(j_common_ptr) { }

// Reads an open file from its start up to a limit, a buffer at a time. A file
// that ends early gets an end marker, as with libjpeg's own file reader: the
// rest of the picture comes out grey.
struct FileSource
{
    jpeg_source_mgr pub;
    int fd = -1;
    qint64 offset = 0, limit = 0;
    JOCTET buffer[64 * 1024];
};

void initSource(j_decompress_ptr) { }
void termSource(j_decompress_ptr) { }

boolean fillFromFile(j_decompress_ptr info)
{
    auto *src = reinterpret_cast<FileSource *>(info->src);
    const size_t want = size_t(std::clamp<qint64>(src->limit - src->offset, 0, qint64(sizeof src->buffer)));
    ssize_t n = 0;
    if (want > 0) {
        do {
            n = ::pread(src->fd, src->buffer, want, off_t(src->offset));
        } while (n < 0 && errno == EINTR);
    }
    if (n <= 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        src->offset += n;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void skipInFile(j_decompress_ptr info, long count)
{
    auto *src = reinterpret_cast<FileSource *>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    src->offset = std::min(src->limit, src->offset + qint64(count) - qint64(src->pub.bytes_in_buffer));
    src->pub.bytes_in_buffer = 0;
}

// Weights of the source pixels under each new pixel: new pixel i covers
// source positions [i * from / to, (i + 1) * from / to), and each source
// pixel counts with the part of it that lies there. The weights of a new
// pixel add up to exactly `one`.
struct Spans
{
    std::vector<int> first, count;
    std::vector<int> weights; // count[i] of them for each new pixel, one after another
    std::vector<int> at;      // where new pixel i's weights start
    int widest = 0;
};

Spans spans(int from, int to, int one)
{
    Spans s;
    s.first.resize(size_t(to));
    s.count.resize(size_t(to));
    s.at.resize(size_t(to));
    // In units of 1 / to of a source pixel: new pixel i is [i * from, (i + 1) * from).
    for (int i = 0; i < to; ++i) {
        const qint64 a = qint64(i) * from, b = a + from;
        const int j0 = int(a / to), j1 = int((b - 1) / to);
        s.first[i] = j0;
        s.count[i] = j1 - j0 + 1;
        s.at[i] = int(s.weights.size());
        s.widest = std::max(s.widest, s.count[i]);
        // Cumulative weights at both ends of each part, so the parts add up to `one`.
        for (int j = j0; j <= j1; ++j) {
            const qint64 lo = std::max(a, qint64(j) * to) - a, hi = std::min(b, qint64(j + 1) * to) - a;
            s.weights.push_back(int(hi * one / from - lo * one / from));
        }
    }
    return s;
}

// Shrinks RGB32 rows from one size to a smaller one as they come, by the
// average of the source area under each new pixel, as Qt's smooth scaling
// does when it shrinks. A source row is first shrunk across (8-bit weights,
// 16-bit sums), then added with its weight (12 bits) to the one or two new
// rows it lies under; a new row is handed on once its last source row is in.
class AreaShrink
{
public:
    AreaShrink(QSize from, QSize to)
        : m_from(from)
        , m_to(to)
        , m_across(spans(from.width(), to.width(), 256))
        , m_down(spans(from.height(), to.height(), 4096))
        , m_pairs((to.width() + 1) / 2)
    {
        m_taps = m_across.widest;
        // Two new pixels at a time, each with `m_taps` source pixels (the
        // spare ones weigh nothing); each weight four times over, once for
        // each channel.
        m_index.assign(size_t(m_pairs) * 2 * m_taps, 0);
        m_weight.assign(size_t(m_pairs) * 8 * m_taps, 0);
        for (int x = 0; x < to.width(); ++x) {
            for (int t = 0; t < m_across.count[x]; ++t) {
                const size_t k = size_t(x / 2) * m_taps + t;
                m_index[k * 2 + size_t(x % 2)] = m_across.first[x] + t;
                std::fill_n(&m_weight[k * 8 + size_t(x % 2) * 4], 4,
                            quint16(m_across.weights[size_t(m_across.at[x] + t)]));
            }
        }
        const size_t lanes = size_t(m_pairs) * 8;
        m_across16.assign(lanes, 0);
        m_sum[0].assign(lanes, 0);
        m_sum[1].assign(lanes, 0);
        m_rows.assign(size_t(to.width()) * 4 * kChunkRows, 0);
    }

    // The next source row; `sink` gets the new rows as they are finished.
    bool add(const quint32 *row, PictureSink &sink)
    {
        across(row);
        const int j = m_sourceRow++;
        for (int k = 0; k < 2 && m_row + k < m_to.height(); ++k) {
            const int y = m_row + k, j0 = m_down.first[y];
            if (j >= j0 && j < j0 + m_down.count[y])
                down(m_sum[k], quint16(m_down.weights[size_t(m_down.at[y] + j - j0)]));
        }
        if (m_row < m_to.height() && j == m_down.first[m_row] + m_down.count[m_row] - 1) {
            finish(m_sum[0], m_rows.data() + size_t(m_chunk) * m_to.width() * 4);
            std::swap(m_sum[0], m_sum[1]);
            std::fill(m_sum[1].begin(), m_sum[1].end(), 0);
            ++m_row;
            if (++m_chunk == kChunkRows || m_row == m_to.height())
                return flush(sink);
        }
        return true;
    }

private:
    bool flush(PictureSink &sink)
    {
        const int first = m_row - m_chunk;
        const int count = std::exchange(m_chunk, 0);
        return sink.put(m_rows.data(), qsizetype(m_to.width()) * 4, first, count);
    }

#ifdef ORVANE_JPEG_SSE2
    void across(const quint32 *row)
    {
        const __m128i zero = _mm_setzero_si128();
        const qint32 *index = m_index.data();
        const quint16 *weight = m_weight.data();
        quint16 *out = m_across16.data();
        for (int p = 0; p < m_pairs; ++p, out += 8) {
            __m128i sum = zero;
            for (int t = 0; t < m_taps; ++t, index += 2, weight += 8) {
                const __m128i two
                    = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(row[index[0]])), _mm_cvtsi32_si128(int(row[index[1]])));
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weight));
                sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpacklo_epi8(two, zero), w));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), sum);
        }
    }

    void down(std::vector<quint32> &sum, quint16 w)
    {
        const __m128i weight = _mm_set1_epi16(short(w));
        const auto *h = reinterpret_cast<const __m128i *>(m_across16.data());
        auto *s = reinterpret_cast<__m128i *>(sum.data());
        for (const auto *end = h + m_across16.size() / 8; h != end; ++h, s += 2) {
            const __m128i v = _mm_loadu_si128(h);
            const __m128i lo = _mm_mullo_epi16(v, weight), hi = _mm_mulhi_epu16(v, weight);
            _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), _mm_unpacklo_epi16(lo, hi)));
            _mm_storeu_si128(s + 1, _mm_add_epi32(_mm_loadu_si128(s + 1), _mm_unpackhi_epi16(lo, hi)));
        }
    }

    void finish(const std::vector<quint32> &sum, uchar *out)
    {
        const __m128i half = _mm_set1_epi32(1 << 19), alpha = _mm_set1_epi32(int(0xff000000u));
        const int width = m_to.width();
        for (int x = 0; x < width; x += 2) {
            const auto *s = reinterpret_cast<const __m128i *>(&sum[size_t(x) * 4]);
            const __m128i a = _mm_srli_epi32(_mm_add_epi32(_mm_loadu_si128(s), half), 20);
            const __m128i b = _mm_srli_epi32(_mm_add_epi32(_mm_loadu_si128(s + 1), half), 20);
            const __m128i px = _mm_or_si128(_mm_packus_epi16(_mm_packs_epi32(a, b), a), alpha);
            if (x + 1 < width)
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x * 4), px);
            else
                *reinterpret_cast<quint32 *>(out + x * 4) = quint32(_mm_cvtsi128_si32(px));
        }
    }
#else
    void across(const quint32 *row)
    {
        for (int p = 0; p < m_pairs; ++p) {
            for (int half = 0; half < 2; ++half) {
                quint16 *out = &m_across16[size_t(p) * 8 + half * 4];
                unsigned c[4] = {};
                for (int t = 0; t < m_taps; ++t) {
                    const size_t k = size_t(p) * m_taps + t;
                    const quint32 px = row[m_index[k * 2 + half]];
                    for (int i = 0; i < 4; ++i)
                        c[i] += m_weight[k * 8 + half * 4] * ((px >> (8 * i)) & 0xff);
                }
                for (int i = 0; i < 4; ++i)
                    out[i] = quint16(c[i]);
            }
        }
    }

    void down(std::vector<quint32> &sum, quint16 w)
    {
        for (size_t i = 0; i < m_across16.size(); ++i)
            sum[i] += quint32(w) * m_across16[i];
    }

    void finish(const std::vector<quint32> &sum, uchar *out)
    {
        for (int x = 0; x < m_to.width(); ++x) {
            quint32 px = 0xff000000u;
            for (int i = 0; i < 3; ++i)
                px |= ((sum[size_t(x) * 4 + i] + (1u << 19)) >> 20) << (8 * i);
            *reinterpret_cast<quint32 *>(out + x * 4) = px;
        }
    }
#endif

    QSize m_from, m_to;
    Spans m_across, m_down;
    int m_pairs = 0, m_taps = 0;
    std::vector<qint32> m_index;
    std::vector<quint16> m_weight;   // per pair and source pixel: [a a a a b b b b]
    std::vector<quint16> m_across16; // the source row shrunk across: 4 channels per new pixel
    std::vector<quint32> m_sum[2];   // new rows m_row and m_row + 1 as far as they are added up
    std::vector<uchar> m_rows;       // finished new rows not yet handed on
    int m_sourceRow = 0, m_row = 0, m_chunk = 0;
};

// Everything one decode holds, kept out of the functions that set a jump
// target: after a jump, only memory reached through a reference is sure to
// hold what was last stored there.
struct Job
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    std::unique_ptr<FileSource> file;
    bool created = false;
    std::vector<JSAMPLE> lines;
    std::unique_ptr<AreaShrink> shrink;
    char message[JMSG_LENGTH_MAX] = {};

    ~Job()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// The smallest of the reduced sizes libjpeg-turbo decodes with vector
// instructions that still covers `target`.
void chooseScale(jpeg_decompress_struct &info, QSize target)
{
    info.scale_denom = 8;
    for (const int scale : {1, 2, 4, 8}) {
        info.scale_num = unsigned(scale);
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= target.width() && int(info.output_height) >= target.height())
            break;
    }
}

// A progressive JPEG sends each block's average (its DC coefficient) in scans
// of its own, and the finer detail of each colour channel in further scans
// of that channel alone. Decoded at an eighth of its size, a channel shown at
// one pixel a block shows its averages only, so its detail scans change
// nothing that comes out; for a large photo they are most of the bytes and
// nearly all of the decode's time. This copies the stream without the detail
// scans of the channels in `averaged` (their component ids); empty when it
// cannot be taken apart, and it is then decoded whole.
QByteArray averagesOnly(const uchar *data, qsizetype size, const std::vector<int> &averaged)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return {};
    QByteArray out(reinterpret_cast<const char *>(data), 2);
    qsizetype at = 2;
    bool averages = false;
    while (true) {
        if (at + 1 >= size || data[at] != 0xFF)
            return {};
        while (at + 1 < size && data[at + 1] == 0xFF) // fill bytes before a marker
            ++at;
        if (at + 1 >= size)
            return {};
        const uchar marker = data[at + 1];
        if (marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            return {}; // no length follows these; none belongs between segments
        if (at + 4 > size)
            return {};
        const qsizetype length = (qsizetype(data[at + 2]) << 8) | data[at + 3];
        const qsizetype end = at + 2 + length;
        if (length < 2 || end > size)
            return {};
        if (marker != 0xDA) {
            out.append(reinterpret_cast<const char *>(data + at), end - at);
            at = end;
            continue;
        }
        // A scan: its header names its components and the coefficients it
        // carries (Ss to Se); its coded data runs to the next marker that is
        // neither a stuffed 0xFF nor a restart.
        const int components = length >= 3 ? data[at + 4] : 0;
        if (components < 1 || components > 4 || length != 6 + 2 * components)
            return {};
        const int first = data[at + 5 + 2 * components];
        bool keep = first == 0;
        for (int i = 0; i < components && !keep; ++i)
            keep = std::find(averaged.begin(), averaged.end(), int(data[at + 5 + 2 * i])) == averaged.end();
        qsizetype next = end;
        while (true) {
            const auto *ff = static_cast<const uchar *>(std::memchr(data + next, 0xFF, size_t(size - next)));
            if (!ff || ff + 1 >= data + size) {
                next = size;
                break;
            }
            next = ff - data;
            const uchar after = data[next + 1];
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7))
                next += 2;
            else if (after == 0xFF)
                next += 1;
            else
                break;
        }
        if (keep) {
            out.append(reinterpret_cast<const char *>(data + at), next - at);
            averages = averages || first == 0;
        }
        if (next >= size)
            break; // cut short: what came is decoded, as libjpeg does
        at = next;
    }
    if (!averages)
        return {};
    out.append("\xFF\xD9", 2);
    return out;
}

// libjpeg is called from these two only, each with its own jump target.
bool readHeader(Job &job, const PictureSource &source)
{
    job.info.err = jpeg_std_error(&job.errors.pub);
    job.errors.pub.error_exit = errorExit;
    job.errors.pub.output_message = noMessage;
    if (setjmp(job.errors.jump)) {
        job.errors.pub.format_message(reinterpret_cast<j_common_ptr>(&job.info), job.message);
        return false;
    }
    jpeg_create_decompress(&job.info);
    job.created = true;
    if (source.fd >= 0) {
        job.file = std::make_unique<FileSource>();
        FileSource &f = *job.file;
        f.fd = source.fd;
        f.limit = source.size;
        f.pub.init_source = initSource;
        f.pub.fill_input_buffer = fillFromFile;
        f.pub.skip_input_data = skipInFile;
        f.pub.resync_to_restart = jpeg_resync_to_restart;
        f.pub.term_source = termSource;
        job.info.src = &f.pub;
    } else {
        jpeg_mem_src(&job.info, reinterpret_cast<const unsigned char *>(source.bytes.constData()),
                     static_cast<unsigned long>(source.bytes.size()));
    }
    jpeg_save_markers(&job.info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&job.info, TRUE);
    return true;
}

// The channels (component ids) of a progressive picture decoded for
// `target` that come out at one pixel a block, at an eighth of its size: their
// averages alone make them (see averagesOnly). Empty when there are none.
std::vector<int> averagedChannels(Job &job, QSize target)
{
    if (setjmp(job.errors.jump))
        return {};
    jpeg_decompress_struct &info = job.info;
    if (!info.progressive_mode)
        return {};
    chooseScale(info, target);
    std::vector<int> averaged;
    if (info.scale_num != 1)
        return averaged;
    for (int i = 0; i < info.num_components; ++i) {
        if (info.comp_info[i].DCT_scaled_size == 1)
            averaged.push_back(info.comp_info[i].component_id);
    }
    return averaged;
}

QByteArray averagesOnly(const PictureSource &source, const std::vector<int> &averaged)
{
    if (source.fd < 0)
        return averagesOnly(reinterpret_cast<const uchar *>(source.bytes.constData()), source.bytes.size(), averaged);
    // Read, not mapped: a file cut short meanwhile then reads short instead
    // of faulting.
    const QByteArray whole = readFile(source.fd, std::max<qint64>(0, source.size));
    return averagesOnly(reinterpret_cast<const uchar *>(whole.constData()), whole.size(), averaged);
}

bool decodeRows(Job &job, QSize target, PictureSink &sink)
{
    if (setjmp(job.errors.jump)) {
        job.errors.pub.format_message(reinterpret_cast<j_common_ptr>(&job.info), job.message);
        return false;
    }
    jpeg_decompress_struct &info = job.info;
    // Qt's RGB32 byte order, with the fourth byte set to 0xff.
    info.out_color_space = JCS_EXT_BGRA;
    chooseScale(info, target);
    jpeg_start_decompress(&info);
    const QSize decoded(int(info.output_width), int(info.output_height));
    const int lines = std::max(1, info.rec_outbuf_height);
    const size_t lineBytes = size_t(decoded.width()) * 4;
    job.lines.resize(lineBytes * size_t(lines));
    const bool same = decoded == target;
    if (!same)
        job.shrink = std::make_unique<AreaShrink>(decoded, target);
    if (!sink.start(target, QImage::Format_RGB32)) {
        std::snprintf(job.message, sizeof job.message, "no memory for the picture");
        jpeg_abort_decompress(&info);
        return false;
    }
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const int first = int(info.output_scanline);
        for (int i = 0; i < lines && i < 16; ++i)
            rows[i] = job.lines.data() + lineBytes * size_t(i);
        const int got = int(jpeg_read_scanlines(&info, rows, JDIMENSION(std::min(lines, 16))));
        bool ok = true;
        if (same) {
            ok = sink.put(job.lines.data(), qsizetype(lineBytes), first, got);
        } else {
            for (int i = 0; i < got && ok; ++i)
                ok = job.shrink->add(reinterpret_cast<const quint32 *>(rows[i]), sink);
        }
        if (!ok) {
            std::snprintf(job.message, sizeof job.message, "the picture could not be handed over");
            jpeg_abort_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// What the EXIF orientation asks for, as QImageIOHandler::Transformations
// counts it: mirror across, flip down, then turn a quarter clockwise.
struct Upright
{
    bool mirror = false, flip = false, quarter = false;
};

Upright uprightFor(int orientation)
{
    switch (orientation) {
    case 2: return {true, false, false};
    case 3: return {true, true, false};
    case 4: return {false, true, false};
    case 5: return {false, true, true};
    case 6: return {false, false, true};
    case 7: return {true, false, true};
    case 8: return {true, true, true};
    default: return {};
    }
}

int orientationOf(const jpeg_decompress_struct &info)
{
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            const int o = exifOrientation(m->data, m->data_length);
            if (o != 1)
                return o;
        }
    }
    return 1;
}

} // namespace

int exifOrientation(const uchar *data, size_t length)
{
    if (length < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    const uchar *tiff = data + 6;
    const size_t size = length - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    auto u16 = [&](size_t at) -> unsigned {
        return little ? tiff[at] | unsigned(tiff[at + 1]) << 8 : unsigned(tiff[at]) << 8 | tiff[at + 1];
    };
    auto u32 = [&](size_t at) -> size_t {
        return little ? u16(at) | size_t(u16(at + 2)) << 16 : size_t(u16(at)) << 16 | u16(at + 2);
    };
    if (u16(2) != 42)
        return 1;
    const size_t ifd = u32(4);
    if (ifd > size - 2)
        return 1;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t entry = ifd + 2 + size_t(i) * 12;
        if (entry > size - 12)
            break;
        if (u16(entry) == 0x0112) {
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

JpegOutcome decodeJpeg(const PictureSource &source, QSize bounding, PictureFit fit, PictureSink &sink, QString *error,
                       FrameInset *frame)
{
    Job job;
    if (!readHeader(job, source)) {
        *error = tr("The picture could not be decoded: %1").arg(QString::fromLocal8Bit(job.message));
        return JpegOutcome::Failed;
    }
    const J_COLOR_SPACE colours = job.info.jpeg_color_space;
    if (colours != JCS_YCbCr && colours != JCS_GRAYSCALE && colours != JCS_RGB)
        return JpegOutcome::Declined;
    const QSize natural(int(job.info.image_width), int(job.info.image_height));
    if (!pictureSizeAcceptable(natural)) {
        *error = tr("The picture claims a size of %1 × %2 pixels, which is refused.")
                     .arg(natural.width())
                     .arg(natural.height());
        return JpegOutcome::Refused;
    }
    // The bounding box applies to the picture as shown, after EXIF turning.
    const Upright upright = uprightFor(orientationOf(job.info));
    const QSize shownBounding = upright.quarter ? bounding.transposed() : bounding;
    QSize target = boundedSize(natural, shownBounding);
    // A fill is shrunk to straight away, each way by its own measure; one
    // the picture falls short of is then stretched the rest of the way.
    bool stretch = false;
    if (fittedSize(natural, shownBounding, fit) != target) {
        target = natural.boundedTo(shownBounding);
        stretch = target != shownBounding;
    }
    // A photo shrunk to its room comes at its size inside its frame: one
    // shrink, each way by its own measure, instead of a second scaling in
    // the program.
    const bool frameTaken = takesFrame(natural, target, fit, frame);
    if (frameTaken)
        target -= QSize(2 * frame->width, 2 * frame->width);
    // A large progressive photo shown small is decoded without the detail
    // that cannot show. Block smoothing, which guesses at detail never sent,
    // stays off there, so it comes out as from the whole stream.
    Job *decode = &job;
    Job averages;
    PictureSource averagesSource;
    if (const std::vector<int> averaged = averagedChannels(job, target); !averaged.empty()) {
        averagesSource.bytes = averagesOnly(source, averaged);
        if (!averagesSource.bytes.isEmpty() && readHeader(averages, averagesSource)) {
            averages.info.do_block_smoothing = FALSE;
            decode = &averages;
        }
    }
    if (!upright.mirror && !upright.flip && !upright.quarter && !stretch) {
        if (!decodeRows(*decode, target, sink)) {
            *error = tr("The picture could not be decoded: %1").arg(QString::fromLocal8Bit(decode->message));
            return JpegOutcome::Failed;
        }
        if (frame)
            frame->taken = frameTaken;
        return JpegOutcome::Done;
    }
    // A picture to be turned or stretched is put together whole first.
    ImageSink stored;
    if (!decodeRows(*decode, target, stored)) {
        *error = tr("The picture could not be decoded: %1").arg(QString::fromLocal8Bit(decode->message));
        return JpegOutcome::Failed;
    }
    QImage image = std::move(stored.image);
    if (upright.mirror || upright.flip)
        image = std::move(image).mirrored(upright.mirror, upright.flip);
    if (upright.quarter)
        image = image.transformed(QTransform().rotate(90));
    if (stretch)
        image = image.scaled(bounding, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!sink.take(image)) {
        *error = tr("No memory for the picture.");
        return JpegOutcome::Failed;
    }
    if (frame)
        frame->taken = frameTaken;
    return JpegOutcome::Done;
}
