// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/FxLabel.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

qreal luminance(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

// The label drawn over a plain picture of the given colour, as the show draws
// it over its background.
QImage renderOver(FxLabel &label, const QColor &picture)
{
    QImage img(label.size(), QImage::Format_RGB32);
    img.fill(picture);
    QPainter p(&img);
    label.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

struct ScreenCase
{
    int height;
    int pixelSize;
};

void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.height << " px high";
}

class LabelCaptionOnScreen : public ::testing::TestWithParam<ScreenCase>
{ };

TEST_P(LabelCaptionOnScreen, FollowsTheScreenHeight)
{
    const auto [screenHeight, pixelSize] = GetParam();
    EXPECT_EQ(FxLabel::captionPixelSize(screenHeight), pixelSize);

    FxLabel label(QStringLiteral("Sunset  ***  Artist - Someone"));
    label.setReferenceHeight(screenHeight);
    label.setCaptionStyle(true);
    // The label takes its own height, which the show reads back to place it.
    EXPECT_EQ(label.height(), label.sizeHint().height());
    EXPECT_GE(label.height(), pixelSize * 13 / 10);
    EXPECT_LE(label.height(), qMax(40, screenHeight * 6 / 100));
}

INSTANTIATE_TEST_SUITE_P(Screens, LabelCaptionOnScreen,
                         ::testing::Values(ScreenCase{480, 14}, ScreenCase{600, 14}, ScreenCase{1080, 24},
                                           ScreenCase{1440, 32}, ScreenCase{2160, 48}),
                         [](const auto &testCase) { return std::to_string(testCase.param.height); });

TEST(LabelCaption, HeightGrowsWithTheScreen)
{
    int last = 0;
    for (int screenHeight : {768, 1080, 1600, 2160}) {
        FxLabel label(QStringLiteral("Title"));
        label.setReferenceHeight(screenHeight);
        label.setCaptionStyle(true);
        EXPECT_GT(label.height(), last) << screenHeight;
        last = label.height();
    }
}

struct Picture
{
    const char *name;
    QColor colour;
};

void PrintTo(const Picture &p, std::ostream *os)
{
    *os << p.name;
}

class LabelCaptionOverPicture : public ::testing::TestWithParam<Picture>
{ };

// Whatever the picture under it, the text stands out from the band around it.
TEST_P(LabelCaptionOverPicture, IsReadable)
{
    FxLabel label(QStringLiteral("IIIIIIIIII"));
    label.setReferenceHeight(1080);
    label.setCaptionStyle(true);
    label.resize(1920, label.height());
    const QImage img = renderOver(label, GetParam().colour);

    qreal brightest = 0;
    const int y = img.height() / 2;
    for (int x = 0; x < img.width(); ++x)
        brightest = qMax(brightest, luminance(img.pixel(x, y)));
    const qreal band = luminance(img.pixel(5, y)); // left of the centred text
    EXPECT_GT(brightest, 0.85);
    EXPECT_LT(band, 0.45);
    EXPECT_GT(brightest - band, 0.45);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LabelCaptionOverPicture,
                         ::testing::Values(Picture{"White", Qt::white}, Picture{"Black", Qt::black},
                                           Picture{"Grey", QColor(128, 128, 128)}, Picture{"Yellow", Qt::yellow},
                                           Picture{"Blue", QColor(40, 90, 200)}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

struct OutlineCase
{
    int pixelSize;
    qreal reach;
    qreal dpr;
};

void PrintTo(const OutlineCase &c, std::ostream *os)
{
    *os << c.pixelSize << " px text, reach " << c.reach << ", scale " << c.dpr;
}

class CaptionOutline : public ::testing::TestWithParam<OutlineCase>
{ };

// The grown fill looks as the round-jointed stroke it stands for: the text
// with its outline under it, drawn both ways, differs by a few shades on
// average, and by more than a fifth of full only in a few pixels at corners.
TEST_P(CaptionOutline, LooksAsAStrokeOfTwiceItsReach)
{
    const OutlineCase c = GetParam();
    QFont f;
    f.setPixelSize(c.pixelSize);
    f.setWeight(QFont::DemiBold);
    QPainterPath path;
    path.addText(2 * c.reach, 2 * c.reach + QFontMetricsF(f).ascent(), f, QStringLiteral("Evening Walk *** gy"));
    const QSize pixels = (path.boundingRect().size() * c.dpr).toSize() + QSize(8, 8) * c.reach * c.dpr;
    const QColor outline(0, 0, 0, 220);
    auto picture = [&](bool stroked) {
        QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(c.dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (stroked)
            p.strokePath(path, QPen(outline, 2 * c.reach, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            p.drawImage(QPointF(0, 0), grownOutline(path, pixels, c.dpr, c.reach, outline));
        p.fillPath(path, Qt::white);
        return img;
    };
    const QImage stroked = picture(true), grown = picture(false);
    double total = 0;
    int off = 0, inked = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *sl = reinterpret_cast<const QRgb *>(stroked.constScanLine(y));
        const auto *gl = reinterpret_cast<const QRgb *>(grown.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb a = sl[x], b = gl[x]; // premultiplied: a faint pixel differs faintly
            const int d = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b))});
            total += d;
            off += d > 48;
            inked += qAlpha(a) > 0;
        }
    }
    ASSERT_GT(inked, 100);
    EXPECT_LT(total / inked, 12.0);
    EXPECT_LT(off, inked / 10);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptionOutline,
                         ::testing::Values(OutlineCase{24, 1.5, 1.0}, OutlineCase{14, 1.0, 1.0},
                                           OutlineCase{48, 3.0, 1.0}, OutlineCase{24, 1.5, 2.0}));

TEST(LabelCaption, ShortTextStandsStillInTheMiddle)
{
    FxLabel label(QStringLiteral("III"));
    label.setReferenceHeight(1080);
    label.setCaptionStyle(true);
    label.resize(1000, label.height());
    label.show();
    EXPECT_FALSE(label.isScrolling());

    const QImage img = renderOver(label, Qt::black);
    int left = img.width(), right = 0;
    for (int x = 0; x < img.width(); ++x) {
        if (luminance(img.pixel(x, img.height() / 2)) > 0.8) {
            left = qMin(left, x);
            right = qMax(right, x);
        }
    }
    ASSERT_LT(left, right);
    EXPECT_NEAR((left + right) / 2.0, img.width() / 2.0, 6.0);
}

TEST(LabelCaption, LongTextScrollsInsideTheBandInsteadOfOverflowing)
{
    const QString longText = QStringLiteral("A rather long title  ***  Artist - ").repeated(6);
    FxLabel label(longText);
    label.setReferenceHeight(1080);
    label.setCaptionStyle(true);
    label.resize(800, label.height());
    const int height = label.height();
    label.show();
    EXPECT_TRUE(label.isScrolling());
    EXPECT_EQ(label.height(), height); // one line, never wrapped or grown

    label.setText(QStringLiteral("Short"));
    EXPECT_FALSE(label.isScrolling());
    label.hide();
    label.setText(longText);
    EXPECT_FALSE(label.isScrolling()); // no timer runs for a hidden caption
}

TEST(LabelCaption, MarqueeRestsThenMovesLeftAndComesRound)
{
    const qreal width = 1000, gap = 100, speed = 100;
    EXPECT_EQ(FxLabel::marqueeOffset(width, gap, speed, 0), 0);
    EXPECT_EQ(FxLabel::marqueeOffset(width, gap, speed, FxLabel::MarqueeRestMs), 0);
    const qint64 oneSecond = FxLabel::MarqueeRestMs + 1000;
    EXPECT_DOUBLE_EQ(FxLabel::marqueeOffset(width, gap, speed, oneSecond), -100);
    qreal last = 0;
    for (qint64 ms = FxLabel::MarqueeRestMs; ms < oneSecond; ms += 16) {
        const qreal now = FxLabel::marqueeOffset(width, gap, speed, ms);
        EXPECT_LE(now, last);
        EXPECT_GE(last - now, 0);
        EXPECT_LE(last - now, 2.0); // small, even steps: no jumps
        last = now;
    }
    // After text and gap have passed, the start is back where it began.
    const qint64 lap = FxLabel::MarqueeRestMs + 11000;
    EXPECT_NEAR(FxLabel::marqueeOffset(width, gap, speed, lap), 0, 1e-9);
    EXPECT_GT(FxLabel::marqueeOffset(width, gap, speed, lap - 16), -(width + gap));
}

TEST(LabelHeading, IsBoldAndFollowsItsAlignment)
{
    FxLabel label(QStringLiteral("Playlists"));
    EXPECT_TRUE(label.font().bold());
    EXPECT_FALSE(label.captionStyle());
    label.resize(400, label.sizeHint().height());

    auto inkCentre = [&](Qt::Alignment a) {
        label.setAlignment(a);
        const QImage img = renderOver(label, Qt::white);
        qreal sum = 0;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (luminance(img.pixel(x, y)) < 0.5) {
                    sum += x;
                    ++n;
                }
        EXPECT_GT(n, 0);
        return n ? sum / n : 0.0;
    };
    EXPECT_LT(inkCentre(Qt::AlignLeft | Qt::AlignVCenter), 100);
    EXPECT_NEAR(inkCentre(Qt::AlignHCenter | Qt::AlignVCenter), 200, 20);
    EXPECT_GT(inkCentre(Qt::AlignRight | Qt::AlignVCenter), 300);
}

TEST(LabelHeading, TakesItsColourAndLeavesTheBackgroundAlone)
{
    FxLabel label(QStringLiteral("Orvane"));
    label.setTextColor(QColor(200, 0, 0));
    label.resize(label.sizeHint());
    const QImage img = renderOver(label, QColor(192, 192, 192));
    bool red = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            red |= qRed(img.pixel(x, y)) > 150 && qGreen(img.pixel(x, y)) < 60;
    EXPECT_TRUE(red);
    EXPECT_EQ(img.pixel(0, 0), QColor(192, 192, 192).rgb());
}

TEST(LabelHeading, MnemonicOnlyWithABuddy)
{
    // Without a buddy an ampersand is text (folder names contain them).
    FxLabel path(QStringLiteral("/home/me/Rock & Roll"));
    FxLabel plain(QStringLiteral("/home/me/Rock  Roll"));
    EXPECT_GT(path.sizeHint().width(), plain.sizeHint().width());

    FxLabel named(QStringLiteral("&New password:"));
    QLineEdit box;
    named.setBuddy(&box);
    EXPECT_EQ(named.sizeHint().width(), FxLabel(QStringLiteral("New password:")).sizeHint().width());
    EXPECT_EQ(named.buddy(), &box);
}

} // namespace

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// This thread's processor time in ms: what drawing costs, whatever else the
// machine is doing meanwhile.
qint64 threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

// A hostile record's million-character title once froze the slide for half a
// minute and took gigabytes, drawn into one picture as wide as the text. Only
// the pieces on screen are laid out and drawn now, so a frame costs the same
// whatever the length.
TEST(LabelCaption, AMillionCharacterCaptionDrawsInSmallFixedTimeAndMemory)
{
    QString text;
    text.reserve(1000000);
    while (text.size() < 1000000)
        text += QStringLiteral("Sunset over the bay  ***  Artist - Someone  ");
    text.truncate(1000000);

    ManualClock clock;
    FxLabel label;
    label.setClock(&clock);
    label.setReferenceHeight(1080);
    label.setCaptionStyle(true);
    label.resize(1920, label.height());
    label.show();
    QImage frame(label.size(), QImage::Format_RGB32);
    label.setText(QStringLiteral("Short")); // fonts loaded before the clock runs
    label.render(&frame);
    const qint64 rssBefore = residentBytes();

    qint64 started = threadCpuMs();
    label.setText(text);
    frame.fill(Qt::black);
    {
        QPainter p(&frame);
        label.render(&p);
    }
    const qint64 firstMs = threadCpuMs() - started;
    EXPECT_TRUE(label.isScrolling());
    const QImage first = frame.copy();

    // Ten seconds of marquee at 60 frames a second, then a minute at a time.
    qint64 worstMs = 0;
    qint64 worstJumpMs = 0;
    qint64 mostBytes = label.captionCacheBytes();
    for (int i = 0; i < 700; ++i) {
        clock.advance(i < 600 ? 16 : 60000);
        started = threadCpuMs();
        QPainter p(&frame);
        label.render(&p);
        p.end();
        (i < 600 ? worstMs : worstJumpMs) = qMax(i < 600 ? worstMs : worstJumpMs, threadCpuMs() - started);
        mostBytes = qMax(mostBytes, label.captionCacheBytes());
    }
    const qint64 rssGrowth = residentBytes() - rssBefore;
    std::printf("caption.1m_chars.first_frame_ms: %lld\ncaption.1m_chars.worst_frame_ms: %lld\n"
                "caption.1m_chars.worst_minute_jump_ms: %lld\ncaption.1m_chars.cache_kb: %lld\n"
                "caption.1m_chars.rss_growth_mb: %.1f\n",
                static_cast<long long>(firstMs), static_cast<long long>(worstMs), static_cast<long long>(worstJumpMs),
                static_cast<long long>(mostBytes / 1024), rssGrowth / 1048576.0);
    EXPECT_LT(firstMs, 1000);
    EXPECT_LT(worstMs, 100);
    EXPECT_LT(worstJumpMs, 1000);
    EXPECT_LT(mostBytes, 8 * 1024 * 1024);
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer holds freed memory back for a while: the figure
    // means nothing there, and the cache bound above still holds.)
    EXPECT_LT(rssGrowth, 64 * 1024 * 1024);
#endif
    EXPECT_NE(frame, first); // it moved, and still draws text
    int light = 0;
    for (int x = 0; x < frame.width(); ++x)
        light += luminance(frame.pixel(x, frame.height() / 2)) > 0.8;
    EXPECT_GT(light, 50);
}
