// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderFixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

using folders::FolderState;

namespace {

void makeBytesFile(const QString &folder, const QByteArray &rawName, const QByteArray &bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + rawName;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

void setTime(const QString &path, qint64 secs)
{
    const timeval times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

} // namespace

// Everything a real library holds besides photos: a link back up the tree,
// hidden and unreadable folders, empty and fake pictures, names that are not
// UTF-8. Each photo is indexed once, nothing else, and no other row moves.
TEST_F(FolderTest, WalksATreeOfEveryKindOfEntry)
{
    photo(QStringLiteral("a.jpg"));
    photo(QStringLiteral("2023/Crete/b.jpg"));
    photo(QStringLiteral("2023/Crete/c.JPG"));
    photo(QStringLiteral("2024/d.jpeg"));
    photo(QStringLiteral(".thumbs/hidden.jpg"));
    photo(QStringLiteral("2024/.hidden.jpg"));
    photo(QStringLiteral("Locked/e.jpg"));
    writeFile(root + QStringLiteral("/2024/empty.jpg"), {});
    writeFile(root + QStringLiteral("/2024/notes.jpg"), "these are notes, not a picture\n");
    writeFile(root + QStringLiteral("/2024/photo.png.txt"), jpegBytes()); // any name: the content counts
    ASSERT_EQ(::symlink("..", QFile::encodeName(root + QStringLiteral("/2023/Crete/up")).constData()), 0);
    ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(root + QStringLiteral("/2024/broken.jpg")).constData()), 0);
    // "café.jpg" in Latin-1 (not UTF-8) beside the file named with the
    // replacement character that a careless decoding would open instead.
    makeBytesFile(root, "caf\xe9.jpg", jpegBytes());
    makeBytesFile(root, "caf\xef\xbf\xbd.jpg", jpegBytes());
    ::chmod(QFile::encodeName(root + QStringLiteral("/Locked")).constData(), 0);

    const folders::FolderRow row = addRoot();
    folders::ScanResult result;
    {
        NoPermissionOverride asUser;
        result = scan(row);
    }
    ::chmod(QFile::encodeName(root + QStringLiteral("/Locked")).constData(), 0755);

    EXPECT_EQ(result.state, FolderState::Ready);
    EXPECT_FALSE(result.cancelled);
    const QStringList expected{root + QStringLiteral("/2023/Crete/b.jpg"),
                               root + QStringLiteral("/2023/Crete/c.JPG"),
                               root + QStringLiteral("/2024/d.jpeg"),
                               root + QStringLiteral("/2024/photo.png.txt"),
                               root + QStringLiteral("/a.jpg"),
                               root + QString::fromUtf8("/caf\xef\xbf\xbd.jpg")};
    EXPECT_EQ(pictures(row.collection).keys(), expected);
    const folders::ScanCounts &c = result.counts;
    EXPECT_EQ(c.pictures, 6);
    EXPECT_EQ(c.added, 6);
    EXPECT_EQ(c.unreadableFolders, 1);
    EXPECT_EQ(c.notPictures, 2);
    EXPECT_EQ(c.badNames, 1);
    EXPECT_EQ(c.unreadableFiles, 1); // the broken link
    EXPECT_EQ(rows("SELECT * FROM Images WHERE Collection IN (1, 65000)"), bundled);
}

// A second scan of an unchanged folder writes nothing; a file removed, one
// added and one changed between two scans are exactly what the next one
// changes, and the other rows keep their IDs.
TEST_F(FolderTest, RescanFollowsTheDisk)
{
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        photo(QString::fromLatin1(name));
    const folders::FolderRow row = addRoot();
    ASSERT_EQ(scan(row).counts.added, 4);
    const auto before = pictures(row.collection);

    const folders::ScanResult same = scan(row);
    EXPECT_EQ(same.counts.pictures, 4);
    EXPECT_EQ(same.counts.added + same.counts.changed + same.counts.removed, 0);

    QFile::remove(root + QStringLiteral("/b.jpg"));
    photo(QStringLiteral("e.jpg"));
    writeFile(root + QStringLiteral("/c.jpg"), jpegBytes(Qt::red, {32, 32}));
    const folders::ScanResult next = scan(row);
    EXPECT_EQ(next.counts.added, 1);
    EXPECT_EQ(next.counts.changed, 1);
    EXPECT_EQ(next.counts.removed, 1);
    const auto after = pictures(row.collection);
    EXPECT_FALSE(after.contains(root + QStringLiteral("/b.jpg")));
    EXPECT_TRUE(after.contains(root + QStringLiteral("/e.jpg")));
    for (const char *kept : {"/a.jpg", "/c.jpg", "/d.jpg"})
        EXPECT_EQ(after.value(root + QLatin1String(kept)), before.value(root + QLatin1String(kept))) << kept;
    EXPECT_EQ(rows("SELECT * FROM Images WHERE Collection IN (1, 65000)"), bundled);
}

// A folder that is not there, or an empty mount point where the pictures
// were, keeps its rows; a folder that cannot be read keeps them too. A
// subfolder deleted from a folder that is there takes its rows with it.
TEST_F(FolderTest, MissingFoldersKeepTheirRows)
{
    photo(QStringLiteral("top.jpg"));
    photo(QStringLiteral("Trip/one.jpg"));
    photo(QStringLiteral("Trip/two.jpg"));
    const folders::FolderRow row = addRoot();
    ASSERT_EQ(scan(row).counts.pictures, 3);

    const QString away = env.path(QStringLiteral("Away"));
    ASSERT_TRUE(QDir().rename(root, away));
    EXPECT_EQ(scan(row).state, FolderState::Missing);
    EXPECT_EQ(pictures(row.collection).size(), 3);

    QDir().mkpath(root); // the mount point of a disk that is not plugged in
    EXPECT_EQ(scan(row).state, FolderState::Missing);
    EXPECT_EQ(pictures(row.collection).size(), 3);
    QDir(root).removeRecursively();

    ASSERT_TRUE(QDir().rename(away, root));
    ::chmod(QFile::encodeName(root).constData(), 0);
    {
        NoPermissionOverride asUser;
        EXPECT_EQ(scan(row).state, FolderState::Unreadable);
    }
    ::chmod(QFile::encodeName(root).constData(), 0755);
    EXPECT_EQ(pictures(row.collection).size(), 3);

    ASSERT_TRUE(QDir(root + QStringLiteral("/Trip")).removeRecursively());
    const folders::ScanResult result = scan(row);
    EXPECT_EQ(result.state, FolderState::Ready);
    EXPECT_EQ(result.counts.removed, 2);
    EXPECT_EQ(pictures(row.collection).keys(), QStringList{root + QStringLiteral("/top.jpg")});
}

// Without "Include subfolders" only the folder's own pictures count, and
// turning it off later removes the subfolders' rows.
TEST_F(FolderTest, SubfoldersOnlyWhenAsked)
{
    photo(QStringLiteral("top.jpg"));
    photo(QStringLiteral("Trip/one.jpg"));
    folders::FolderRow row = addRoot(true);
    ASSERT_EQ(scan(row).counts.pictures, 2);
    row.subfolders = false;
    const folders::ScanResult result = scan(row);
    EXPECT_EQ(result.counts.removed, 1);
    EXPECT_EQ(pictures(row.collection).keys(), QStringList{root + QStringLiteral("/top.jpg")});
}

// The IDs, and so "In Order" and "Custom", follow the date taken, whatever
// order the walk meets the files in; a photo dated between two others that
// comes later gets an ID between theirs.
TEST_F(FolderTest, IdsFollowTheDateTaken)
{
    const QDateTime base(QDate(2020, 1, 1), QTime(12, 0));
    const QList<QPair<QString, int>> files{{QStringLiteral("A/late.jpg"), 300},
                                           {QStringLiteral("B/early.jpg"), 10},
                                           {QStringLiteral("C/middle.jpg"), 100}};
    for (const auto &[name, day] : files) {
        photo(name);
        setTime(root + u'/' + name, base.addDays(day).toSecsSinceEpoch());
    }
    const folders::FolderRow row = addRoot();
    scan(row);
    auto ids = pictures(row.collection);
    EXPECT_LT(ids.value(root + QStringLiteral("/B/early.jpg")), ids.value(root + QStringLiteral("/C/middle.jpg")));
    EXPECT_LT(ids.value(root + QStringLiteral("/C/middle.jpg")), ids.value(root + QStringLiteral("/A/late.jpg")));
    EXPECT_GE(ids.first(), folders::firstImageId(row.collection));
    EXPECT_EQ(
        rows("SELECT COUNT(*) FROM Images WHERE [Order] <> ID AND Collection >= 70000").value(0).section(u'|', 0, 0),
        QStringLiteral("0"));

    photo(QStringLiteral("D/between.jpg"));
    setTime(root + QStringLiteral("/D/between.jpg"), base.addDays(50).toSecsSinceEpoch());
    scan(row);
    const auto again = pictures(row.collection);
    const qint64 between = again.value(root + QStringLiteral("/D/between.jpg"));
    EXPECT_GT(between, again.value(root + QStringLiteral("/B/early.jpg")));
    EXPECT_LT(between, again.value(root + QStringLiteral("/C/middle.jpg")));
    EXPECT_EQ(again.value(root + QStringLiteral("/A/late.jpg")), ids.value(root + QStringLiteral("/A/late.jpg")));
}

// A pass stopped part way keeps what it wrote and removes nothing it did
// not see.
TEST_F(FolderTest, CancelKeepsWhatWasWritten)
{
    for (int i = 0; i < 40; ++i)
        photo(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    const folders::FolderRow row = addRoot();
    ASSERT_EQ(scan(row).counts.pictures, 40);
    for (int i = 0; i < 40; ++i)
        setTime(root + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), 1'000'000 + i);
    QFile::remove(root + QStringLiteral("/p39.jpg"));

    std::atomic<bool> cancel{false};
    folders::ScanHooks hooks;
    hooks.stop = [&] { return cancel.load(); };
    int read = 0;
    hooks.metadata = [&](const QString &) {
        if (++read == 10)
            cancel = true;
        return folders::PhotoMetadata{};
    };
    const folders::ScanResult result = scan(row, hooks);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.counts.changed, 10);
    EXPECT_EQ(result.counts.removed, 0);
    EXPECT_EQ(pictures(row.collection).size(), 40);
}
