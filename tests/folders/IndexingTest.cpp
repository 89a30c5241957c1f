// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderFixture.h"

#include "folders/Indexing.h"

#include <QSignalSpy>
#include <QThread>

namespace {

bool waitFor(QSignalSpy &spy, int count = 1, int ms = 20000)
{
    while (spy.count() < count) {
        if (!spy.wait(ms))
            return false;
    }
    return true;
}

} // namespace

// A folder put straight into the table is found by the next pass over the
// database, which runs off the caller's thread and reports there: progress,
// the rows as they are written, the result.
TEST_F(FolderTest, IndexingRunsBesideTheCaller)
{
    for (int i = 0; i < 30; ++i)
        photo(QStringLiteral("Trip/p%1.jpg").arg(i));
    store::Session s;
    ASSERT_EQ(s.open(db), store::Status::Ok);
    ASSERT_EQ(folders::ensureFolderTables(s), store::Status::Ok);
    store::Query add(s, "INSERT INTO Folders (ID, Collection, Path, Subfolders) VALUES (5, 70001, ?1, 1)");
    add.bind(1, root);
    ASSERT_EQ(add.run(), store::Status::Ok);

    folders::Indexing indexing;
    QSignalSpy finished(&indexing, &folders::Indexing::passFinished);
    QSignalSpy changed(&indexing, &folders::Indexing::picturesChanged);
    QSignalSpy idle(&indexing, &folders::Indexing::idle);
    QList<Qt::HANDLE> progressThreads;
    QObject::connect(&indexing, &folders::Indexing::progress, &indexing,
                     [&](qint64, int, qint64) { progressThreads << QThread::currentThreadId(); });
    indexing.indexAll(db);
    EXPECT_TRUE(indexing.isBusy());
    ASSERT_TRUE(waitFor(idle));

    ASSERT_EQ(finished.count(), 1);
    const auto result = finished.at(0).at(0).value<folders::ScanResult>();
    EXPECT_EQ(result.folderId, 5);
    EXPECT_EQ(result.counts.added, 30);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 70001);
    ASSERT_FALSE(progressThreads.isEmpty());
    EXPECT_TRUE(std::all_of(progressThreads.begin(), progressThreads.end(),
                            [](Qt::HANDLE t) { return t == QThread::currentThreadId(); }));
    EXPECT_EQ(pictures(70001).size(), 30);
    EXPECT_EQ(rows("SELECT Name FROM Collections WHERE ID = 70001"), QStringList{QStringLiteral("Photos")});
    EXPECT_FALSE(indexing.isBusy());
}

// While watching, a photo copied into a folder that was read joins without
// being asked for, and one deleted leaves.
TEST_F(FolderTest, WatchedFoldersFollowTheDisk)
{
    photo(QStringLiteral("Trip/a.jpg"));
    photo(QStringLiteral("Trip/b.jpg"));
    const folders::FolderRow row = addRoot();
    folders::Indexing indexing;
    indexing.setWatching(true);
    QSignalSpy finished(&indexing, &folders::Indexing::passFinished);
    indexing.indexAll(db);
    ASSERT_TRUE(waitFor(finished));

    photo(QStringLiteral("Trip/c.jpg"));
    QFile::remove(root + QStringLiteral("/Trip/a.jpg"));
    ASSERT_TRUE(waitFor(finished, 2));
    const auto result = finished.at(1).at(0).value<folders::ScanResult>();
    EXPECT_EQ(result.counts.added, 1);
    EXPECT_EQ(result.counts.removed, 1);
    EXPECT_EQ(pictures(row.collection).keys(),
              (QStringList{root + QStringLiteral("/Trip/b.jpg"), root + QStringLiteral("/Trip/c.jpg")}));
}

// Removing a folder collection stops its pass and takes its rows, its
// collection and its folder row; the photos and every other row stay.
TEST_F(FolderTest, RemovingTakesOnlyTheCollectionsRows)
{
    for (int i = 0; i < 50; ++i)
        photo(QStringLiteral("p%1.jpg").arg(i));
    const folders::FolderRow row = addRoot();
    folders::Indexing indexing;
    QSignalSpy removed(&indexing, &folders::Indexing::folderRemoved);
    indexing.indexFolder(db, row.id);
    indexing.removeFolder(db, row.id);
    ASSERT_TRUE(waitFor(removed));
    EXPECT_TRUE(removed.at(0).at(1).toBool());
    EXPECT_TRUE(pictures(row.collection).isEmpty());
    EXPECT_TRUE(rows("SELECT * FROM FolderFiles").isEmpty());
    EXPECT_TRUE(rows("SELECT * FROM Folders").isEmpty());
    EXPECT_TRUE(rows("SELECT * FROM Collections WHERE ID >= 70000").isEmpty());
    EXPECT_EQ(rows("SELECT * FROM Images"), bundled);
    EXPECT_EQ(QDir(root).entryList(QDir::Files).size(), 50);
}
