// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "folders/FairShuffle.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <numeric>
#include <set>

using folders::FairShuffle;

namespace {

std::vector<qint64> range(qint64 from, qint64 count)
{
    std::vector<qint64> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), from);
    return v;
}

std::vector<qint64> draw(FairShuffle &deck, RandomSource &random, int n)
{
    std::vector<qint64> out;
    for (int i = 0; i < n; ++i)
        out.push_back(deck.next(random).value_or(-1));
    return out;
}

std::vector<qint64> sorted(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// Each round shows every picture once, and no picture comes twice in a row,
// across the end of a round either, whatever the seed.
TEST(FairShuffle, EveryPictureOnceARoundNeverTwiceInARow)
{
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SeededRandomSource random(seed);
        FairShuffle deck;
        const std::vector<qint64> ids = range(100, 7);
        deck.sync(ids, random);
        std::vector<qint64> all;
        for (int round = 0; round < 4; ++round) {
            const std::vector<qint64> shown = draw(deck, random, 7);
            EXPECT_EQ(sorted(shown), ids) << "seed " << seed << " round " << round;
            all.insert(all.end(), shown.begin(), shown.end());
        }
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "seed " << seed;
    }
    SeededRandomSource random(1);
    FairShuffle one;
    one.sync({42}, random);
    EXPECT_EQ(draw(one, random, 3), (std::vector<qint64>{42, 42, 42}));
}

// The deck and its place survive a restart: the pictures after it are
// those the round had not shown yet.
TEST(FairShuffle, KeptAcrossARestart)
{
    TestEnv env;
    const QString file = FairShuffle::fileFor(env.path(QStringLiteral("ORV.MDB")));
    EXPECT_TRUE(file.startsWith(env.dataDir()));
    SeededRandomSource random(7);
    const std::vector<qint64> ids = range(1, 50);
    std::vector<qint64> firstRun;
    {
        FairShuffle deck;
        deck.sync(ids, random);
        firstRun = draw(deck, random, 20);
        ASSERT_TRUE(deck.save(file));
    }
    FairShuffle later;
    ASSERT_TRUE(later.load(file));
    EXPECT_EQ(later.remaining(), 30u);
    EXPECT_EQ(later.last(), firstRun.back());
    later.sync(ids, random); // the same query: nothing moves
    const std::vector<qint64> secondRun = draw(later, random, 30);
    std::vector<qint64> both = firstRun;
    both.insert(both.end(), secondRun.begin(), secondRun.end());
    EXPECT_EQ(sorted(both), ids);
}

// Pictures that join come later in the round; pictures that leave never
// come again; the rest keeps its turn.
TEST(FairShuffle, NewPicturesJoinRemovedOnesLeave)
{
    SeededRandomSource random(3);
    FairShuffle deck;
    deck.sync(range(1, 30), random);
    const std::vector<qint64> shown = draw(deck, random, 10);
    const std::set<qint64> shownSet(shown.begin(), shown.end());
    // Remove two shown and three not yet shown; add five new.
    std::set<qint64> removed{shown[0], shown[5]};
    for (qint64 id = 1; removed.size() < 5; ++id) {
        if (!shownSet.count(id))
            removed.insert(id);
    }
    std::vector<qint64> now;
    for (qint64 id : range(1, 30)) {
        if (!removed.count(id))
            now.push_back(id);
    }
    const std::vector<qint64> added = range(1000, 5);
    now.insert(now.end(), added.begin(), added.end());
    deck.sync(now, random);

    std::vector<qint64> expected;
    for (qint64 id : now) {
        if (!shownSet.count(id))
            expected.push_back(id);
    }
    EXPECT_EQ(deck.remaining(), expected.size());
    EXPECT_EQ(sorted(draw(deck, random, int(expected.size()))), sorted(expected));
}

// Pictures that cannot be shown now (their folder is not there) are passed
// over; when none can be shown there is nothing to show.
TEST(FairShuffle, PassesOverPicturesThatCannotBeShown)
{
    SeededRandomSource random(5);
    FairShuffle deck;
    deck.sync(range(1, 20), random);
    const auto odd = [](qint64 id) { return id % 2 == 1; };
    for (int i = 0; i < 30; ++i) {
        const auto id = deck.next(random, odd);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(*id % 2, 0);
    }
    EXPECT_FALSE(deck.next(random, [](qint64) { return true; }).has_value());
}

// A damaged, foreign or truncated file loads as nothing and leaves the deck.
TEST(FairShuffle, DamagedFilesLoadAsNothing)
{
    TestEnv env;
    SeededRandomSource random(1);
    FairShuffle deck;
    deck.sync(range(1, 5), random);
    const QString good = env.path(QStringLiteral("good.deck"));
    ASSERT_TRUE(deck.save(good));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    QByteArray hugeCount = bytes;
    hugeCount[8] = '\x7F';
    QByteArray nextPastEnd = bytes;
    nextPastEnd[16] = '\x09';
    const QByteArray cases[] = {bytes.left(bytes.size() - 3), QByteArray("not a deck at all, just text...."), hugeCount,
                                nextPastEnd, QByteArray()};
    for (const QByteArray &damaged : cases) {
        const QString path = env.path(QStringLiteral("bad.deck"));
        writeFile(path, damaged);
        FairShuffle kept = deck;
        EXPECT_FALSE(kept.load(path));
        EXPECT_TRUE(kept == deck);
    }
    EXPECT_FALSE(FairShuffle().load(env.path(QStringLiteral("missing.deck"))));
}
