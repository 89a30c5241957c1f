// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeRecords.h"
#include "FakeStage.h"
#include "MemoryKeeper.h"

#include "folders/FairShuffle.h"
#include "platform/Clock.h"
#include "show/ShowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace show;
using slide::Layer;

namespace {

// One show with fakes all round; settle() lets every pending transition and
// picture load report back, as the event loop would.
class ShowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pics = FakeRecords({{{"ID", 1},
                             {"FileName", "/p/400x300"},
                             {"Background", 1},
                             {"Title", "One"},
                             {"FrameNum", 5},
                             {"Effect", 12}},
                            {{"ID", 2},
                             {"FileName", QVariant()},
                             {"Image", QByteArray("200x100")},
                             {"Background", 2},
                             {"Artist", "Ann"}},
                            {{"ID", 3}, {"FileName", "/p/missing"}, {"Model", "Bo"}}});
        backs = FakeRecords(
            {{{"ID", 1}, {"Background", QByteArray("1024x768")}}, {{"ID", 2}, {"Background", QByteArray("damaged")}}});
        settings.DisplaySequence = 0;
        settings.EffectSequence = 1;
        settings.BackSequence = 0;
        settings.Delay = 3;
    }

    // `prepare`: the first slide's pictures are asked for before activation,
    // as the show window does before it is shown.
    void start(bool prepare = false)
    {
        ShowServices s;
        s.stage = &stage;
        s.pics = &pics;
        s.backs = &backs;
        s.songs = &songs;
        s.sound = &sound;
        s.ticker = &ticker;
        s.random = &random;
        s.pictures = &pictures;
        s.memory = &memory;
        s.cursorPos = [this] { return cursor; };
        s.lastAccepted = &lastAccepted;
        s.usePassword = [this] { return usePassword; };
        s.ask = [this]() -> std::optional<QString> {
            ++asked;
            return answer;
        };
        s.keeper = &keeper;
        s.restoreCursor = [this] { ++cursorRestored; };
        s.shuffle = deck;
        controller = std::make_unique<ShowController>(s, settings);
        QObject::connect(controller.get(), &ShowController::showEnded, [this] { ++ended; });
        if (prepare) {
            controller->prepareFirstSlide();
            preparedRequests = pictures.requests;
            while (pictures.finishOne()) { }
        }
        controller->activate();
    }

    void settle()
    {
        while (stage.finishOne() || pictures.finishOne()) { }
    }
    // Settles, letting skips reported from the event loop run, `rounds` times.
    void settleWithEvents(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            settle();
            QCoreApplication::processEvents();
        }
    }

    FakeStage stage;
    FakeRecords pics, backs, songs;
    FakeSound sound;
    ManualTicker ticker;
    SeededRandomSource random{3};
    FakePictures pictures;
    ShowMemory memory;
    SaverSettings settings = SaverSettings::defaults();
    QPoint cursor{500, 500};
    QPoint lastAccepted{500, 500};
    bool usePassword = false;
    std::optional<QString> answer;
    MemoryKeeper keeper;
    int asked = 0, cursorRestored = 0, ended = 0;
    QStringList preparedRequests;
    folders::FairShuffle *deck = nullptr;
    std::unique_ptr<ShowController> controller;
};

// Pictures of folder collection 70000 (IDs in its range); FakePictures
// loads the names of the form WxH and fails every other one.
FakeRecords::Row folderPicture(qint64 n, const QString &file)
{
    return {{"ID", 100'000'000 + n}, {"Collection", 70000}, {"FileName", file}, {"Title", file}};
}

} // namespace

TEST_F(ShowFixture, SlideStepsRunInOrderAndTheClockWaitsForThem)
{
    start();
    EXPECT_EQ(ticker.interval(), 0) << "the clock starts once the first slide is complete";
    settle();
    // The first slide skips redrawing the black start picture.
    const QStringList expected{"clear",    "effect:back=36",      "effect:pic=12", "hidePicture",
                               "frame:5",  "background:1024x768", "play:back",     "picture:400x300",
                               "play:pic", "caption:One",         "switchOff"};
    EXPECT_EQ(stage.log, expected);
    EXPECT_EQ(stage.lastPlace, QRect(272, 204, 480, 360));
    EXPECT_EQ(ticker.interval(), 1000);
    EXPECT_EQ(controller->slidesShown(), 1);
    // The second image has no stored effect: its picture keeps the last one.
    ASSERT_TRUE(ticker.fire() && ticker.fire() && ticker.fire());
    EXPECT_EQ(stage.log.mid(expected.size()), (QStringList{"effect:back=36", "hidePicture", "play:back"}))
        << "later slides clear the old picture with the background's effect";
}

TEST_F(ShowFixture, DelayCountsTicksAndEverySlideCompletes)
{
    start();
    settle();
    std::vector<int> changes;
    for (int t = 1; t <= 9; ++t) {
        ASSERT_TRUE(ticker.fire());
        if (controller->isChangingSlide()) {
            changes.push_back(t);
            settle();
        }
    }
    EXPECT_EQ(changes, (std::vector<int>{3, 6, 9}));
    // A stored picture, a damaged background and a missing file all give a
    // complete slide; the failures show as empty pictures.
    EXPECT_EQ(controller->slidesShown(), 4);
    EXPECT_TRUE(stage.log.contains("picture:200x100"));
    EXPECT_TRUE(stage.log.contains("picture:0x0"));
    EXPECT_EQ(stage.caption, "One") << "the fourth slide wraps to the first";
    EXPECT_TRUE(pictures.requests.contains("/p/missing"));
}

TEST_F(ShowFixture, TheNextSlideDecodesWhileThePresentOneIsOnScreen)
{
    start();
    settle();
    ASSERT_EQ(controller->slidesShown(), 1);
    // Shows starting together get their first slides up first: the next one
    // is asked for on the first tick, long before the tick that brings it.
    EXPECT_EQ(pictures.requests.size(), 2);
    ASSERT_TRUE(ticker.fire());
    EXPECT_EQ(pictures.requests.mid(2), (QStringList{"damaged", "200x100"}));
    EXPECT_EQ(stage.caption, "One") << "the slide on screen stays as it is";
    EXPECT_FALSE(controller->isChangingSlide());
    settle();
    pictures.requests.clear();
    ASSERT_TRUE(ticker.fire() && ticker.fire());
    ASSERT_TRUE(controller->isChangingSlide());
    settle();
    EXPECT_EQ(stage.caption, "Artist - Ann");
    EXPECT_EQ(stage.lastPicture.size(), QSize(200, 100));
    // The third record names no background and keeps the second one.
    ASSERT_TRUE(ticker.fire());
    EXPECT_EQ(pictures.requests, (QStringList{"damaged", "/p/missing"})) << "only the slide after that is asked for";
}

// On a long delay the next slide is asked for a few ticks before it is due,
// not the moment the present one is complete.
TEST_F(ShowFixture, OnALongDelayTheNextSlideIsAskedForAFewTicksBeforeItIsDue)
{
    settings.Delay = 10;
    start();
    settle();
    ASSERT_EQ(controller->slidesShown(), 1);
    for (int tick = 1; tick <= 6; ++tick)
        ASSERT_TRUE(ticker.fire());
    EXPECT_EQ(pictures.requests.size(), 2) << "nothing asked for in the first six ticks";
    ASSERT_TRUE(ticker.fire());
    EXPECT_EQ(pictures.requests.mid(2), (QStringList{"damaged", "200x100"}));
    EXPECT_FALSE(controller->isChangingSlide());
}

TEST_F(ShowFixture, TheFirstSlideDecodesBeforeTheShowIsActivated)
{
    start(true);
    EXPECT_EQ(preparedRequests, (QStringList{"1024x768", "/p/400x300"}));
    settle();
    EXPECT_EQ(backs.blobReads, 1) << "the activation shows the background the preparation read";
    EXPECT_EQ(pictures.requests, (QStringList{"1024x768", "/p/400x300"}))
        << "the activation takes over the first slide's decodes";
    ASSERT_TRUE(ticker.fire());
    EXPECT_EQ(pictures.requests.mid(2), (QStringList{"damaged", "200x100"}))
        << "and the first tick asks for the second's";
    EXPECT_EQ(stage.lastPicture.size(), QSize(400, 300));
    EXPECT_EQ(stage.caption, "One");
    EXPECT_EQ(controller->slidesShown(), 1);
}

TEST_F(ShowFixture, KeyDuringTransitionCancelsTheRestOfTheChange)
{
    start();
    ASSERT_EQ(pictures.pending.size(), 2u); // background and picture loading
    controller->keyPressed();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(cursorRestored, 1);
    EXPECT_EQ(ticker.interval(), 0);
    EXPECT_GE(sound.closes, 2);
    EXPECT_EQ(pictures.cancelled.size(), 2);
    const int logged = stage.log.size();
    settle();
    stage.transitionFinished(Layer::Back);
    ticker.setInterval(1000);
    ticker.fire();
    EXPECT_EQ(stage.log.size(), logged) << "nothing touches the window after the end";
    controller->keyPressed();
    EXPECT_EQ(ended, 1);
}

TEST_F(ShowFixture, MouseEndsOnlyOnALargeMove)
{
    start();
    settle();
    cursor = {503, 497};
    controller->mouseMoved();
    EXPECT_EQ(ended, 0);
    cursor = {509, 497};
    controller->mouseMoved();
    EXPECT_EQ(ended, 1);
}

TEST_F(ShowFixture, PasswordRefusedKeepsTheShowAndHoldsTheSlide)
{
    usePassword = true;
    keeper.stored = "SECRET";
    answer = QString("wrong");
    start();
    settle();
    cursor = {520, 500};
    controller->mouseMoved();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(ticker.interval(), 1000);
    for (int t = 0; t < 10; ++t)
        ticker.fire();
    EXPECT_FALSE(controller->isChangingSlide()) << "no slide change while the cursor stands away";
    EXPECT_EQ(controller->slidesShown(), 1);

    answer = QString("secret");
    controller->keyPressed();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ended, 1);
}

TEST_F(ShowFixture, PasswordFlagIsReadOnEachEndRequest)
{
    keeper.stored = "SECRET";
    answer = QString("wrong");
    start();
    settle();
    usePassword = true; // switched on in the desktop settings while the show runs
    controller->keyPressed();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ended, 0);
    usePassword = false;
    controller->keyPressed();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(ShowFixture, EmptyShowRunsOnBackgroundsAlone)
{
    pics = FakeRecords();
    backs = FakeRecords();
    start();
    settle();
    EXPECT_EQ(controller->lastImageIndex(), -1);
    EXPECT_EQ(controller->slidesShown(), 1);
    EXPECT_TRUE(pictures.requests.isEmpty());
    EXPECT_EQ(stage.caption, "");
}

TEST_F(ShowFixture, MusicFollowsPlaybackAndFallsSilentWhenHidden)
{
    settings.Music = true;
    settings.PlayOrder = 1;
    settings.PlayOnce = false;
    songs = FakeRecords({{{"FileName", "/m/a.mid"}}, {{"FileName", "/m/b.wav"}}});
    start();
    EXPECT_TRUE(sound.played.isEmpty()) << "the music waits for the first slide";
    settle();
    QThread::msleep(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(sound.played, QStringList{"/m/b.wav"});
    EXPECT_EQ(sound.kind(), 0);
    sound.playbackFinished();
    EXPECT_EQ(sound.played, (QStringList{"/m/b.wav", "/m/a.mid"}));
    EXPECT_EQ(sound.kind(), 1);

    stage.shown = false;
    const int closes = sound.closes;
    sound.playbackFinished();
    EXPECT_EQ(sound.played.size(), 2);
    EXPECT_EQ(sound.closes, closes + 1);
    ticker.setInterval(1000);
    ticker.fire();
    EXPECT_EQ(ticker.interval(), 0) << "a hidden show stops its clock";
}

TEST_F(ShowFixture, StalledTransitionDoesNotStallTheShow)
{
    start();
    controller->setStepTimeout(10);
    stage.playing.clear(); // the control never reports
    QElapsedTimer waited;
    waited.start();
    while (controller->isChangingSlide() && waited.elapsed() < 3000) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
        pictures.finishOne();
        stage.playing.clear();
    }
    EXPECT_FALSE(controller->isChangingSlide());
    EXPECT_EQ(controller->slidesShown(), 1);
}

// With another process holding the database locked when the show starts,
// the show once stayed black for good; it opens its queries again on a
// later tick and shows the pictures once the lock has gone.
TEST_F(ShowFixture, ADatabaseLockedAtTheStartIsOpenedOnALaterTick)
{
    for (FakeRecords *records : {&pics, &backs, &songs})
        records->locked = true;
    start();
    settle();
    EXPECT_EQ(controller->lastImageIndex(), -1);
    EXPECT_TRUE(pictures.requests.isEmpty());
    ticker.fire();
    settle();
    EXPECT_TRUE(pictures.requests.isEmpty()); // still locked: still nothing

    for (FakeRecords *records : {&pics, &backs, &songs})
        records->locked = false;
    // Tries come every few ticks.
    for (int i = 0; i < 3 && controller->lastImageIndex() < 0; ++i) {
        ticker.fire();
        settle();
    }
    EXPECT_EQ(controller->lastImageIndex(), 2);
    EXPECT_EQ(stage.caption, "One");
    ASSERT_FALSE(pictures.requests.isEmpty());
    EXPECT_EQ(ticker.interval(), 1000);
}

// A folder's file that has gone is passed over: the stage never shows it,
// as black or as an empty frame, and the next picture takes its turn.
TEST_F(ShowFixture, GoneFolderFilesAreSkippedNotShownEmpty)
{
    pics = FakeRecords({folderPicture(1, "/f/400x300"), folderPicture(2, "/f/gone.jpg"),
                        folderPicture(3, "/f/gone-too.jpg"), folderPicture(4, "/f/300x200")});
    settings.Delay = 1;
    start();
    settle();
    ASSERT_EQ(controller->slidePicture(), "/f/400x300");
    const int logged = int(stage.log.size());
    ASSERT_TRUE(ticker.fire());
    // A skip found on a picture decoded ahead is reported from the event loop.
    settleWithEvents(10);
    EXPECT_EQ(controller->slidesShown(), 2);
    EXPECT_EQ(controller->slidePicture(), "/f/300x200");
    EXPECT_TRUE(pictures.requests.contains("/f/gone.jpg"));
    EXPECT_FALSE(stage.log.mid(logged).contains("picture:0x0")) << stage.log.mid(logged).join(' ').toStdString();
    EXPECT_EQ(stage.log.mid(logged).count("hidePicture"), 1) << "only the shown picture's change touched the stage";
}

// A stored picture the database cannot give now (its server went away) is
// passed over, never shown as an empty frame; with none readable the slide
// on screen stays.
TEST_F(ShowFixture, StoredPicturesTheDatabaseCannotGiveArePassedOver)
{
    auto stored = [](qint64 id, const char *size, const char *title) {
        return FakeRecords::Row{{"ID", id}, {"FileName", QVariant()}, {"Image", QByteArray(size)}, {"Title", title}};
    };
    pics = FakeRecords({stored(1, "200x100", "One"), stored(2, "300x100", "Two"), stored(3, "400x100", "Three")});
    settings.Delay = 1;
    start();
    settle();
    ASSERT_EQ(stage.caption, "One");
    pics.unreadable = {2};
    const int logged = int(stage.log.size());
    ASSERT_TRUE(ticker.fire());
    settleWithEvents(10);
    EXPECT_EQ(controller->slidesShown(), 2);
    EXPECT_EQ(stage.caption, "Three");
    EXPECT_FALSE(stage.log.mid(logged).contains("picture:0x0")) << stage.log.mid(logged).join(' ').toStdString();

    pics.unreadable = {1, 2, 3};
    for (int t = 0; t < 3; ++t) {
        ticker.fire();
        settleWithEvents(60);
    }
    EXPECT_EQ(controller->slidesShown(), 2) << "nothing readable: the slide on screen stays";
    EXPECT_EQ(stage.caption, "Three");
}

// While the server is away a slide's stored background cannot be read: the
// slide keeps the last background instead of putting its picture over black.
TEST_F(ShowFixture, ABackgroundThatCannotBeReadNowKeepsTheLastOne)
{
    start();
    settle();
    ASSERT_EQ(controller->slidesShown(), 1);
    backs.unreadable = {2};
    const int logged = int(stage.log.size());
    ASSERT_TRUE(ticker.fire() && ticker.fire() && ticker.fire());
    settle();
    EXPECT_EQ(controller->slidesShown(), 2);
    EXPECT_TRUE(stage.log.mid(logged).contains("background:1024x768")) << stage.log.mid(logged).join(' ').toStdString();
}

// "Random" with a deck: every picture once before any comes again, and the
// deck is told to be kept after each move.
TEST_F(ShowFixture, RandomDealsEveryPictureOnceARound)
{
    QVector<FakeRecords::Row> rows;
    for (int i = 1; i <= 6; ++i)
        rows.append({{"ID", i}, {"FileName", QStringLiteral("/p/%1x100").arg(100 + i)}});
    pics = FakeRecords(rows);
    settings.DisplaySequence = 1;
    settings.Delay = 1;
    folders::FairShuffle shuffle;
    deck = &shuffle;
    start();
    int moves = 0;
    QObject::connect(controller.get(), &ShowController::shuffleMoved, [&] { ++moves; });
    QStringList shown;
    for (int i = 0; i < 12; ++i) {
        settle();
        shown << controller->slidePicture();
        ticker.fire();
    }
    for (int round = 0; round < 2; ++round) {
        QStringList one = shown.mid(round * 6, 6);
        one.sort();
        EXPECT_EQ(one.size(), 6);
        EXPECT_EQ(one.removeDuplicates(), 0) << shown.join(' ').toStdString();
    }
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_NE(shown[i], shown[i - 1]);
    EXPECT_GE(moves, 11);
}

// A show whose only folder was never read starts without a picture; the
// first rows written bring one at once, also when they come while that
// empty slide is still changing, and later rows join the order.
TEST_F(ShowFixture, WrittenPicturesJoinTheRunningShow)
{
    pics = FakeRecords();
    settings.Delay = 1;
    start();
    ASSERT_TRUE(controller->isChangingSlide());
    EXPECT_EQ(controller->lastImageIndex(), -1);
    pics.rows() = {folderPicture(1, "/f/400x300")};
    controller->picturesChanged();
    settle();
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(controller->slidesShown(), 2);
    EXPECT_EQ(controller->slidePicture(), "/f/400x300");

    pics.rows().append(folderPicture(2, "/f/320x200"));
    controller->picturesChanged();
    EXPECT_FALSE(controller->isChangingSlide()) << "a show with pictures waits for its next change";
    // The picture after the present one was chosen before the new row came;
    // the one after that is the new picture.
    QStringList shown;
    for (int i = 0; i < 3; ++i) {
        ticker.fire();
        settle();
        shown << controller->slidePicture();
    }
    EXPECT_TRUE(shown.contains("/f/320x200")) << shown.join(' ').toStdString();
}

// The pictures of a folder that is not there are passed over without being
// asked for at all.
TEST_F(ShowFixture, PicturesOfAMissingFolderAreNotTried)
{
    pics = FakeRecords({folderPicture(1, "/f/400x300"),
                        folderPicture(2, "/f/401x300"),
                        {{"ID", 3}, {"Collection", 1}, {"FileName", "/p/200x100"}}});
    settings.Delay = 1;
    start();
    controller->setCollectionAvailable(70000, false);
    settle();
    pictures.requests.clear();
    for (int i = 0; i < 3; ++i) {
        ticker.fire();
        settle();
    }
    EXPECT_EQ(pictures.requests.filter("/f/").size(), 0) << pictures.requests.join(' ').toStdString();
    EXPECT_EQ(controller->slidePicture(), "/p/200x100");
}
