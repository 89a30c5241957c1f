// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeStage.h"

#include "slide/SlideChange.h"
#include "slide/SlideLogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace slide;

namespace {

class SlideChangeFixture : public ::testing::Test
{
protected:
    SlideChangeFixture()
    {
        QObject::connect(&change, &SlideChange::finished, [this] { ++finished; });
    }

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
        while (stage.finishOne() || pictures.finishOne()) { }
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
    EXPECT_EQ(stage.log, (QStringList{"effect:back=1", "effect:pic=2", "hidePicture", "play:back"}));
    // The decodes finish during the wipe; nothing waits for them afterwards.
    while (pictures.finishOne()) { }
    EXPECT_EQ(stage.log.size(), 4);
    stage.finishOne(); // old picture wiped off
    EXPECT_EQ(stage.log.mid(4), (QStringList{"frame:5", "background:1024x700", "play:back"}));
    stage.finishOne(); // new background in
    EXPECT_EQ(stage.log.mid(7), (QStringList{"picture:800x600", "play:pic"}));
    stage.finishOne();
    EXPECT_EQ(stage.log.mid(9), (QStringList{"caption:/p/800x600", "switchOff"}));
    EXPECT_EQ(finished, 2);
}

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
    EXPECT_EQ(stage.lastPlace, QRect(320, 240, 384, 288));

    // After a picture, an unloadable one takes that picture's size, as the
    // scratch control kept it.
    change.start(slide("/p/500x200"));
    settle();
    change.start(slide("/p/damaged"));
    settle();
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(stage.lastPlace.size(), QSize(600, 240));
}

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

TEST_F(SlideChangeFixture, PreparedPicturesComeAtTheSizeTheyAreShown)
{
    change.setPrepareInBackground(true);
    change.clearStage();
    change.start(slide("/p/400x300", "800x600"));
    const auto waitFor = [this](const QString &entry) {
        QElapsedTimer t;
        t.start();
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

// The decoder stretches a background to the screen and fits a picture
// within its room, now and when asked for ahead: nothing is scaled twice.
TEST_F(SlideChangeFixture, TheBackgroundIsAskedToFillTheScreenAndThePictureToFitItsRoom)
{
    stage.marquee = 40;
    change.clearStage();
    change.start(slide("/p/400x300", "800x600"));
    change.preload(slide("/p/640x480", "1600x900"));
    const QSize room = pictureRoom(stage.screen, stage.marquee, stage.frame);
    const std::pair<QSize, PictureFit> fill{stage.screen, PictureFit::Fill}, within{room, PictureFit::Within};
    EXPECT_EQ(pictures.asked, (QList<std::pair<QSize, PictureFit>>{fill, within, fill, within}));
}

// A photo shrunk to its room may come without its frame, at the size it is
// shown at inside it: it is placed as if it had come whole and goes to the
// stage as it came, not scaled a second time.
TEST_F(SlideChangeFixture, APhotoThatCameWithoutItsFrameIsPlacedAsWholeAndNotScaledAgain)
{
    for (const bool takeFrames : {false, true}) {
        SCOPED_TRACE(takeFrames ? "frame taken by the decoder" : "whole picture");
        FakeStage screen;
        screen.pictureFrameWidth = 6;
        FakePictures decoder;
        decoder.takeFrames = takeFrames;
        SlideChange framed{screen, decoder};
        framed.setPrepareInBackground(true);
        framed.clearStage();
        framed.start(slide("/p/2048x1536", "1024x768"));
        framed.preload(slide("/p/4000x3000", "1024x768"));
        EXPECT_EQ(decoder.frames, (QList<int>{0, 6, 0, 6})) << "pictures give their frame, backgrounds none";
        decoder.finishOne();
        decoder.finishOne();
        screen.finishOne();
        QElapsedTimer t;
        t.start();
        while (!screen.log.contains("picture:1012x756") && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(screen.log.contains("picture:1012x756")) << screen.log.join(' ').toStdString();
        EXPECT_EQ(screen.lastPlace, QRect(0, 0, 1024, 768));
        EXPECT_EQ(screen.lastPicture.cacheKey() == decoder.lastAnswer.cacheKey(), takeFrames);
    }
}

TEST_F(SlideChangeFixture, PicturesAskedForAheadAreTakenOverByTheirChange)
{
    change.clearStage();
    change.start(slide("/p/400x300"));
    settle();
    ASSERT_EQ(finished, 1);

    // Decoded while the present slide is on screen: the change asks for nothing.
    change.preload(slide("/p/800x600", "1024x700"));
    EXPECT_EQ(pictures.requests.mid(2), (QStringList{"1024x700", "/p/800x600"}));
    while (pictures.finishOne()) { }
    pictures.requests.clear();
    change.start(slide("/p/800x600", "1024x700"));
    EXPECT_TRUE(pictures.requests.isEmpty());
    settle();
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(stage.log.contains("background:1024x700"));
    EXPECT_EQ(stage.lastPicture.size(), QSize(800, 600));

    // Still decoding when the change starts: the running request is awaited.
    change.preload(slide("/p/640x480"));
    pictures.requests.clear();
    change.start(slide("/p/640x480"));
    EXPECT_TRUE(pictures.requests.isEmpty());
    settle();
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(stage.lastPicture.size(), QSize(640, 480));
}

TEST_F(SlideChangeFixture, PicturesAskedForAheadAreLetGoWhenTheyAreNotShown)
{
    change.clearStage();
    change.start(slide("/p/400x300"));
    settle();

    struct Case
    {
        const char *what;
        std::function<void()> between;
        Slide shown;
    };
    const Case cases[] = {
        {"another picture comes", [] {}, slide("/p/500x400", "1024x600")},
        {"the screen changed size", [this] { stage.screen = QSize(800, 600); }, slide("/p/300x200", "1024x500")},
    };
    for (const Case &c : cases) {
        change.preload(slide("/p/300x200", "1024x500"));
        const quint64 back = pictures.pending.at(0).id, picture = pictures.pending.at(1).id;
        pictures.requests.clear();
        c.between();
        change.start(c.shown);
        EXPECT_TRUE(pictures.cancelled.contains(back) && pictures.cancelled.contains(picture)) << c.what;
        EXPECT_EQ(pictures.requests, (QStringList{QString::fromLatin1(c.shown.background), c.shown.pictureFile}))
            << c.what;
        settle();
    }

    // Ending the show lets go of what was asked for ahead.
    change.preload(slide("/p/300x200"));
    const quint64 ahead = pictures.pending.back().id;
    change.cancel();
    EXPECT_TRUE(pictures.cancelled.contains(ahead));
}
