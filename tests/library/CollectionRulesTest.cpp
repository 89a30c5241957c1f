// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/CollectionRules.h"
#include "library/PreviewQueue.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace library;

struct FitCase
{
    const char *name;
    QSize area;
    QSize picture;
    // Holds nullopt when nothing should be drawn.
    std::optional<QRect> expected;
};

class FitPreview : public ::testing::TestWithParam<FitCase>
{ };

TEST_P(FitPreview, PlacesPicture)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(FitPreviewPicture(c.area, c.picture), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitPreview,
                         ::testing::Values(
                             // A picture ten times smaller is enlarged to 95 % of the tighter side and centred.
                             FitCase{"small_enlarged", QSize(300, 200), QSize(30, 10), QRect(7, 52, 285, 95)},
                             // A 24-megapixel photo keeps a real size (the old "ratio − 0.05" went to zero or below).
                             FitCase{"photo_24mp", QSize(307, 223), QSize(6000, 4000), QRect(7, 14, 292, 194)},
                             FitCase{"photo_tall", QSize(307, 223), QSize(4000, 6000), QRect(83, 5, 141, 212)},
                             // A hairline stays one pixel high rather than vanishing.
                             FitCase{"hairline", QSize(307, 223), QSize(30000, 1), QRect(7, 111, 292, 1)},
                             // A failed load (empty picture) is skipped, never divided by.
                             FitCase{"empty_picture", QSize(307, 223), QSize(), std::nullopt},
                             FitCase{"zero_width", QSize(307, 223), QSize(0, 50), std::nullopt},
                             FitCase{"empty_area", QSize(0, 0), QSize(10, 10), std::nullopt}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// Only "65000" and "65001" take changes. "065000" is refused, so the id is matched as text rather
// than as a number. A count of 15 stops adding, and replacing needs at least one picture.
TEST(CollectionRules, AddAndReplaceOnlyInPrivateCollections)
{
    struct
    {
        const char *collection;
        int count;
        bool add;
        bool replace;
    } cases[] = {
        {"65000", 0, true, false}, {"65000", 14, true, true}, {"65000", 15, false, true}, {"65001", 3, true, true},
        {"1", 0, false, false},    {"0", 0, false, false},    {"", 0, false, false},      {"065000", 0, false, false},
    };
    for (const auto &c : cases) {
        const QString id = QString::fromLatin1(c.collection);
        EXPECT_EQ(canAddImage(id, c.count), c.add) << c.collection << " " << c.count;
        // canReplaceImage is told only whether a picture is there.
        EXPECT_EQ(canReplaceImage(id, c.count > 0), c.replace) << c.collection << " " << c.count;
    }
}

TEST(CollectionRules, SliderMaximum)
{
    // The maximum is count − 1 but never below 1, so 15 gives 14 while 0, 1 and 2 all give 1.
    EXPECT_EQ(sliderMaximumFor(0), 1);
    EXPECT_EQ(sliderMaximumFor(1), 1);
    EXPECT_EQ(sliderMaximumFor(2), 1);
    EXPECT_EQ(sliderMaximumFor(15), 14);
}

TEST(CollectionRules, ChosenPathIsJoinedAndNeverCut)
{
    EXPECT_EQ(joinChosenPath(QStringLiteral("/home/u/pics"), QStringLiteral("a.jpg"), 255),
              QStringLiteral("/home/u/pics/a.jpg"));
    // The trailing space is dropped and no second slash follows the root.
    EXPECT_EQ(joinChosenPath(QStringLiteral("/"), QStringLiteral("a.jpg "), 255), QStringLiteral("/a.jpg"));
    EXPECT_EQ(joinChosenPath(QStringLiteral("/p"), QStringLiteral(""), 255), std::nullopt);
    const QString longName(260, QLatin1Char('n'));
    // A result over the limit is refused rather than cut. Joining "/p" with 252 characters gives
    // exactly 255, which is allowed.
    EXPECT_EQ(joinChosenPath(QStringLiteral("/p"), longName, 255), std::nullopt);
    EXPECT_EQ(joinChosenPath(QStringLiteral("/p"), QString(252, QLatin1Char('n')), 255)->size(), 255);
}

TEST(CollectionRules, TrimToField)
{
    EXPECT_EQ(trimToField(QStringLiteral("  Anna  "), 50), QStringLiteral("Anna"));
    // The value is trimmed first and then cut to the field length: " abcdef" becomes "abcdef" and
    // then "abc".
    EXPECT_EQ(trimToField(QStringLiteral(" abcdef"), 3), QStringLiteral("abc"));
}

TEST(CollectionRules, TypePatterns)
{
    // One pattern is taken from each type entry, in list order, ending with the catch-all "*.*".
    const QStringList expected{QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.pcx"),
                               QStringLiteral("*.tif"), QStringLiteral("*.wmf"), QStringLiteral("*.*")};
    QStringList got;
    for (const QString &entry : fileTypeEntries())
        got << patternOfTypeEntry(entry);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(isWildcard(QStringLiteral("*.jpg")));
    EXPECT_TRUE(isWildcard(QStringLiteral("img?.png")));
    EXPECT_FALSE(isWildcard(QStringLiteral("photo.jpg")));
}

TEST(CollectionRules, OnlyExistingRegularReadableFiles)
{
    TestEnv env;
    writeFile(env.path(QStringLiteral("ok.jpg")), "x");
    writeFile(env.path(QStringLiteral("locked.jpg")), "x");
    // Clearing all permissions makes the file unreadable. Root ignores this, so that case is
    // checked only for other users below.
    QFile::setPermissions(env.path(QStringLiteral("locked.jpg")), QFileDevice::Permissions());
    QDir(env.root()).mkdir(QStringLiteral("folder.jpg"));
    // A FIFO with a picture name exists but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(env.path(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);

    // An empty string means the file is fine, and any other text is the problem found.
    EXPECT_EQ(pictureFileProblem(env.path(QStringLiteral("ok.jpg"))), QString());
    EXPECT_FALSE(pictureFileProblem(env.path(QStringLiteral("missing.jpg"))).isEmpty());
    EXPECT_FALSE(pictureFileProblem(env.path(QStringLiteral("folder.jpg"))).isEmpty());
    EXPECT_FALSE(pictureFileProblem(env.path(QStringLiteral("pipe.jpg"))).isEmpty());
    EXPECT_FALSE(pictureFileProblem(QString()).isEmpty());
    if (::geteuid() != 0) {
        EXPECT_FALSE(pictureFileProblem(env.path(QStringLiteral("locked.jpg"))).isEmpty());
    }
}

TEST(PreviewQueue, MoveDuringPreviewWaitsAndLatestWins)
{
    PreviewQueue q;
    // A request while idle starts a preview at once. Requests made while it runs return false, and
    // only the latest is kept.
    EXPECT_TRUE(q.request(1));
    EXPECT_FALSE(q.request(2));
    EXPECT_FALSE(q.request(3));
    EXPECT_EQ(q.current(), 1);
    EXPECT_EQ(q.finished(), 3); // never dropped: the latest move is shown next
    EXPECT_TRUE(q.running());
    // When nothing is waiting, finished returns nullopt and the queue goes idle, so the next
    // request starts straight away again.
    EXPECT_EQ(q.finished(), std::nullopt);
    EXPECT_FALSE(q.running());
    EXPECT_TRUE(q.request(4));
}
