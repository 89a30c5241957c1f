// SPDX-License-Identifier: GPL-3.0-or-later
// The file writers of the sample generator, read back by GraphicsMagick (the
// library the picture decoder uses) or walked byte by byte.
#include "MidiWriter.h"
#include "PcxWriter.h"
#include "WaveWriter.h"
#include "WmfWriter.h"

#include <gtest/gtest.h>

#include <Magick++.h>

#include <QDir>
#include <QtEndian>

#include <cmath>
#include <optional>
#include <random>

namespace {

// Runs its setup once per process through a function-local static, so each decode and render can
// call it cheaply; the config path is exported only when that directory exists, and must be set
// before InitializeMagick reads it.
void initMagick()
{
    static const bool done = [] {
        if (QDir(QStringLiteral(ORVANE_MAGICK_CONFIG)).exists())
            qputenv("MAGICK_CONFIGURE_PATH", ORVANE_MAGICK_CONFIG);
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)done;
}

std::optional<Magick::Image> decode(const QByteArray &bytes, const char *format)
{
    initMagick();
    Magick::Image img;
    // The blob carries no file name, so the decoder is picked from this format string before
    // reading.
    img.magick(format);
    try {
        img.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
    } catch (const Magick::Warning &) {
        // A warning still leaves a picture.
    } catch (const Magick::Exception &) {
        // Any non-warning error becomes nullopt, which the tests turn into an ASSERT failure
        // instead of an uncaught exception.
        return std::nullopt;
    }
    return img;
}

QRgb pixel(Magick::Image &img, int x, int y)
{
    // ColorRGB channels are fractions from 0 to 1; scaling by 255 and rounding maps 0.5 to 128,
    // and qRgb makes the result opaque.
    const Magick::ColorRGB c = img.pixelColor(size_t(x), size_t(y));
    return qRgb(int(std::lround(c.red() * 255)), int(std::lround(c.green() * 255)), int(std::lround(c.blue() * 255)));
}

// Noise with a long run at the start of every line: runs longer than the 63
// an RLE byte can count, bytes that need an escape, and an odd width that
// needs padding.
QImage pcxSample(QImage::Format format, int w, int h)
{
    QImage img(w, h, format);
    // Seeding from the size gives each case its own fixed noise; 151 by 5 seeds with 4686.
    std::mt19937 rng(uint32_t(w * 31 + h));
    std::uniform_int_distribution<int> d(0, 255);
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << qRgb(i, 255 - i, (i * 7) % 256);
        img.setColorTable(table);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.scanLine(y)[x] = uchar(x < w / 2 + 40 ? 0xC5 : d(rng));
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, x < 70 ? qRgb(0xFF, 0xC0, 3) : qRgb(d(rng), d(rng), d(rng)));
    }
    return img;
}

struct PcxCase
{
    const char *name;
    QImage::Format format;
    int width, height;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const PcxCase &c, std::ostream *os)
{
    *os << c.name;
}

class PcxRoundTrip : public ::testing::TestWithParam<PcxCase>
{ };

TEST_P(PcxRoundTrip, DecodesToTheSamePixels)
{
    const PcxCase c = GetParam();
    const QImage src = pcxSample(c.format, c.width, c.height);
    auto img = decode(encodePcx(src), "PCX");
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(int(img->columns()), c.width);
    ASSERT_EQ(int(img->rows()), c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(pixel(*img, x, y), src.pixel(x, y) | 0xFF000000) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Pcx, PcxRoundTrip,
                         ::testing::Values(PcxCase{"Palette_OddWidth", QImage::Format_Indexed8, 151, 5},
                                           PcxCase{"Palette_EvenWidth", QImage::Format_Indexed8, 64, 3},
                                           PcxCase{"TrueColour_OddWidth", QImage::Format_RGB32, 141, 7},
                                           PcxCase{"TrueColour_Narrow", QImage::Format_RGB32, 1, 2}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// Renders the metafile at one pixel per logical unit.
std::optional<Magick::Image> renderWmf(WmfWriter &w)
{
    initMagick();
    Magick::Image img;
    img.magick("WMF");
    // Density 72 matches the 72 given to WmfWriter, which is why a 400 by 200 metafile comes back
    // as 400 by 200 pixels.
    img.density(Magick::Geometry(72, 72));
    try {
        const QByteArray bytes = w.finish();
        img.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
    } catch (const Magick::Warning &) {
    } catch (const Magick::Exception &) {
        return std::nullopt;
    }
    return img;
}

TEST(WmfWriter, ShapesLandWhereDrawnInTheirColours)
{
    WmfWriter w(400, 200, 72);
    w.setNoPen();
    // Many brushes in a row: each replaces the last in the object table.
    for (int i = 0; i < 20; ++i) {
        // Stripe i spans x from 20i to 20i+19; the last, i=19, is (190,0,65) at x 380 to 399.
        w.setBrush(QColor(10 * i, 0, 255 - 10 * i));
        w.rectangle(QRect(i * 20, 0, 20, 40));
    }
    w.setBrush(QColor(0, 200, 0));
    w.ellipse(QRect(20, 60, 120, 120));
    w.setPen(QColor(0, 0, 0), 2);
    w.setBrush(QColor(250, 200, 0));
    w.polygon(QPolygon({QPoint(200, 180), QPoint(260, 60), QPoint(320, 180)}));
    auto img = renderWmf(w);
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->columns(), 400u);
    ASSERT_EQ(img->rows(), 200u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pixel(*img, i * 20 + 10, 20), qRgb(10 * i, 0, 255 - 10 * i)) << "stripe " << i;
    EXPECT_EQ(pixel(*img, 80, 120), qRgb(0, 200, 0));    // ellipse centre: filled
    // The ellipse centre is (80,120) with radius 60; this point is about 78 away, so it stays
    // outside.
    EXPECT_NE(pixel(*img, 25, 65), qRgb(0, 200, 0));     // box corner outside the ellipse
    EXPECT_EQ(pixel(*img, 260, 150), qRgb(250, 200, 0)); // inside the triangle
    // At y=70 the triangle's left edge is at x=255, so x=210 is outside while (260,150) lies
    // between 215 and 305.
    EXPECT_NE(pixel(*img, 210, 70), qRgb(250, 200, 0));  // beside it
}

TEST(WmfWriter, TextIsDrawn)
{
    // Without the font map the text cannot be rendered, so the check is skipped rather than
    // failed.
    if (!QDir(QStringLiteral(ORVANE_MAGICK_CONFIG)).exists())
        GTEST_SKIP() << "no font map for GraphicsMagick";
    WmfWriter w(300, 100, 72);
    w.setNoPen();
    w.setBrush(QColor(255, 255, 255));
    w.rectangle(QRect(0, 0, 300, 100));
    w.text(QPoint(20, 20), QStringLiteral("Orvane"), QStringLiteral("Arial"), 48, QColor(0, 0, 0), 700);
    auto img = renderWmf(w);
    ASSERT_TRUE(img.has_value());
    int dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            dark += qGray(pixel(*img, x, y)) < 100;
    // 300 dark pixels is 1% of the 30000 in the picture.
    EXPECT_GT(dark, 300) << "the text left almost no ink";
    EXPECT_EQ(pixel(*img, 290, 90), qRgb(255, 255, 255));
}

struct Chunk
{
    QByteArray id;
    QByteArray body;
};

// Each chunk is a 4-byte id and a big-endian 32-bit length; a length past the end or leftover
// trailing bytes yields an empty list, so a malformed file fails the size assertion.
QList<Chunk> chunks(const QByteArray &file)
{
    QList<Chunk> out;
    int at = 0;
    while (at + 8 <= file.size()) {
        const quint32 len = qFromBigEndian<quint32>(file.constData() + at + 4);
        // The qint64 keeps a length near 4 GB from overflowing the sum.
        if (at + 8 + qint64(len) > file.size())
            return {};
        out.append({file.mid(at, 4), file.mid(at + 8, int(len))});
        at += 8 + int(len);
    }
    return at == file.size() ? out : QList<Chunk>{};
}

TEST(MidiWriter, NotesAndChunksAreWellFormed)
{
    MidiTrack melody{QStringLiteral("Tune"), 3, 73, 100, 64, {}};
    const int end = appendNotes(melody.notes, "C4:2 | F#4:1 Bb3:1 r:2 C4+E4+G4:4 X9:1", 240, 90, 480);
    // The durations 2+1+1+2+4+1 make 11 units of 240 ticks after the 480 start; the bar sign adds
    // no time and X9 adds its unit but no note.
    EXPECT_EQ(end, 480 + 11 * 240);
    QList<int> keys, starts;
    for (const MidiNote &n : melody.notes) {
        keys << n.key;
        starts << n.start;
    }
    EXPECT_EQ(keys, (QList<int>{60, 66, 58, 60, 64, 67}));
    // C4 starts at 480, F#4 two units later at 960, Bb3 at 1200, then the two-unit rest puts the
    // chord at 1920.
    EXPECT_EQ(starts, (QList<int>{480, 960, 1200, 1920, 1920, 1920}));

    const QList<Chunk> c = chunks(encodeMidi({melody}, 120, 4));
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].id, "MThd");
    // The bytes read as format 0001, track count 0002, and division 01e0, which is 480.
    EXPECT_EQ(c[0].body.toHex(), "0001000201e0"); // format 1, two tracks, 480 per quarter
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(c[i].id, "MTrk");
        EXPECT_TRUE(c[i].body.endsWith(QByteArray("\x00\xFF\x2F\x00", 4)));
    }
    // At 120 per minute a quarter lasts 60000000/120 = 500000 us, which is 0x07A120.
    EXPECT_TRUE(c[1].body.contains(QByteArray("\xFF\x51\x03\x07\xA1\x20", 6))); // 500000 us per quarter
    // 0xC3 is a program change on channel index 3, followed by 73 (0x49).
    EXPECT_TRUE(c[2].body.contains(QByteArray("\xC3\x49", 2)));                 // program 73 on channel 4
    EXPECT_EQ(c[2].body.count(QByteArray("\x93", 1)), 6);                       // one note-on per note
}

TEST(WaveWriter, HeaderAndScaledSamples)
{
    const QByteArray wav = encodeWave({0.0f, 0.5f, -1.0f, 0.25f}, 22050, 0.5f);
    // A 44-byte header plus four 16-bit samples, so the RIFF size is 36 plus the 8 data bytes.
    ASSERT_EQ(wav.size(), 44 + 8);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 36u + 8u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1); // mono
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 22050u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    const auto *s = reinterpret_cast<const qint16 *>(wav.constData() + 44);
    // Scaling is relative to the loudest magnitude: -1.0 maps to 0.5 of 32768, and 0.5 is half of
    // that, 8192.
    EXPECT_EQ(qFromLittleEndian(s[2]), -16384); // the loudest sample peaks at half scale
    EXPECT_EQ(qFromLittleEndian(s[1]), 8192);
}

} // namespace
