// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeRecords.h"
#include "MemoryKeeper.h"

#include "platform/Clock.h"
#include "show/ShowLock.h"
#include "show/ShowLogic.h"

#include <gtest/gtest.h>

#include <array>

using namespace show;

namespace {

// Runs the clock the way the show's tick does: mouse test, then the count.
struct ClockRun
{
    // The ShowMemory is shared by reference, so a second ClockRun built on the same memory picks
    // up the ElapsedTicks count left by the first.
    ShowMemory &memory;
    // Ticks per slide; the tests show that any value of 1 or below brings a slide on every tick.
    int delay;
    // Reference point for CheckForEnd. It starts where the default cursor sits, so a run without
    // cursorAt never sees the mouse as moved.
    QPoint lastAccepted{100, 100};
    // Returns the tick numbers (1-based) that brought a slide.
    std::vector<int> run(int ticks, const std::function<QPoint(int)> &cursorAt = {})
    {
        std::vector<int> changes;
        for (int t = 1; t <= ticks; ++t) {
            // Without a cursorAt function, the cursor stays on the starting reference at every
            // tick.
            const QPoint cursor = cursorAt ? cursorAt(t) : QPoint(100, 100);
            // CheckForEnd runs first because its answer (true when the mouse moved) tells
            // tickBringsSlide to hold the slide on this tick.
            if (tickBringsSlide(memory, delay, CheckForEnd(cursor, lastAccepted)))
                changes.push_back(t);
        }
        return changes;
    }
};

} // namespace

TEST(ShowClock, DelaySixtyChangesOnEverySixtiethTick)
{
    ShowMemory m;
    ClockRun clock{m, 60};
    // The count reaches 60 at tick 60 and starts over after each slide, which gives slides at 60,
    // 120 and 180.
    EXPECT_EQ(clock.run(180), (std::vector<int>{60, 120, 180}));
}

TEST(ShowClock, SecondRunContinuesTheCount)
{
    ShowMemory m;
    ClockRun first{m, 60};
    EXPECT_TRUE(first.run(37).empty());
    EXPECT_EQ(m.ElapsedTicks, 37);
    ClockRun second{m, 60};
    // The first run leaves the count at 37, so 60 - 37 = 23 more ticks bring a slide. The next one
    // would need 60 more ticks, past this run's 30.
    EXPECT_EQ(second.run(30), (std::vector<int>{23}));
}

TEST(ShowClock, DelayOneOrBelowChangesEveryTick)
{
    // The values 1, 0 and a negative delay all behave alike.
    for (int delay : {1, 0, -5}) {
        ShowMemory m;
        ClockRun clock{m, delay};
        EXPECT_EQ(clock.run(3), (std::vector<int>{1, 2, 3})) << delay;
    }
}

TEST(ShowClock, CursorAwayHoldsTheSlideUntilItComesBack)
{
    // After a refused password the cursor stays 7 px off the accepted place
    // (105, 100) from tick 2 to tick 8, then comes back to within 4 px.
    ShowMemory m;
    // With delay 3, tick 1 moves 5 px, which is not a move, and the reference follows it to (105,
    // 100). Ticks 2 to 8 sit 7 px off and are held, while the count keeps running. At tick 9 the
    // cursor is 4 px off, the count is past 3, and the held slide comes.
    ClockRun clock{m, 3};
    const auto changes = clock.run(10, [](int t) {
        if (t == 1)
            return QPoint(105, 100);
        return t <= 8 ? QPoint(112, 100) : QPoint(109, 100);
    });
    EXPECT_EQ(changes, (std::vector<int>{9}));
}

TEST(ShowClock, CountSaturatesInsteadOfWrapping)
{
    ShowMemory m;
    // 32767 is the top of a 16-bit signed count.
    m.ElapsedTicks = 32767;
    EXPECT_FALSE(tickBringsSlide(m, 60, true));
    EXPECT_EQ(m.ElapsedTicks, 32767);
    // A count that has saturated is still past the delay, so a tick without a mouse move brings a
    // slide.
    EXPECT_TRUE(tickBringsSlide(m, 60, false));
}

TEST(CheckForEnd, ThresholdAndMovingReference)
{
    QPoint accepted(0, 0);
    // The first call only takes the cursor as the reference and never reports a move.
    EXPECT_FALSE(CheckForEnd({50, 50}, accepted)) << "(0, 0) means not taken yet";
    EXPECT_EQ(accepted, QPoint(50, 50));
    // Each step is 5 px on both axes, which is within the limit on each axis. The reference
    // follows each step, so 200 px of total drift never ends the show.
    for (int i = 1; i <= 40; ++i)
        EXPECT_FALSE(CheckForEnd({50 + 5 * i, 50 - 5 * i}, accepted)) << "creeping 5 px at step " << i;
    const QPoint before = accepted;
    // 6 px on a single axis is enough to count as a move.
    EXPECT_TRUE(CheckForEnd(before + QPoint(0, 6), accepted));
    EXPECT_TRUE(CheckForEnd(before + QPoint(-6, 0), accepted));
    EXPECT_EQ(accepted, before) << "a large move leaves the reference";
}

TEST(ShowQueries, ByDisplaySequenceAndPlaylist)
{
    // Display 0 orders by ID and display 2 by [Order]. Display 1 and any other value, such as 7,
    // leave the order unspecified.
    EXPECT_EQ(imageQuery(0), "SELECT * From Images WHERE [Order] > 0 ORDER BY [ID]");
    EXPECT_EQ(imageQuery(1), "SELECT * From Images WHERE [Order] > 0");
    EXPECT_EQ(imageQuery(2), "SELECT * From Images WHERE [Order] > 0 ORDER BY [Order]");
    EXPECT_EQ(imageQuery(7), "SELECT * From Images WHERE [Order] > 0");
    // The playlist ID is written straight after "=" with no space, and a negative ID is kept as it
    // is.
    EXPECT_EQ(songQuery(-1), "SELECT * from Songs WHERE [PlaylistID] =-1");
    EXPECT_EQ(songQuery(12), "SELECT * from Songs WHERE [PlaylistID] =12");
}

TEST(MoveToNextImage, InSequenceWrapsAndFollowsBackgrounds)
{
    // The three pictures name a known background, no background, and an unknown background (99).
    FakeRecords pics(
        {{{"ID", 1}, {"Background", 2}}, {{"ID", 2}, {"Background", QVariant()}}, {{"ID", 3}, {"Background", 99}}});
    // The background IDs run from 1 at position 0, so background 2 sits at position 1.
    FakeRecords backs = FakeRecords::ids(3);
    ShowMemory m;
    ScriptedRandomSource random;
    // The last index is 0-based: three rows give 2.
    const int last = lastIndexOf(pics);
    ASSERT_EQ(last, 2);
    positionFirstImage(pics, backs, 0, last, random);
    EXPECT_EQ(backs.position(), 1);

    std::vector<int> seen;
    // In sequence, each advance starts from the current picture and wraps after the last one.
    // Picture 1 brings background 2 back again.
    for (int i = 0; i < 5; ++i) {
        MoveToNextImage(pics, backs, 0, last, m, random);
        seen.push_back(pics.field("ID").toInt());
        // A missing or unknown background keeps the previous one.
        EXPECT_EQ(backs.position(), 1);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 2, 3}));
}

TEST(MoveToNextImage, FirstImageWithoutBackgroundLooksForZero)
{
    // This row has no Background field at all.
    FakeRecords pics({{{"ID", 1}}});
    FakeRecords backs = FakeRecords::ids(2);
    ScriptedRandomSource random;
    positionFirstImage(pics, backs, 0, lastIndexOf(pics), random);
    // A missing background is looked up as ID 0.
    EXPECT_EQ(backs.lastCriterion, "ID =0");
}

TEST(MoveToNextImage, EmptyQueryTouchesNothing)
{
    FakeRecords pics;
    FakeRecords backs = FakeRecords::ids(2);
    ShowMemory m;
    SeededRandomSource random(1);
    const int last = lastIndexOf(pics);
    // A query with no rows gives -1 as its last index.
    EXPECT_EQ(last, -1);
    positionFirstImage(pics, backs, 1, last, random);
    MoveToNextImage(pics, backs, 1, last, m, random);
    EXPECT_EQ(backs.finds, 0);
    EXPECT_EQ(m.LastRandomImage, 0);
}

TEST(MoveToNextImage, RandomWithOnePictureRepeatsIt)
{
    // With one picture there is no other index to redraw, so the random advance stays on it.
    FakeRecords pics = FakeRecords::ids(1);
    FakeRecords backs;
    ShowMemory m;
    SeededRandomSource random(7);
    for (int i = 0; i < 5; ++i) {
        MoveToNextImage(pics, backs, 1, 0, m, random);
        EXPECT_EQ(pics.field("ID").toInt(), 1);
    }
}

TEST(MoveToNextImage, RandomNeverRepeatsAndEndsAreHalfAsLikely)
{
    constexpr int count = 5;
    FakeRecords pics = FakeRecords::ids(count);
    FakeRecords backs;
    ShowMemory m;
    // A fixed seed keeps the 40000 draws the same on every run.
    SeededRandomSource random(20240501);
    std::array<int, count> hits{};
    int previous = -1;
    constexpr int draws = 40000;
    for (int i = 0; i < draws; ++i) {
        MoveToNextImage(pics, backs, 1, count - 1, m, random);
        const int index = pics.position();
        if (i == 0) {
            // LastRandomImage starts at 0, so index 0 counts as the previous pick before any
            // advance.
            EXPECT_NE(index, 0) << "the first advance never picks index 0";
        }
        ASSERT_NE(index, previous);
        // Every random pick is stored in LastRandomImage, which keeps the next pick from repeating
        // it.
        ASSERT_EQ(index, m.LastRandomImage);
        previous = index;
        ++hits[index];
    }
    // Rounding weighs the indices 1:2:2:2:1. Redrawing the last index makes
    // index i come up in proportion to w_i * (8 - w_i): 7 for an end, 12 for
    // a middle index (truncating would give no last index at all).
    const double endShare = double(hits[0] + hits[count - 1]) / 2;
    const double middleShare = double(hits[1] + hits[2] + hits[3]) / 3;
    // 12/7 is about 1.71; the tolerance of 0.1 absorbs the sampling noise over 40000 draws.
    EXPECT_NEAR(middleShare / endShare, 12.0 / 7.0, 0.1);
}

TEST(MoveToNextImage, RandomStartIsRoundedNotTruncated)
{
    FakeRecords pics = FakeRecords::ids(5);
    FakeRecords backs;
    ScriptedRandomSource random;
    random.push(0.624); // 0.624 * 4 = 2.496 -> 2
    random.push(0.625); // 2.5 -> 2 (half to even)
    random.push(0.875); // 3.5 -> 4
    // moveFirst resets the cursor each time, so the position comes only from the scripted draw
    // times the last index 4.
    for (int expected : {2, 2, 4}) {
        pics.moveFirst();
        positionFirstImage(pics, backs, 1, 4, random);
        EXPECT_EQ(pics.position(), expected);
    }
}

namespace {

// A null name becomes a null FileName, which is unlike an empty string.
FakeRecords songs(const QStringList &files)
{
    QVector<FakeRecords::Row> rows;
    for (const QString &f : files)
        rows.append({{"FileName", f.isNull() ? QVariant() : QVariant(f)}});
    return FakeRecords(rows);
}

// Stops at the first call that returns no song. Every call here passes true for the visibility
// argument.
QStringList playSequence(FakeRecords &list, MusicOptions options, int plays, ShowMemory &m, RandomSource &random)
{
    QStringList played;
    const int last = lastIndexOf(list);
    for (int i = 0; i < plays; ++i) {
        const auto song = PlayNextSong(list, options, last, true, m, random);
        if (!song)
            break;
        played << song->fileName;
    }
    return played;
}

} // namespace

TEST(PlayNextSong, InOrderWithAndWithoutPlayOnce)
{
    struct Case
    {
        QStringList files;
        bool once;
        QStringList expected;
    };
    // In order, the first call advances past the first row, so play begins with B. With PlayOnce
    // the list stops after its last song. A first row whose file name is null or empty gives no
    // song at all.
    const Case cases[] = {
        {{"A.MID", "B.MID", "C.MID"}, true, {"B.MID", "C.MID"}},
        {{"A.MID", "B.MID", "C.MID"}, false, {"B.MID", "C.MID", "A.MID", "B.MID", "C.MID", "A.MID"}},
        {{"A.MID"}, true, {}},
        {{"A.MID"}, false, {"A.MID", "A.MID"}},
        {{QString(), "B.MID"}, false, {}},
        {{"", "B.MID"}, false, {}},
        {{}, false, {}},
    };
    for (const Case &c : cases) {
        ShowMemory m;
        SeededRandomSource random(1);
        FakeRecords list = songs(c.files);
        // With PlayOnce one extra call is made to check that nothing follows the last song. For
        // example, three files give 3 calls, and the third returns none. Without PlayOnce exactly
        // the expected count is asked for, because the list would cycle.
        const int plays = int(c.expected.size()) + 1;
        const QStringList played = playSequence(list, {1, c.once}, c.once ? plays : plays - 1, m, random);
        EXPECT_EQ(played, c.expected) << c.files.join(',').toStdString() << " once=" << c.once;
    }
}

TEST(PlayNextSong, RandomNeverRepeatsNorStartsWithTheFirst)
{
    ShowMemory m;
    SeededRandomSource random(5);
    FakeRecords list = songs({"A.MID", "B.MID", "C.MID", "D.MID"});
    // Option 0 plays at random, as opposed to 1 for in order.
    const QStringList played = playSequence(list, {0, true}, 500, m, random);
    ASSERT_EQ(played.size(), 500) << "PlayOnce has no effect at random";
    // As with pictures, the random pick avoids index 0 at the start.
    EXPECT_NE(played.first(), "A.MID");
    for (int i = 1; i < played.size(); ++i)
        ASSERT_NE(played[i], played[i - 1]);
}

TEST(PlayNextSong, KindAndVisibility)
{
    ShowMemory m;
    SeededRandomSource random(1);
    FakeRecords list = songs({"/m/a.mid", "/m/wave/song.mid", "/m/tune.MID", "/m/x.wav"});
    const int last = lastIndexOf(list);
    const auto second = PlayNextSong(list, {1, false}, last, true, m, random);
    ASSERT_TRUE(second);
    // The file is a .mid, yet the "wave" folder in its path gives kind 0.
    EXPECT_EQ(second->kind, 0) << "a MIDI file in a folder named WAV plays as wave";
    const auto third = PlayNextSong(list, {1, false}, last, true, m, random);
    // The extension matches without regard to case: tune.MID gives kind 1.
    EXPECT_EQ(third->kind, 1);
    EXPECT_FALSE(PlayNextSong(list, {1, false}, last, false, m, random)) << "hidden window stays silent";
    EXPECT_EQ(list.position(), 3) << "the cursor still advanced";
}

TEST(CheckPassword, Table)
{
    struct Case
    {
        const char *name;
        bool use;
        QString stored;
        std::optional<QString> entry;
        bool answer;
        QString storedAfter;
    };
    // The stored password is in upper case, and entries match it regardless of case. An empty
    // stored password takes the first non-empty entry in upper case.
    const Case cases[] = {
        {"FlagOffNeverAsks", false, "SECRET", std::nullopt, true, "SECRET"},
        {"Cancelled", true, "SECRET", std::nullopt, false, "SECRET"},
        {"Empty", true, "SECRET", QString(""), false, "SECRET"},
        {"Wrong", true, "SECRET", QString("guess"), false, "SECRET"},
        {"PrefixNeverUnlocks", true, "SECRET", QString("SEC"), false, "SECRET"},
        {"CaseDoesNotMatter", true, "SECRET", QString("secret"), true, "SECRET"},
        {"FirstEntryBecomesPassword", true, "", QString("hello"), true, "HELLO"},
        {"EmptyNeverBecomesPassword", true, "", QString(""), false, ""},
    };
    for (const Case &c : cases) {
        MemoryKeeper keeper;
        keeper.stored = c.stored;
        int asked = 0;
        const bool answer = CheckPassword(
            c.use,
            [&] {
                ++asked;
                return c.entry;
            },
            keeper);
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(keeper.stored, c.storedAfter) << c.name;
        // The box is shown once when the flag is on and never when it is off.
        EXPECT_EQ(asked, c.use ? 1 : 0) << c.name;
    }
    EXPECT_EQ(passwordPrompt(), "Enter your password\r\r");
    EXPECT_EQ(passwordTitle(), "Password");
}

// Thirty guesses once took nine seconds. Each wrong entry now makes the next
// one wait longer: 1, 2, 4 ... s, never over 30 s; a right entry starts over.
TEST(PasswordThrottle, WaitsLongerAfterEachWrongEntryAndStartsOverOnARightOne)
{
    ManualClock clock;
    PasswordThrottle throttle(clock);
    MemoryKeeper stored;
    stored.stored = "SECRET";
    ThrottledKeeper keeper(stored, throttle);
    const auto entry = [](const char *text) { return [text] { return std::optional<QString>(text); }; };
    // The waits double from 1000 ms and stop at 30000 ms. Each check runs only after the previous
    // wait has fully passed.
    for (qint64 wait : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
        EXPECT_FALSE(CheckPassword(true, entry("guess"), keeper));
        EXPECT_EQ(throttle.remainingMs(), wait);
        // The remaining time counts down exactly with the clock and reaches 0 when the wait is
        // over.
        clock.advance(wait - 1);
        EXPECT_EQ(throttle.remainingMs(), 1);
        clock.advance(1);
        EXPECT_EQ(throttle.remainingMs(), 0);
    }
    // A cancelled or empty box is no guess.
    EXPECT_FALSE(CheckPassword(
        true, [] { return std::optional<QString>(); }, keeper));
    EXPECT_FALSE(CheckPassword(true, entry(""), keeper));
    // Only the seven wrong guesses count, not the cancelled or empty boxes.
    EXPECT_EQ(throttle.failures(), 7);
    EXPECT_TRUE(CheckPassword(true, entry("secret"), keeper));
    EXPECT_EQ(throttle.failures(), 0);
    // After the right entry reset the count, the next wrong guess starts again at 1000 ms.
    EXPECT_FALSE(CheckPassword(true, entry("guess"), keeper));
    EXPECT_EQ(throttle.remainingMs(), 1000);
}
