// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include <algorithm>

using store::SqlText;
using store::Status;

namespace {

struct QueryCase
{
    const char *name;
    const char *text;
    const char *number; // joined with no blank of its own; nullptr for none
    const char *more;   // a second literal and number, as the Timeline Editor builds them
    const char *number2;
    const char *expected; // IDs in walk order
    bool anyOrder;        // the text has no ORDER BY
};

QString build(const char *text, const char *number, const char *more, const char *number2)
{
    SqlText sql(QString::fromLatin1(text));
    if (number)
        sql.number(QString::fromLatin1(number));
    if (more)
        sql.append(QString::fromLatin1(more)).number(QString::fromLatin1(number2));
    return sql.text().value_or(QString());
}

const QueryCase kQueries[] = {
    {"ShowInIdOrder", "SELECT * From Images WHERE [Order] > 0 ORDER BY [ID]", nullptr, nullptr, nullptr, "1 3 4 65000",
     false},
    {"ShowInCustomOrder", "SELECT * From Images WHERE [Order] > 0 ORDER BY [Order]", nullptr, nullptr, nullptr,
     "3 4 1 65000", false},
    {"RandomShow", "SELECT * From Images WHERE [Order] > 0", nullptr, nullptr, nullptr, "1 3 4 65000", true},
    {"ShowSongs", "SELECT * from Songs WHERE [PlaylistID] =", "1", nullptr, nullptr, "1 2", true},
    {"CollectionImages", "SELECT * from Images WHERE [Collection]=", "1", nullptr, nullptr, "1 2 3", true},
    {"TimelineShown", "SELECT * From Images WHERE [Order]>0  ORDER BY [Order]", nullptr, nullptr, nullptr,
     "3 4 1 65000", false},
    {"TimelineAvailable", "SELECT * from Images WHERE [Order]<=0", nullptr, nullptr, nullptr, "2 5", true},
    {"TimelineAvailableOfCollection", "SELECT * from Images WHERE [Order]<=0", nullptr, " AND [Collection]=", "2", "5",
     true},
    {"PlaylistSongs", "Select * from Songs WHERE [PlaylistID]=", "2", nullptr, nullptr, "3", true},
    {"NoPlaylistChosen", "Select * from Songs WHERE [PlaylistID]=", "0", nullptr, nullptr, "", true},
    {"TableCollections", "Collections", nullptr, nullptr, nullptr, "1 2 65000", false},
    {"TableImages", "Images", nullptr, nullptr, nullptr, "1 2 3 4 5 65000", false},
    {"TableBackgrounds", "Backgrounds", nullptr, nullptr, nullptr, "1 2", false},
    {"TablePlaylists", "Playlists", nullptr, nullptr, nullptr, "1 2", false},
    {"TableSongs", "Songs", nullptr, nullptr, nullptr, "1 2 3", false},
};

using QueryTest = StoreCaseTest<QueryCase>;

} // namespace

TEST_P(QueryTest, SelectsTheRowsItNames)
{
    const QueryCase &c = param();
    QStringList got = ids(build(c.text, c.number, c.more, c.number2));
    QStringList want = QString::fromLatin1(c.expected).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (c.anyOrder) {
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(EveryQueryText, QueryTest,
                         ::testing::Combine(ORVANE_BOTH_STORES, ::testing::ValuesIn(kQueries)),
                         [](const auto &testCase) {
                             return storeName(std::get<0>(testCase.param)) + '_' + std::get<1>(testCase.param).name;
                         });

namespace {

struct StatementCase
{
    const char *name;
    const char *text;
    const char *number;
    const char *more;
    const char *number2;
    const char *images;    // imagesState() afterwards
    const char *songs;     // IDs left in Songs
    const char *playlists; // IDs left in Playlists
};

// Before: "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1"
const StatementCase kStatements[] = {
    {"CollectionOut", "UPDATE Images SET [Order]=0, [Show]=FALSE WHERE [Collection]=", "1", nullptr, nullptr,
     "1:0:0 2:0:0 3:0:0 4:2:1 5:-1:0 65000:65000:1", "1 2 3", "1 2"},
    {"CollectionIn", "UPDATE Images SET [Order]=[ID], [Show]=TRUE WHERE [Collection]=", "2", nullptr, nullptr,
     "1:3:1 2:0:0 3:1:1 4:4:1 5:5:1 65000:65000:1", "1 2 3", "1 2"},
    {"PictureOut", "UPDATE Images SET [Order]=0, [Show]=FALSE WHERE [ID]=", "1", nullptr, nullptr,
     "1:0:0 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1", "1 2 3", "1 2"},
    {"GapAfter", "UPDATE Images SET [Order]=[Order]+1, [Show]=TRUE WHERE [Order]>", "1", nullptr, nullptr,
     "1:4:1 2:0:0 3:1:1 4:3:1 5:-1:0 65000:65001:1", "1 2 3", "1 2"},
    {"GapAt", "UPDATE Images SET [Order]=[Order]+1, [Show]=TRUE WHERE [Order]>=", "1", nullptr, nullptr,
     "1:4:1 2:0:0 3:2:1 4:3:1 5:-1:0 65000:65001:1", "1 2 3", "1 2"},
    {"PlacePicture", "UPDATE Images SET [Order]=", "7", ", [Show]=TRUE WHERE [ID]=", "2",
     "1:3:1 2:7:1 3:1:1 4:2:1 5:-1:0 65000:65000:1", "1 2 3", "1 2"},
    {"DeleteSongsOfPlaylist", "DELETE * from Songs WHERE [PlaylistID] =", "1", nullptr, nullptr,
     "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1", "3", "1 2"},
    {"DeletePlaylist", "DELETE * from Playlists WHERE [ID] = ", "1", nullptr, nullptr,
     "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1", "1 2 3", "2"},
};

using StatementTest = StoreCaseTest<StatementCase>;

} // namespace

TEST_P(StatementTest, ChangesWhatItNames)
{
    const StatementCase &c = param();
    int changes = 0;
    ASSERT_EQ(store::executeDirect(db, build(c.text, c.number, c.more, c.number2), &changes), Status::Ok);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(imagesState(), QString::fromLatin1(c.images));
    EXPECT_EQ(ids(QStringLiteral("Songs")).join(QLatin1Char(' ')), QString::fromLatin1(c.songs));
    EXPECT_EQ(ids(QStringLiteral("Playlists")).join(QLatin1Char(' ')), QString::fromLatin1(c.playlists));
}

INSTANTIATE_TEST_SUITE_P(EveryStatement, StatementTest,
                         ::testing::Combine(ORVANE_BOTH_STORES, ::testing::ValuesIn(kStatements)),
                         [](const auto &testCase) {
                             return storeName(std::get<0>(testCase.param)) + '_' + std::get<1>(testCase.param).name;
                         });

TEST_P(StoreTest, DeletingAPlaylistRemovesItsSongsThenTheList)
{
    store::DataSource songs(db, QStringLiteral("Select * from Songs WHERE [PlaylistID]=1"));
    ASSERT_EQ(songs.refresh(), Status::Ok);
    ASSERT_EQ(songs.recordset().recordCount(), 2);

    ASSERT_EQ(store::executeDirect(db, SqlText("DELETE * from Songs WHERE [PlaylistID] =").number(1).text().value()),
              Status::Ok);
    ASSERT_EQ(store::executeDirect(db, SqlText("DELETE * from Playlists WHERE [ID] = ").number(1).text().value()),
              Status::Ok);
    ASSERT_EQ(songs.requery(), Status::Ok);
    EXPECT_EQ(songs.recordset().recordCount(), 0);
    EXPECT_EQ(ids(QStringLiteral("Playlists")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(ids(QStringLiteral("Songs")), QStringList{QStringLiteral("3")});
}

TEST(SqlTextTest, OnlyWholeNumbersJoinTheText)
{
    const struct
    {
        const char *value;
        bool accepted;
        const char *joined;
    } cases[] = {
        {"65000", true, "65000"}, {"-1", true, "-1"},
        {"007", true, "7"},       {"", false, ""},
        {" 5", false, ""},        {"5 ", false, ""},
        {"5\n", false, ""},       {"1.5", false, ""},
        {"1 OR 1=1", false, ""},  {"1; DROP TABLE Images", false, ""},
        {"0x10", false, ""},      {"99999999999999999999", false, ""},
        {"+3", false, ""},
    };
    for (const auto &c : cases) {
        const auto text = SqlText("ID=").number(QString::fromLatin1(c.value)).text();
        EXPECT_EQ(text.has_value(), c.accepted) << c.value;
        if (c.accepted) {
            EXPECT_EQ(*text, QStringLiteral("ID=") + QString::fromLatin1(c.joined));
        }
    }
}

TEST_P(StoreTest, StatementsAndSourcesRunOneStatementOnly)
{
    EXPECT_EQ(store::executeDirect(db, QStringLiteral("DELETE from Songs; DROP TABLE Images")),
              Status::InvalidArgument);
    store::DataSource ds(db, QStringLiteral("SELECT * from Images WHERE [Collection]=1; DROP TABLE Images"));
    EXPECT_NE(ds.refresh(), Status::Ok);
    EXPECT_EQ(ids(QStringLiteral("Images")).size(), 6);
    EXPECT_EQ(ids(QStringLiteral("Songs")).size(), 3);
}
