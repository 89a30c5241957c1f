// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include "store/BoundListModel.h"
#include "store/Identifiers.h"
#include "store/RecordSet.h"
#include "store/Schema.h"

using store::SqlText;
using store::Status;

namespace {

// Adds a picture to `collection` the way the Collection Editor does.
qint64 addPicture(const QString &db, int collection)
{
    store::DataSource ds(db, SqlText("SELECT * from Images WHERE [Collection]=").number(collection).text().value());
    EXPECT_EQ(ds.refresh(), Status::Ok);
    store::RecordSet &rs = ds.recordset();
    const bool empty = rs.recordCount() == 0;
    const qint64 candidate = store::firstImageCandidate(collection, empty, empty ? 1 : rs.recordCount() - 1);
    EXPECT_EQ(rs.addNew(), Status::Ok);
    rs.setField(QStringLiteral("Collection"), collection);
    rs.setField(QStringLiteral("FileName"), QStringLiteral("/p/new.jpg"));
    qint64 written = -1;
    EXPECT_EQ(store::updateWithFreeId(rs, candidate, &written), Status::Ok);
    return written;
}

} // namespace

TEST_P(StoreTest, PicturesOfAnEmptyPrivateCollectionStartAtItsId)
{
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("DELETE FROM Images WHERE ID=65000")), Status::Ok);
    EXPECT_EQ(addPicture(db, store::PrivateCollectionID), 65000);
}

TEST_P(StoreTest, TheSecondPrivateCollectionIsPushedPastTheFirstOnesPictures)
{
    // 65000 holds five pictures, 65000 to 65004.
    for (int expected = 65001; expected <= 65004; ++expected)
        ASSERT_EQ(addPicture(db, store::PrivateCollectionID), expected);
    ASSERT_EQ(
        store::executeDirect(db, QStringLiteral("INSERT INTO Collections VALUES (65001, 'Private Collection II')")),
        Status::Ok);
    EXPECT_EQ(addPicture(db, store::SecondPrivateCollectionID), 65005);
    EXPECT_EQ(addPicture(db, store::SecondPrivateCollectionID), 65006);
}

TEST_P(StoreTest, AFreeIdentifierIsNeverSoughtBeyondThe32BitRange)
{
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("INSERT INTO Images (ID, Collection) VALUES (2147483647, 3)")),
              Status::Ok);
    store::DataSource ds(db, QStringLiteral("Images"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    ASSERT_EQ(ds.recordset().addNew(), Status::Ok);
    EXPECT_EQ(store::updateWithFreeId(ds.recordset(), 2147483647), Status::Overflow);
    EXPECT_EQ(store::nextIdentifier(ds.recordset()), std::nullopt);
}

TEST_P(StoreTest, NextIdentifierIsOneMoreThanTheLastRow)
{
    const struct
    {
        const char *source;
        const char *before; // a statement run first, or nullptr
        qint64 expected;
    } cases[] = {
        {"Backgrounds", nullptr, 3},
        {"Songs", nullptr, 4},
        {"Playlists", nullptr, 3},
        {"Playlists", "DELETE * from Playlists", 1},
        {"Backgrounds", "DELETE FROM Backgrounds", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        if (c.before) {
            ASSERT_EQ(store::executeDirect(db, QString::fromLatin1(c.before)), Status::Ok);
        }
        store::DataSource ds(db, QString::fromLatin1(c.source));
        ASSERT_EQ(ds.refresh(), Status::Ok);
        EXPECT_EQ(store::nextIdentifier(ds.recordset()), c.expected);
    }
}

TEST(PrivateCollectionTest, OnlyTheTwoPrivateIdentifiersAsText)
{
    EXPECT_TRUE(store::IsPrivateCollection(QStringLiteral("65000")));
    EXPECT_TRUE(store::IsPrivateCollection(QStringLiteral("65001")));
    for (const char *other : {"", "1", "65002", " 65000", "065000", "65000.0"})
        EXPECT_FALSE(store::IsPrivateCollection(QString::fromLatin1(other))) << other;
}

TEST_P(StoreTest, BoundListShowsNameBoundToIdWithoutMovingTheSource)
{
    store::DataSource collections(db, QStringLiteral("Collections"));
    ASSERT_EQ(collections.refresh(), Status::Ok);
    collections.recordset().moveLast();
    store::BoundListModel list(&collections);
    QStringList changed;
    QObject::connect(&list, &store::BoundListModel::boundValueChanged, [&](const QString &v) { changed << v; });

    list.reload();
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.textAt(0), QStringLiteral("Landscapes"));
    EXPECT_EQ(list.data(list.index(2), store::BoundListModel::IdRole).toString(), QStringLiteral("65000"));
    EXPECT_EQ(collections.recordset().absolutePosition(), 2);
    EXPECT_EQ(list.boundValue(), QString());

    list.setBoundValue(QStringLiteral("65000"));
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(changed, QStringList{QStringLiteral("65000")});

    // A reload keeps the chosen row; a value that names no row chooses none.
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("DELETE FROM Collections WHERE ID=1")), Status::Ok);
    collections.requery();
    list.reload();
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(list.boundValue(), QStringLiteral("65000"));
    list.setBoundValue(QStringLiteral("77"));
    EXPECT_EQ(list.boundValue(), QString());
    EXPECT_EQ(changed.size(), 2);

    store::DataSource songs(db, QStringLiteral("Select * from Songs WHERE [PlaylistID]=1"));
    ASSERT_EQ(songs.refresh(), Status::Ok);
    store::BoundListModel songList(&songs);
    songList.reload();
    ASSERT_EQ(songList.rowCount(), 2);
    EXPECT_EQ(songList.textAt(1), QStringLiteral("/m/b.wav"));
}
