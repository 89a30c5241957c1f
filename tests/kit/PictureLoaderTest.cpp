// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "kit/PictureLoader.h"
#include "kit/PictureProbe.h"
#include "kit/PictureWire.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(ORVANE_TEST_DATA "/pictures/") + QLatin1String(name);
}

QByteArray fixtureBytes(const char *name)
{
    QFile f(fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool near(QRgb a, QColor b, int tolerance = 40)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
        && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The raster fixtures hold four 12 × 8 quarters: red, green / blue, white.
void expectQuadrants(const QImage &img)
{
    ASSERT_EQ(img.size(), QSize(24, 16));
    EXPECT_TRUE(near(img.pixel(3, 3), Qt::red));
    EXPECT_TRUE(near(img.pixel(20, 3), Qt::green));
    EXPECT_TRUE(near(img.pixel(3, 12), Qt::blue));
    EXPECT_TRUE(near(img.pixel(20, 12), Qt::white));
}

// A picture large enough that decoding it takes a noticeable moment.
QString writeBigJpeg(const TestEnv &env, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 0xff);
    }
    const QString path = env.path(QStringLiteral("big.jpg"));
    QImageWriter w(path, "jpeg");
    w.setQuality(85);
    EXPECT_TRUE(w.write(img));
    return path;
}

// Collects the loader's reports; waits by running the event loop.
struct Reports
{
    struct Report
    {
        quint64 id;
        QImage image;
        QString error;
    };
    explicit Reports(PictureLoader &loader)
    {
        QObject::connect(&loader, &PictureLoader::finished, &context,
                         [this](quint64 id, const QImage &img, const QString &err) {
                             list.append({id, img, err});
                         });
    }
    bool wait(int ms, qsizetype count = 1)
    {
        QDeadlineTimer deadline(ms);
        while (list.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return list.size() >= count;
    }
    QObject context;
    QList<Report> list;
};

} // namespace

class PictureFormats : public ::testing::TestWithParam<const char *>
{ };

TEST_P(PictureFormats, DecodesInTheHelperUpright)
{
    QString error;
    const QImage img = PictureLoader::shared().loadBlocking(fixture(GetParam()), QSize(), 8000, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    expectQuadrants(img);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PictureFormats,
    ::testing::Values("quad.bmp", "quad.jpg", "quad.png", "quad.gif", "quad.tif", "quad.webp", "quad.pcx", "quad24.pcx",
                      "exif6.jpg",        // stored turned, EXIF orientation 6
                      "quad-cmyk16.tif"), // Qt's reader refuses it, GraphicsMagick reads it
    [](const auto &testCase) {
        return QString::fromLatin1(testCase.param).replace('.', '_').replace('-', '_').toStdString();
    });

// Pictures of few bits per pixel (tests/data/pictures/README.md): 32 × 16,
// in halves or quarters of the colours their palette holds.
struct LowDepth
{
    const char *file;
    struct Spot
    {
        double x, y; // as fractions of the picture
        QColor colour;
    };
    std::vector<Spot> spots;
};

class LowDepthPictures : public ::testing::TestWithParam<LowDepth>
{ };

TEST_P(LowDepthPictures, KeepTheirColoursWhenScaledDown)
{
    const LowDepth &c = GetParam();
    for (const QSize bounding : {QSize(), QSize(16, 8), QSize(8, 4)}) {
        QString error;
        const QImage img = PictureLoader::shared().loadBlocking(fixture(c.file), bounding, 8000, &error);
        ASSERT_FALSE(img.isNull()) << error.toStdString();
        EXPECT_EQ(img.size(), bounding.isValid() ? bounding : QSize(32, 16));
        for (const LowDepth::Spot &s : c.spots) {
            const QRgb p = img.pixel(int(s.x * img.width()), int(s.y * img.height()));
            EXPECT_TRUE(near(p, s.colour, 24) && std::abs(qAlpha(p) - s.colour.alpha()) <= 24)
                << c.file << " at " << img.width() << " x " << img.height() << ", spot " << s.x << "," << s.y << ": "
                << std::hex << p;
        }
    }
}

const QColor kRed(200, 40, 40), kGreen(40, 160, 60), kBlue(40, 90, 220), kOrange(230, 150, 30);

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LowDepthPictures,
    ::testing::Values(
        LowDepth{"pal1.png", {{0.25, 0.5, kRed}, {0.75, 0.5, kBlue}}},
        LowDepth{"pal2.png", {{0.25, 0.25, kRed}, {0.75, 0.25, kGreen}, {0.25, 0.75, kBlue}, {0.75, 0.75, kOrange}}},
        LowDepth{"pal4.png", {{0.25, 0.25, kRed}, {0.75, 0.25, kGreen}, {0.25, 0.75, kBlue}, {0.75, 0.75, kOrange}}},
        LowDepth{"greyalpha.png", {{0.25, 0.5, QColor(90, 90, 90)}, {0.75, 0.5, QColor(200, 200, 200, 128)}}},
        LowDepth{"pal1.bmp", {{0.25, 0.5, kRed}, {0.75, 0.5, kBlue}}}),
    [](const auto &testCase) { return QString::fromLatin1(testCase.param.file).replace('.', '_').toStdString(); });

TEST(PictureLoader, RecognisesPicturesByContentNotName)
{
    TestEnv env;
    const struct
    {
        const char *source, *misleadingName;
    } cases[] = {{"quad.pcx", "picture.bmp"}, {"quad.png", "picture.jpg"}, {"quad.tif", "picture"}};
    for (const auto &c : cases) {
        const QString path = env.path(QLatin1String(c.misleadingName));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(fixture(c.source), path));
        SCOPED_TRACE(c.source);
        expectQuadrants(PictureLoader::shared().loadBlocking(path, QSize()));
    }
}

TEST(PictureLoader, RendersWindowsMetafileWithShapesAndText)
{
    const QImage img = PictureLoader::shared().loadBlocking(fixture("shapes.wmf"), QSize());
    ASSERT_EQ(img.size(), QSize(144, 72));
    EXPECT_TRUE(near(img.pixel(10, 60), Qt::red));   // the filled rectangle
    EXPECT_TRUE(near(img.pixel(108, 36), Qt::blue)); // the filled ellipse's middle
    // The word "Orvane" is drawn in black inside the rectangle, so the font map works.
    int dark = 0;
    for (int y = 33; y < 53; ++y)
        for (int x = 2; x < 56; ++x)
            dark += qGray(img.pixel(x, y)) < 60;
    EXPECT_GT(dark, 40);
}

TEST(PictureLoader, RefusesAbsurdDeclaredSizesWithoutAllocating)
{
    // huge-cmyk16.tif is refused by the first decoder's size check and must not reach the second.
    for (const char *name : {"huge.png", "huge.bmp", "huge.pcx", "huge.jpg", "huge.wmf", "huge-cmyk16.tif"}) {
        SCOPED_TRACE(name);
        QString error;
        const QImage img = PictureLoader::shared().loadBlocking(fixture(name), QSize(), 8000, &error);
        EXPECT_TRUE(img.isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(probePicture(fixtureBytes("huge.png")).declaredSize, QSize(100000, 100000));
    EXPECT_FALSE(probePicture(fixtureBytes("huge.png")).acceptable());
}

TEST(PictureLoader, DamagedFilesFailAndTheNextLoadWorks)
{
    TestEnv env;
    QList<QPair<QString, QByteArray>> damaged = {
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("garbage"), QByteArray(4000, '\x5a')},
        {QStringLiteral("magic only"), QByteArray("\x89PNG\r\n\x1a\n")},
    };
    for (const char *name : {"quad.bmp", "quad.jpg", "quad.png", "quad.gif", "quad.tif", "quad.webp", "quad.pcx",
                             "quad24.pcx", "shapes.wmf"}) {
        const QByteArray whole = fixtureBytes(name);
        damaged.append({QLatin1String(name) + QStringLiteral(" cut"), whole.left(whole.size() / 3)});
        QByteArray scrambled = whole;
        for (qsizetype i = 40; i < scrambled.size(); i += 7)
            scrambled[i] = char(scrambled[i] ^ 0xA5);
        damaged.append({QLatin1String(name) + QStringLiteral(" scrambled"), scrambled});
    }
    for (const auto &[label, bytes] : damaged) {
        SCOPED_TRACE(label.toStdString());
        QString error;
        const QImage img = PictureLoader::shared().decodeBlocking(bytes, QSize(), 8000, &error);
        // A scrambled body may still decode to something; what matters is an
        // answer, and a null picture always carries a reason.
        EXPECT_TRUE(!img.isNull() || !error.isEmpty());
    }
    // Names that are no plain file: missing, a folder, a device that never ends.
    for (const QString &path : {env.path(QStringLiteral("missing.png")), env.root(), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_TRUE(PictureLoader::shared().loadBlocking(path, QSize(), 3000, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    expectQuadrants(PictureLoader::shared().loadBlocking(fixture("quad.png"), QSize()));
}

namespace {

QByteArray procFile(qint64 pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double residentMb(qint64 pid)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

} // namespace

TEST(PictureLoader, HelperLoadsGraphicsMagickOnlyForPicturesThatNeedIt)
{
    PictureLoader loader;
    loader.prestart();
    const qint64 pid = loader.helperProcessId();
    ASSERT_GT(pid, 0);
    for (const char *name : {"quad.jpg", "quad.png", "quad.tif"})
        expectQuadrants(loader.loadBlocking(fixture(name), QSize()));
    EXPECT_EQ(loader.helperProcessId(), pid); // the prestarted helper did the work
    EXPECT_FALSE(procFile(pid, "maps").contains("GraphicsMagick"));
    expectQuadrants(loader.loadBlocking(fixture("quad.pcx"), QSize()));
    EXPECT_TRUE(procFile(pid, "maps").contains("GraphicsMagick"));
}

TEST(PictureLoader, QtsTiffReaderStillWorksAfterGraphicsMagickReadATiff)
{
    // GraphicsMagick used to leave its own libtiff error handler behind: the
    // next TIFF Qt's reader complained about aborted the helper.
    PictureLoader loader;
    expectQuadrants(loader.loadBlocking(fixture("quad-cmyk16.tif"), QSize()));
    const qint64 pid = loader.helperProcessId();
    expectQuadrants(loader.loadBlocking(fixture("quad-cmyk16.tif"), QSize()));
    QString error;
    const QByteArray cut = fixtureBytes("quad.tif").left(200);
    EXPECT_TRUE(loader.decodeBlocking(cut, QSize(), 8000, &error).isNull());
    expectQuadrants(loader.loadBlocking(fixture("quad.tif"), QSize()));
    EXPECT_EQ(loader.helperProcessId(), pid);
}

TEST(PictureLoader, HelperGivesMemoryBackOnceThePictureIsHandedOver)
{
    TestEnv env;
    // 20 MB as pixels: below the size at which the C library would return it unasked.
    const QString big = writeBigJpeg(env, QSize(2600, 2000));
    PictureLoader loader;
    expectQuadrants(loader.loadBlocking(fixture("quad.png"), QSize()));
    const qint64 pid = loader.helperProcessId();
    const double idle = residentMb(pid);
    ASSERT_GT(idle, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(loader.loadBlocking(big, QSize()).size(), QSize(2600, 2000));
    // The helper trims right after its answer; allow it a moment to get there.
    QDeadlineTimer deadline(2000);
    double after = residentMb(pid);
    while (after > idle + 12 && !deadline.hasExpired()) {
        QThread::msleep(20);
        after = residentMb(pid);
    }
    EXPECT_LT(after, idle + 12) << "idle " << idle << " MB, after three big pictures " << after << " MB";
}

TEST(PictureLoader, BoundedDecodeKeepsAspectAndNeverEnlarges)
{
    TestEnv env;
    const QString big = writeBigJpeg(env, QSize(3000, 2000));
    const struct
    {
        QSize bounding, expected;
    } cases[] = {
        {QSize(960, 540), QSize(810, 540)},
        {QSize(1000, 1000), QSize(1000, 666)},
        {QSize(), QSize(3000, 2000)},
        {QSize(8000, 8000), QSize(3000, 2000)},
    };
    for (const auto &c : cases) {
        const QImage img = PictureLoader::shared().loadBlocking(big, c.bounding);
        EXPECT_EQ(img.size(), c.expected) << c.bounding.width() << "x" << c.bounding.height();
    }
    // An EXIF-turned photo is bounded as shown (16 × 24 upright 24 × 16).
    EXPECT_EQ(PictureLoader::shared().loadBlocking(fixture("exif6.jpg"), QSize(12, 100)).size(), QSize(12, 8));
}

namespace {

// A 300 × 200 picture with no symmetry: colour ramps across and down with
// fine noise, as in a photo, and a white block near one corner; nowhere
// darker than 60.
QImage unevenPicture(QImage::Format format)
{
    QImage img(300, 200, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(noise.bounded(40));
            img.setPixel(x, y,
                         x < 60 && y < 30 ? qRgb(255, 255, 255)
                                          : qRgb(60 + x * 150 / 299 + n, 60 + y * 150 / 199 + n, 100 + n));
        }
    return img.convertToFormat(format);
}

QByteArray jpegBytes(const QImage &img, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(img));
    return bytes;
}

// The JPEG with an EXIF segment right after its start marker, giving `orientation`.
QByteArray withOrientation(QByteArray jpeg, int orientation)
{
    // "Exif", a little-endian TIFF header, one directory entry: orientation (0x0112), one SHORT.
    QByteArray exif("\xff\xe1\x00\x22"
                    "Exif\0\0"
                    "II*\0\x08\0\0\0"
                    "\x01\0"
                    "\x12\x01\x03\0\x01\0\0\0",
                    28);
    exif += char(orientation);
    exif += QByteArray(7, '\0');
    return jpeg.insert(2, exif);
}

// How far two pictures of one size are apart, by the largest difference of a
// channel in each pixel: the mean over the picture, and the largest mean of
// a single row or column (a row or column gone wrong shows there).
std::pair<double, double> difference(const QImage &a, const QImage &b)
{
    std::vector<double> rows(size_t(a.height())), columns(size_t(a.width()));
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max(
                {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            sum += d;
            rows[size_t(y)] += double(d) / a.width();
            columns[size_t(x)] += double(d) / a.height();
        }
    return {sum / (a.width() * a.height()),
            std::max(*std::max_element(rows.begin(), rows.end()), *std::max_element(columns.begin(), columns.end()))};
}

} // namespace

// JPEG photos are decoded in the helper by a decoder of our own that shrinks
// as it goes; what it shows must be what Qt's reader shows of the whole
// picture, turned as EXIF says and smoothly shrunk, whatever the encoding.
TEST(PictureLoader, JpegPhotosLookAsQtsReaderShowsThemShrunkSmoothly)
{
    TestEnv env;
    const QByteArray colour = jpegBytes(unevenPicture(QImage::Format_RGB32), false);
    const struct Case
    {
        QString name;
        QByteArray bytes;
        QSize bounding;
    } cases[] = {
        {"baseline, whole", colour, QSize()},
        {"baseline, shrunk from half", colour, QSize(123, 77)},
        {"progressive, shrunk from a quarter", jpegBytes(unevenPicture(QImage::Format_RGB32), true), QSize(70, 70)},
        {"progressive, shrunk from an eighth", jpegBytes(unevenPicture(QImage::Format_RGB32), true), QSize(36, 36)},
        {"grey, shrunk from an eighth", jpegBytes(unevenPicture(QImage::Format_Grayscale8), false), QSize(30, 30)},
        {"CMYK (Qt's reader)", fixtureBytes("quad-cmyk.jpg"), QSize(12, 12)},
        {"orientation 1", withOrientation(colour, 1), QSize(90, 90)},
        {"orientation 2", withOrientation(colour, 2), QSize(90, 90)},
        {"orientation 3", withOrientation(colour, 3), QSize(90, 90)},
        {"orientation 4", withOrientation(colour, 4), QSize(90, 90)},
        {"orientation 5", withOrientation(colour, 5), QSize(90, 90)},
        {"orientation 6", withOrientation(colour, 6), QSize(90, 90)},
        {"orientation 7", withOrientation(colour, 7), QSize(90, 90)},
        {"orientation 8", withOrientation(colour, 8), QSize(90, 90)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(true);
        const QImage whole = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(whole.isNull());
        const bool fits
            = !c.bounding.isValid() || (whole.width() <= c.bounding.width() && whole.height() <= c.bounding.height());
        const QSize shown = fits ? whole.size() : whole.size().scaled(c.bounding, Qt::KeepAspectRatio);
        const QString path = env.path(QStringLiteral("photo.jpg"));
        writeFile(path, c.bytes);
        QString error;
        const QImage img = PictureLoader::shared().loadBlocking(path, c.bounding, 8000, &error);
        ASSERT_EQ(img.size(), shown) << error.toStdString();
        const auto [mean, worstLine]
            = difference(img, whole.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Shrunk by picking pixels instead, the noise alone makes the mean 4
        // to 6; a black row or column is 60 or more. Reduced decodes blur the
        // white block's edges a little differently.
        EXPECT_LT(mean, 3.0);
        EXPECT_LT(worstLine, 16.0);
    }
}

// A photo asked for with a frame to take off comes, when shrunk to its room,
// at the size inside the frame, shrunk once from the whole picture, and says
// so; one that fits comes whole. Pictures Qt's readers read (PNG, with or
// without a colour table) are shrunk the same way.
TEST(PictureLoader, APhotoShrunkToItsRoomComesWithoutTheFrameAskedFor)
{
    const QImage whole = unevenPicture(QImage::Format_RGB32); // 300 × 200
    const QByteArray jpeg = jpegBytes(whole, false);
    const auto pngBytes = [](const QImage &image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    const QByteArray png = pngBytes(whole);
    const QByteArray indexed = pngBytes(whole.convertToFormat(QImage::Format_Indexed8));
    ASSERT_FALSE(png.isEmpty());
    ASSERT_FALSE(indexed.isEmpty());
    const struct Case
    {
        const char *name;
        QByteArray bytes;
        QSize bounding;
        QSize size;
        int taken;
    } cases[] = {
        {"JPEG shrunk from half", jpeg, QSize(150, 150), QSize(134, 84), 8},
        {"JPEG shrunk a little", jpeg, QSize(280, 280), QSize(264, 170), 8},
        {"JPEG that fits", jpeg, QSize(400, 400), QSize(300, 200), 0},
        {"PNG shrunk", png, QSize(150, 150), QSize(134, 84), 8},
        {"PNG that fits", png, QSize(400, 400), QSize(300, 200), 0},
        {"PNG with a colour table shrunk", indexed, QSize(280, 280), QSize(264, 170), 8},
    };
    PictureLoader loader;
    Reports reports(loader);
    for (const Case &c : cases)
        loader.requestBytes(c.bytes, c.bounding, PictureFit::Within, 8);
    ASSERT_TRUE(reports.wait(15000, std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const QImage &img = reports.list[qsizetype(i)].image;
        ASSERT_EQ(img.size(), c.size) << reports.list[qsizetype(i)].error.toStdString();
        EXPECT_EQ(img.text(QLatin1String(kFrameTakenKey)).toInt(), c.taken);
        const QImage decoded = QImage::fromData(c.bytes).convertToFormat(QImage::Format_RGB32);
        const auto [mean, worstLine]
            = difference(img, decoded.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        EXPECT_LT(mean, 3.0);
        EXPECT_LT(worstLine, 16.0);
    }
}

// A progressive photo shown at an eighth of its size or less is decoded
// without the detail of the channels that show each block as its average: the
// brightness channel of a usual photo. Its detail scans are not even read
// there: made unreadable, they fail the picture only when it is shown larger.
TEST(PictureLoader, ProgressivePhotosShownSmallSkipTheDetailThatCannotShow)
{
    TestEnv env;
    const QByteArray clean = jpegBytes(unevenPicture(QImage::Format_RGB32), true);
    // Every scan of brightness detail (component 1, coefficients from 1 on)
    // claims to run past the last coefficient, which libjpeg refuses.
    QByteArray damaged = clean;
    int hit = 0;
    for (qsizetype at = 2; at + 4 < damaged.size();) {
        const auto byte = [&](qsizetype i) { return uchar(damaged[i]); };
        if (byte(at) != 0xFF)
            break;
        const qsizetype end = at + 2 + ((qsizetype(byte(at + 2)) << 8) | byte(at + 3));
        if (byte(at + 1) != 0xDA) {
            at = end;
            continue;
        }
        const int components = byte(at + 4);
        const qsizetype first = at + 5 + 2 * components;
        if (byte(first) > 0 && components == 1 && byte(at + 5) == 1) {
            damaged[first + 1] = char(64);
            ++hit;
        }
        qsizetype next = end;
        while (next + 1 < damaged.size()
               && !(byte(next) == 0xFF && byte(next + 1) != 0 && (byte(next + 1) & 0xF8) != 0xD0))
            ++next;
        at = next;
    }
    ASSERT_GT(hit, 0);

    auto load = [&](const QByteArray &bytes, QSize bounding) {
        const QString path = env.path(QStringLiteral("photo.jpg"));
        writeFile(path, bytes);
        QString error;
        return PictureLoader::shared().loadBlocking(path, bounding, 8000, &error).convertToFormat(QImage::Format_RGB32);
    };
    // 300 × 200: an eighth is 38 × 25.
    for (const QSize small : {QSize(38, 25), QSize(30, 30)}) {
        const QImage fromDamaged = load(damaged, small);
        ASSERT_FALSE(fromDamaged.isNull());
        EXPECT_EQ(fromDamaged, load(clean, small));
    }
    EXPECT_TRUE(load(damaged, QSize(75, 50)).isNull());
    EXPECT_FALSE(load(clean, QSize(75, 50)).isNull());
}

// A background fills the screen: the helper stretches it to the size asked
// for exactly, shrinking each way by its own measure or, where the picture
// falls short, stretching the whole picture; what it shows must be what Qt's
// reader shows of the whole picture stretched smoothly.
TEST(PictureLoader, FilledPicturesTakeTheSizeAskedForAndLookAsQtStretchesThem)
{
    const QByteArray colour = jpegBytes(unevenPicture(QImage::Format_RGB32), false);
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(unevenPicture(QImage::Format_RGB32).save(&pngBuffer, "PNG"));
    const struct Case
    {
        const char *name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"JPEG, shrunk more across than down", colour, QSize(90, 150)},
        {"JPEG, shrunk from a quarter", colour, QSize(70, 45)},
        {"JPEG, wider than the picture", colour, QSize(400, 100)},
        {"JPEG, the picture's own size", colour, QSize(300, 200)},
        {"JPEG turned by EXIF", withOrientation(colour, 6), QSize(150, 120)},
        {"PNG (Qt's reader)", png, QSize(120, 260)},
    };
    PictureLoader loader;
    Reports reports(loader);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage whole = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(whole.isNull());
        reports.list.clear();
        loader.requestBytes(c.bytes, c.size, PictureFit::Fill);
        ASSERT_TRUE(reports.wait(8000));
        const QImage img = reports.list[0].image;
        ASSERT_EQ(img.size(), c.size) << reports.list[0].error.toStdString();
        const auto [mean, worstLine]
            = difference(img.convertToFormat(QImage::Format_RGB32),
                         whole.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        EXPECT_LT(mean, 3.0);
        EXPECT_LT(worstLine, 16.0);
    }
    // GraphicsMagick's kinds are stretched as well.
    reports.list.clear();
    loader.requestBytes(fixtureBytes("quad24.pcx"), QSize(48, 20), PictureFit::Fill);
    ASSERT_TRUE(reports.wait(8000));
    const QImage pcx = reports.list[0].image;
    ASSERT_EQ(pcx.size(), QSize(48, 20));
    EXPECT_TRUE(near(pcx.pixel(6, 4), Qt::red));
    EXPECT_TRUE(near(pcx.pixel(41, 15), Qt::white));
}

// Stored pictures of some megabytes go to the helper over the socket in many
// pieces, one request after another, and each arrives whole.
TEST(PictureLoader, LargeStoredPicturesReachTheHelperWhole)
{
    QImage noise(1500, 1000, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < noise.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "JPEG", 95));
    ASSERT_GT(bytes.size(), 1 << 20);
    PictureLoader loader;
    Reports reports(loader);
    for (const QSize bounding : {QSize(300, 300), QSize(200, 100), QSize(90, 60)})
        loader.requestBytes(bytes, bounding);
    ASSERT_TRUE(reports.wait(15000, 3));
    EXPECT_EQ(reports.list[0].image.size(), QSize(300, 200));
    EXPECT_EQ(reports.list[1].image.size(), QSize(150, 100));
    EXPECT_EQ(reports.list[2].image.size(), QSize(90, 60));
}

// The helper asks for huge pages for its large buffers, keeping any glibc
// settings the user gave.
TEST(PictureLoader, TheHelperRunsWithHugePagesAndTheUsersGlibcSettings)
{
    for (const QByteArray &given : {QByteArray(), QByteArray("glibc.malloc.arena_max=2")}) {
        SCOPED_TRACE(given.toStdString());
        if (given.isEmpty())
            qunsetenv("GLIBC_TUNABLES");
        else
            qputenv("GLIBC_TUNABLES", given);
        PictureLoader loader;
        // A decode first: the helper is then surely past its start.
        EXPECT_FALSE(loader.decodeBlocking(fixtureBytes("quad.png"), QSize()).isNull());
        const qint64 pid = loader.helperProcessId();
        qunsetenv("GLIBC_TUNABLES");
        ASSERT_GT(pid, 0);
        // /proc files claim no size, which stops Qt's reading at once.
        const int fd = ::open(QStringLiteral("/proc/%1/environ").arg(pid).toLocal8Bit().constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        QByteArray all;
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            all.append(chunk, n);
        ::close(fd);
        // (glibc splits the setting where it reads it: look at the bytes.)
        EXPECT_EQ(all.count("GLIBC_TUNABLES="), 1);
        EXPECT_TRUE(all.contains("glibc.malloc.hugetlb=1"));
        EXPECT_TRUE(all.contains("GLIBC_TUNABLES=" + (given.isEmpty() ? QByteArray("glibc") : given)));
    }
}

TEST(PictureLoader, AsyncRequestsReportOnceAndCancelledOnesNever)
{
    PictureLoader loader;
    Reports reports(loader);
    const quint64 dropped = loader.request(fixture("quad.png"), QSize());
    const quint64 kept = loader.requestBytes(fixtureBytes("quad24.pcx"), QSize(12, 12));
    loader.cancel(dropped);
    ASSERT_TRUE(reports.wait(8000));
    EXPECT_FALSE(reports.wait(100, 2));
    ASSERT_EQ(reports.list.size(), 1);
    EXPECT_EQ(reports.list[0].id, kept);
    EXPECT_EQ(reports.list[0].image.size(), QSize(12, 8));
}

TEST(PictureLoader, KilledHelperFailsTheDecodeAndIsReplaced)
{
    TestEnv env;
    const QString big = writeBigJpeg(env, QSize(4000, 3000));
    PictureLoader loader;
    Reports reports(loader);
    loader.request(big, QSize());
    const qint64 pid = loader.helperProcessId();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(reports.wait(8000));
    EXPECT_TRUE(reports.list[0].image.isNull());
    EXPECT_FALSE(reports.list[0].error.isEmpty());

    expectQuadrants(loader.loadBlocking(fixture("quad.png"), QSize()));
    EXPECT_NE(loader.helperProcessId(), pid);
}

TEST(PictureLoader, HungHelperTimesOutAndIsReplaced)
{
    PictureLoader loader;
    loader.setRequestTimeout(300);
    expectQuadrants(loader.loadBlocking(fixture("quad.png"), QSize()));
    const qint64 pid = loader.helperProcessId();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGSTOP); // stands for a decoder library stuck in a loop

    Reports reports(loader);
    loader.request(fixture("quad.bmp"), QSize());
    ASSERT_TRUE(reports.wait(5000));
    EXPECT_TRUE(reports.list[0].image.isNull());

    expectQuadrants(loader.loadBlocking(fixture("quad.bmp"), QSize()));
    const qint64 second = loader.helperProcessId();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, pid);
    ::kill(pid_t(second), SIGSTOP);
    QString error;
    EXPECT_TRUE(loader.loadBlocking(fixture("quad.gif"), QSize(), 300, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    expectQuadrants(loader.loadBlocking(fixture("quad.gif"), QSize()));
    EXPECT_NE(loader.helperProcessId(), second);
}

// Files the fuzzers found troublesome (tests/data/pictures/fuzz-*): each must
// give an answer quickly, for the screen size the show uses.
TEST(PictureLoader, FuzzFindingsAnswerQuickly)
{
    const QDir dir(QStringLiteral(ORVANE_TEST_DATA "/pictures"));
    const QStringList found = dir.entryList({QStringLiteral("fuzz-*")}, QDir::Files);
    ASSERT_FALSE(found.isEmpty());
    for (const QString &name : found) {
        SCOPED_TRACE(name.toStdString());
        QElapsedTimer clock;
        clock.start();
        QString error;
        const QImage img = PictureLoader::shared().loadBlocking(dir.filePath(name), QSize(1920, 1080), 8000, &error);
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_TRUE(!img.isNull() || !error.isEmpty());
        EXPECT_TRUE(img.width() <= 1920 && img.height() <= 1080);
    }
}

// A picture's memory file is taken only when the helper can no longer shrink
// it under the program (a read past its end would kill the program) or change
// it after the hand-over.
TEST(PictureLoader, OnlyASealedMemoryFileOfTheAnnouncedSizeIsTaken)
{
    const int width = 16, height = 8, bpl = width * 4;
    const PictureWire::Response resp{PictureWire::kResponseMagic, 1, 1, width, height, bpl,
                                     int(QImage::Format_RGB32),   0, 0};
    struct Case
    {
        const char *what;
        int seals;
        off_t size;
        bool taken;
    } cases[] = {
        {"sealed", PictureWire::kRequiredSeals, off_t(bpl) * height, true},
        {"not sealed", 0, off_t(bpl) * height, false},
        {"may still be written", F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW, off_t(bpl) * height, false},
        {"may still shrink", F_SEAL_SEAL | F_SEAL_GROW | F_SEAL_WRITE, off_t(bpl) * height, false},
        {"smaller than announced", PictureWire::kRequiredSeals, off_t(bpl) * height - 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = ::memfd_create("test-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        const QByteArray blue = QByteArray::fromHex("ff0000ff").repeated(int(c.size / 4));
        ASSERT_EQ(::pwrite(fd, blue.constData(), size_t(blue.size()), 0), blue.size());
        if (c.seals) {
            ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, c.seals), 0);
        }
        QImage image = PictureWire::adoptPixels(fd, resp);
        ::close(fd);
        EXPECT_EQ(!image.isNull(), c.taken);
        if (image.isNull())
            continue;
        EXPECT_EQ(image.size(), QSize(width, height));
        EXPECT_EQ(image.pixel(width - 1, height - 1), qRgb(0, 0, 255));
        // The program's own change stays its own.
        image.setPixel(0, 0, qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    }
}
