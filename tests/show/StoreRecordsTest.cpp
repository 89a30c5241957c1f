// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "show/StoreRecords.h"
#include "store/DataSource.h"
#include "store/Database.h"

#include <QFile>

#include <gtest/gtest.h>

using show::StoreRecords;

namespace {

// The show passes over a picture it cannot have now (the database could not
// be read, or its row went); a show without pictures, or one whose source is
// not open yet, goes on with empty slides (an empty Images table once made
// every slide a skip and the show stood).
class StoreRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(store::ensureSchema(db), store::Status::Ok);
        ASSERT_EQ(store::executeDirect(db,
                                       QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, Image)"
                                                      " VALUES (1, 1, 1, 1, x'0102')")),
                  store::Status::Ok);
    }
    QByteArray firstPicture()
    {
        source.setReadOnly(true);
        source.refresh();
        return records.blob(QStringLiteral("Image"));
    }

    TestEnv env;
    const QString db = env.path(QStringLiteral("ORV.MDB"));
    store::DataSource source{db, QStringLiteral("SELECT * FROM Images ORDER BY [Order]")};
    StoreRecords records{source};
};

TEST_F(StoreRecordsTest, AStoredPictureIsRead)
{
    EXPECT_EQ(firstPicture(), QByteArray("\x01\x02", 2));
    EXPECT_FALSE(records.lastReadFailed());
}

TEST_F(StoreRecordsTest, NoPictureToReadIsNotAFailedRead)
{
    // A source not open yet (its file was locked when the show started).
    EXPECT_TRUE(records.blob(QStringLiteral("Image")).isEmpty());
    EXPECT_FALSE(records.lastReadFailed());
    // A show without pictures runs on its backgrounds.
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("DELETE FROM Images")), store::Status::Ok);
    EXPECT_TRUE(firstPicture().isEmpty());
    EXPECT_FALSE(records.lastReadFailed());
}

TEST_F(StoreRecordsTest, APictureTheShowCannotHaveNowIsAFailedRead)
{
    EXPECT_FALSE(firstPicture().isEmpty());
    // Its row deleted after the show read its list (a photo taken out of a
    // folder collection).
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("DELETE FROM Images")), store::Status::Ok);
    EXPECT_TRUE(records.blob(QStringLiteral("Image")).isEmpty());
    EXPECT_TRUE(records.lastReadFailed());

    // The file turns to something else under the open show.
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("INSERT INTO Images (ID, [Order], Image) VALUES (2, 1, x'01')")),
              store::Status::Ok);
    EXPECT_FALSE(firstPicture().isEmpty());
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_TRUE(records.blob(QStringLiteral("Image")).isEmpty());
    EXPECT_TRUE(records.lastReadFailed());
}

} // namespace
