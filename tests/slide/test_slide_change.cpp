// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeStage.h"

#include "slide/SlideChange.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace slide;

namespace {

// Each test counts completed changes through finished, reads what happened from stage.log and the
// pictures' request lists, and drives progress by hand with finishOne.
class SlideChangeFixture : public ::testing::Test
{
protected:
    SlideChangeFixture()
    {
        QObject::connect(&change, &SlideChange::finished, [this] { ++finished; });
    }

    // Effects 1 and 2 and frame 5 are fixed so the log reads "effect:back=1", "effect:pic=2" and
    // "frame:5"; the file path doubles as the caption, and the logged sizes match those written in
    // the names.
    static Slide slide(const QString &file, const QByteArray &background = "1024x768")
    {
        Slide s;
        s.backEffect = 1;
        s.pictureEffect = 2;
        s.frameNum = 5;
        s.background = background;
        s.pictureFile = file;
        s.caption = file;
        return s;
    }

    void settle()
    {
        // Because of the short-circuit, a pending stage step is always finished before any decode,
        // and the loop ends only when neither fake has work left.
        while (stage.finishOne() || pictures.finishOne()) {
        }
    }

    FakeStage stage;
    FakePictures pictures;
    SlideChange change{stage, pictures};
    int finished = 0;
};

} // namespace

TEST_F(SlideChangeFixture, PicturesDecodeWhileTheBackgroundTransitionsPlay)
{
    change.clearStage();
    change.start(slide("/p/400x300"));
    settle();
    ASSERT_EQ(finished, 1);
    stage.log.clear();
    pictures.requests.clear();

    change.start(slide("/p/800x600", "1024x700"));
    // Both pictures are asked for before any transition has played, and the
    // old picture is wiped off by the background from what is on screen.
    EXPECT_EQ(pictures.requests, (QStringList{"1024x700", "/p/800x600"}));
    // Only four entries appear before any decode completes; the background step comes only after
    // the "play:back" wipe finishes.
    EXPECT_EQ(stage.log, (QStringList{"effect:back=1", "effect:pic=2", "hidePicture", "play:back"}));
    // The decodes finish during the wipe; nothing waits for them afterwards.
    while (pictures.finishOne()) {
    }
    EXPECT_EQ(stage.log.size(), 4);
    stage.finishOne(); // old picture wiped off
    EXPECT_EQ(stage.log.mid(4), (QStringList{"frame:5", "background:1024x700", "play:back"}));
    stage.finishOne(); // new background in
    EXPECT_EQ(stage.log.mid(7), (QStringList{"picture:800x600", "play:pic"}));
    stage.finishOne();
    EXPECT_EQ(stage.log.mid(9), (QStringList{"caption:/p/800x600", "switchOff"}));
    EXPECT_EQ(finished, 2);
}

// The first change starts with "clear" and halts at "frame:5" until the background decode arrives;
// the picture step likewise holds the log at 7 entries until its own decode finishes.
TEST_F(SlideChangeFixture, ASlowDecodeIsWaitedForAtItsStep)
{
    change.clearStage();
    change.start(slide("/p/400x300"));
    // First change: no old picture to wipe off; the background's decode is awaited.
    EXPECT_EQ(stage.log, (QStringList{"clear", "effect:back=1", "effect:pic=2", "hidePicture", "frame:5"}));
    pictures.finishOne();
    EXPECT_EQ(stage.log.mid(5), (QStringList{"background:1024x768", "play:back"}));
    stage.finishOne();
    EXPECT_EQ(stage.log.size(), 7) << "the picture is not there yet";
    pictures.finishOne();
    EXPECT_EQ(stage.log.mid(7), (QStringList{"picture:400x300", "play:pic"}));
    settle();
    EXPECT_EQ(finished, 1);
}

TEST_F(SlideChangeFixture, UnloadablePictureShowsAnEmptyFrame)
{
    change.clearStage();
    change.start(slide("/p/missing"));
    settle();
    ASSERT_EQ(finished, 1);
    EXPECT_TRUE(stage.lastPicture.isNull());
    EXPECT_FALSE(stage.lastPlace.isEmpty()) << "an empty picture still gets its framed place";
    // The empty picture gets 384x288 centred on 1024x768: (1024 - 384) / 2 = 320 and (768 - 288) /
    // 2 = 240.
    EXPECT_EQ(stage.lastPlace, QRect(320, 240, 384, 288));

    // After a picture, an unloadable one takes that picture's size, as the
    // scratch control kept it.
    change.start(slide("/p/500x200"));
    settle();
    change.start(slide("/p/damaged"));
    settle();
    EXPECT_EQ(finished, 3);
    // 500x200 scaled by 1.2 gives 600x240, and the damaged picture that follows is placed at that
    // kept size.
    EXPECT_EQ(stage.lastPlace.size(), QSize(600, 240));
}

// Cancelling drops both the background and picture decodes, and a late transitionFinished on the
// back layer adds nothing to the log.
TEST_F(SlideChangeFixture, CancelStopsTheChangeAndItsDecodes)
{
    change.clearStage();
    change.start(slide("/p/400x300"));
    change.cancel();
    EXPECT_EQ(pictures.cancelled.size(), 2);
    const int logged = stage.log.size();
    stage.transitionFinished(Layer::Back);
    settle();
    EXPECT_EQ(stage.log.size(), logged);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(change.isRunning());
}

// With background preparation the results come through the event loop, so waitFor spins
// processEvents for up to 5000 ms; the place 272,204 480x360 matches the Wide1024 placement.
TEST_F(SlideChangeFixture, PreparedPicturesComeAtTheSizeTheyAreShown)
{
    change.setPrepareInBackground(true);
    change.clearStage();
    change.start(slide("/p/400x300", "800x600"));
    const auto waitFor = [this](const QString &entry) {
        QElapsedTimer t;
        t.start();
        // Events are processed in 10 ms slices so the loop checks the log often without spinning
        // idle.
        while (!stage.log.contains(entry) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return stage.log.contains(entry);
    };
    pictures.finishOne();
    pictures.finishOne();
    ASSERT_TRUE(waitFor("background:1024x768")) << "the background is brought to the screen's size";
    stage.finishOne();
    ASSERT_TRUE(waitFor("picture:480x360")) << "the picture is brought to its place's size";
    EXPECT_EQ(stage.lastPlace, QRect(272, 204, 480, 360));
    stage.finishOne();
    EXPECT_EQ(finished, 1);
}
