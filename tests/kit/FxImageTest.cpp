// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/FxImage.h"
#include "kit/Transition.h"
#include "platform/Clock.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Counts the reports of a picture control.
struct Reports
{
    // Each lambda is connected without a context object and captures this, so a Reports must stay
    // alive for as long as fx can still emit these signals.
    explicit Reports(FxImage &fx)
    {
        QObject::connect(&fx, &FxImage::transitionFinished, [this] { ++finished; });
        QObject::connect(&fx, &FxImage::mouseMoved, [this](Qt::MouseButtons, Qt::KeyboardModifiers m, QPoint p) {
            moves.push_back({m, p});
        });
        QObject::connect(&fx, &FxImage::dropped, [this](const QString &name, int index, QPoint p) {
            drops.push_back({name, index, p});
        });
    }
    // Counts every transition end: run out, cut short, replaced or hidden.
    int finished = 0;
    // Keeps the modifiers and local position of each mouseMoved report, and drops the buttons.
    std::vector<std::pair<Qt::KeyboardModifiers, QPoint>> moves;
    struct Drop
    {
        QString name;
        int index;
        QPoint pos;
    };
    std::vector<Drop> drops;
};

// The picture is smaller than the 80 by 60 control. Colours read at fractions of the whole control
// only match it if it is drawn to fill.
QImage flat(QColor c, QSize size = QSize(40, 30))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class FxImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fx.resize(80, 60);
        // The clock and random source are set before the first picture and show, so every
        // transition runs on ManualClock time and seed 3.
        fx.setClock(&clock);
        fx.setRandomSource(&random);
        fx.setPicture(flat(Qt::red));
        fx.show();
        QApplication::processEvents();
    }

    // x and y are fractions of the grabbed frame: on the 80 by 60 control, (0.2, 0.5) reads pixel
    // (15, 29).
    QRgb pixelAt(double x, double y)
    {
        const QImage img = fx.grab().toImage();
        return img.pixel(int(x * (img.width() - 1)), int(y * (img.height() - 1)));
    }

    // With both switches on before setPicture, the picture waits for run, which starts wipe 1.
    // After half its time, the left of the frame shows the new picture and the right still shows
    // the old.
    void playLeftToRight(QImage next)
    {
        fx.setMEffect(1);
        fx.setMDelay(5);
        fx.setMGrain(3); // 1200 ms
        fx.setEffectSwitch(true);
        fx.setPlaySwitch(true);
        fx.setPicture(std::move(next));
        fx.run();
    }

    // Lets the control's frame timer see the clock's time.
    void waitForFinish(const Reports &r, int count)
    {
        QElapsedTimer t;
        t.start();
        // The 2000 ms of real time bounds the wait, so a missing report fails the count check
        // instead of hanging.
        while (r.finished < count && t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    TestEnv env;
    // Time moves only when a test advances it, so progress is exact: 600 of 1200 ms is 0.5.
    ManualClock clock;
    SeededRandomSource random{3};
    // Declared last, so fx is destroyed first, before the clock and random source it points to.
    FxImage fx;
};

// The play switch is off, so run starts no transition and blue is already on screen.
TEST_F(FxImageTest, NewPictureShowsAtOnceWithASwitchOff)
{
    fx.setEffectSwitch(true);
    fx.setMEffect(1);
    fx.setPicture(flat(Qt::blue));
    fx.run();
    EXPECT_FALSE(fx.isTransitionRunning());
    EXPECT_EQ(QColor(pixelAt(0.5, 0.5)), QColor(Qt::blue));
}

TEST_F(FxImageTest, SettingAPictureWithBothSwitchesOnWaitsForRun)
{
    fx.setEffectSwitch(true);
    fx.setPlaySwitch(true);
    fx.setPicture(flat(Qt::blue));
    // The screen still shows red while picture() already returns blue: the new picture is held
    // until run plays it.
    EXPECT_EQ(QColor(pixelAt(0.5, 0.5)), QColor(Qt::red));
    EXPECT_EQ(fx.picture().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(FxImageTest, TransitionRunsOnElapsedTimeAndReportsItsEndOnce)
{
    Reports reports(fx);
    playLeftToRight(flat(Qt::blue));
    ASSERT_TRUE(fx.isTransitionRunning());
    clock.advance(600);
    EXPECT_DOUBLE_EQ(fx.transitionProgress(), 0.5);
    EXPECT_EQ(QColor(pixelAt(0.2, 0.5)), QColor(Qt::blue));
    EXPECT_EQ(QColor(pixelAt(0.8, 0.5)), QColor(Qt::red));
    clock.advance(600);
    waitForFinish(reports, 1);
    EXPECT_EQ(reports.finished, 1);
    EXPECT_FALSE(fx.isTransitionRunning());
    EXPECT_EQ(QColor(pixelAt(0.8, 0.5)), QColor(Qt::blue));
}

TEST_F(FxImageTest, PlainColourPictureIsPaintedAsAFillInAndOutOfTransitions)
{
    // The black stand-in background: a small black bitmap shown at full size.
    Reports reports(fx);
    // 32 by 32 matches neither the control nor flat's default size, so black at every corner and
    // at the centre proves the bitmap is stretched to fill.
    const QImage black = flat(Qt::black, QSize(32, 32));
    playLeftToRight(black);
    clock.advance(600);
    EXPECT_EQ(QColor(pixelAt(0.2, 0.5)), QColor(Qt::black));
    EXPECT_EQ(QColor(pixelAt(0.8, 0.5)), QColor(Qt::red));
    clock.advance(600);
    waitForFinish(reports, 1);
    for (double x : {0.0, 0.5, 1.0})
        for (double y : {0.0, 0.5, 1.0})
            EXPECT_EQ(QColor(pixelAt(x, y)), QColor(Qt::black)) << x << "," << y;
    EXPECT_EQ(fx.picture(), black); // what the control was given reads back unchanged

    // And back from black to a picture: the black side wipes off as a fill.
    playLeftToRight(flat(Qt::blue));
    clock.advance(600);
    EXPECT_EQ(QColor(pixelAt(0.2, 0.5)), QColor(Qt::blue));
    EXPECT_EQ(QColor(pixelAt(0.8, 0.5)), QColor(Qt::black));
}

TEST_F(FxImageTest, CutShortOrHiddenTransitionStillReportsItsEnd)
{
    Reports reports(fx);
    playLeftToRight(flat(Qt::blue));
    clock.advance(300);
    // Starting the next transition 300 ms in ends the first with a report, so finished is 1 before
    // the second has moved at all.
    playLeftToRight(flat(Qt::green));
    EXPECT_EQ(reports.finished, 1);
    ASSERT_TRUE(fx.isTransitionRunning());
    // The cut-short frame is where the new transition starts from.
    EXPECT_EQ(QColor(pixelAt(0.05, 0.5)), QColor(Qt::blue));
    EXPECT_EQ(QColor(pixelAt(0.9, 0.5)), QColor(Qt::red));
    // Hiding ends the running transition and gives the second report.
    fx.hide();
    EXPECT_EQ(reports.finished, 2);
    EXPECT_FALSE(fx.isTransitionRunning());
}

TEST_F(FxImageTest, NoEffectFinishesAtOnceWithBothSwitchesOn)
{
    Reports reports(fx);
    playLeftToRight(flat(Qt::blue));
    // Run with effect 0 during the wipe ends the wipe and then changes to blue with no effect,
    // giving two reports.
    fx.setMEffect(0);
    fx.run();
    waitForFinish(reports, 2);
    EXPECT_EQ(reports.finished, 2);
    EXPECT_EQ(QColor(pixelAt(0.8, 0.5)), QColor(Qt::blue));
}

TEST_F(FxImageTest, BecomingVisiblePlaysFromTransparent)
{
    // Hidden while the picture is set, so transition 73 starts on show. Its first frame matches
    // neither red nor blue, because it plays from transparent.
    fx.hide();
    fx.setMEffect(73);
    fx.setEffectSwitch(true);
    fx.setPlaySwitch(true);
    fx.setPicture(flat(Qt::blue));
    fx.show();
    EXPECT_TRUE(fx.isTransitionRunning());
    const QImage frame = fx.grab().toImage();
    EXPECT_NE(frame.pixelColor(40, 30), QColor(Qt::blue));
    EXPECT_NE(frame.pixelColor(40, 30), QColor(Qt::red));
}

TEST_F(FxImageTest, HeldFrameIncludesChildWidgets)
{
    QWidget child(&fx);
    child.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::green);
    child.setPalette(pal);
    child.setGeometry(0, 0, 40, 60);
    child.show();
    // The frame is held while the green child covers the left half. Hiding the child afterwards
    // still leaves green on the left as the wipe begins.
    fx.holdCurrentFrame();
    child.hide();
    playLeftToRight(flat(Qt::blue));
    EXPECT_EQ(QColor(pixelAt(0.2, 0.5)), QColor(Qt::green));
    EXPECT_EQ(QColor(pixelAt(0.8, 0.5)), QColor(Qt::red));
}

TEST_F(FxImageTest, BorderBandsSurroundThePicture)
{
    fx.setBOuterStyle(1);
    fx.setBOuterWidth(3);
    fx.setBOuterColor1(0x0000FF); // red as a colour word
    fx.setBOuterColor2(0x0000FF);
    fx.setBorderWidth(4);
    fx.setBorderColor(0xFF0000); // blue
    fx.setBInnerStyle(2);
    fx.setBInnerWidth(2);
    fx.setBInnerColor1(0x00FF00);
    fx.setBInnerColor2(0x00FF00);
    // Outer 3, border 4 and inner 2 inset the picture by 9 on each side: 80 - 18 = 62 wide, 60 -
    // 18 = 42 high. In colour words red is the low byte, so 0xFF0000 is blue.
    EXPECT_EQ(fx.pictureRect(), QRect(9, 9, 62, 42));
    fx.setPicture(flat(Qt::white));
    const QImage img = fx.grab().toImage();
    // x 1 falls in the outer band (0-2), x 5 in the border (3-6), x 8 in the inner band (7-8), and
    // x 40 in the picture.
    EXPECT_EQ(img.pixelColor(1, 30), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(5, 30), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(8, 30), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(40, 30), QColor(Qt::white));
    // Style 0 takes no room, whatever its width.
    fx.setBOuterStyle(0);
    fx.setBInnerStyle(0);
    fx.setBorderWidth(0);
    EXPECT_EQ(fx.pictureRect(), fx.rect());
}

TEST_F(FxImageTest, MouseMovesAreReported)
{
    Reports reports(fx);
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 7), fx.mapToGlobal(QPointF(12, 7)), Qt::NoButton, Qt::NoButton,
                     Qt::ShiftModifier);
    // The event is sent straight to the control, and the report keeps its local point and the
    // Shift modifier.
    QApplication::sendEvent(&fx, &move);
    ASSERT_EQ(reports.moves.size(), 1u);
    EXPECT_EQ(reports.moves[0].second, QPoint(12, 7));
    EXPECT_EQ(reports.moves[0].first, Qt::ShiftModifier);
}

TEST_F(FxImageTest, PressWithoutMovementIsADropOnItself)
{
    fx.setObjectName(QStringLiteral("fxThumb"));
    fx.setIndex(4);
    fx.setDragMode(true);
    Reports reports(fx);
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, fx.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, fx.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // With drag mode on, a press and a release at one point count as a drop on the control itself,
    // reported with its own object name, index and local point.
    QApplication::sendEvent(&fx, &press);
    QApplication::sendEvent(&fx, &release);
    ASSERT_EQ(reports.drops.size(), 1u);
    EXPECT_EQ(reports.drops[0].name, QStringLiteral("fxThumb"));
    EXPECT_EQ(reports.drops[0].index, 4);
    EXPECT_EQ(reports.drops[0].pos, QPoint(10, 10));
}

TEST(FxImageDrag, ForeignOrDamagedDragDataIsNotAPictureControl)
{
    // A drag source is refused for null data, for data without the control's MIME type, and for
    // one byte under that type.
    EXPECT_FALSE(FxImage::dragSource(nullptr));
    QMimeData text;
    text.setText(QStringLiteral("x"));
    EXPECT_FALSE(FxImage::dragSource(&text));
    QMimeData damaged;
    damaged.setData(FxImage::dragMimeType(), QByteArray("\x01", 1));
    EXPECT_FALSE(FxImage::dragSource(&damaged));
}

TEST_F(FxImageTest, EmptySourceFileClearsThePicture)
{
    // An empty path clears the red picture set in SetUp rather than keeping it.
    fx.setSourceFile(QString());
    EXPECT_TRUE(fx.picture().isNull());
    EXPECT_TRUE(fx.sourceFile().isEmpty());
}

} // namespace
