// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "store/Copy.h"

using store::Status;

// A library goes to the server and back to a new file unchanged, pictures
// byte for byte; a target that holds a library already is refused and left
// as it was.
TEST_F(FileStoreTest, ALibraryGoesToTheServerAndBackUnchanged)
{
    QString why;
    if (!PgServer::available(&why))
        GTEST_SKIP() << why.toStdString();
    {
        // A picture larger than a slice of rows holds in small ones.
        store::DataSource bg(db, QStringLiteral("Backgrounds"));
        ASSERT_EQ(bg.refresh(), Status::Ok);
        auto &rs = bg.recordset();
        ASSERT_EQ(rs.addNew(), Status::Ok);
        rs.setField(QStringLiteral("ID"), 3);
        QByteArray big(3 << 20, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7 + (i >> 9));
        rs.setBlob(QStringLiteral("Background"), big);
        ASSERT_EQ(rs.update(), Status::Ok);
    }
    const QString server = PgServer::freshDatabase();
    const QString back = env.path(QStringLiteral("back/ORV.MDB"));
    QDir().mkpath(env.path(QStringLiteral("back")));

    QStringList seen;
    const auto there = store::copyLibrary(db, server, [&](const QString &t, qint64, qint64) { seen << t; });
    ASSERT_EQ(there.status, Status::Ok) << there.message.toStdString();
    EXPECT_EQ(there.rows, 3 + 6 + 3 + 2 + 3);
    EXPECT_TRUE(seen.contains(QStringLiteral("Images")));
    const auto home = store::copyLibrary(server, back);
    ASSERT_EQ(home.status, Status::Ok) << home.message.toStdString();

    QString difference;
    EXPECT_TRUE(store::sameLibrary(db, back, &difference)) << difference.toStdString();

    // The server holds a library now: a second copy into it is refused.
    const auto again = store::copyLibrary(db, server);
    EXPECT_NE(again.status, Status::Ok);
    EXPECT_TRUE(again.message.contains(QLatin1String("not empty"))) << again.message.toStdString();
    EXPECT_TRUE(store::sameLibrary(db, server, &difference)) << difference.toStdString();
}
