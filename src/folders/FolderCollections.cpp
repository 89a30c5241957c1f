// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderCollections.h"

#include "store/Schema.h"
#include "store/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace folders {

// True for the 204 IDs from 70000 to 70203, inclusive.
bool isFolderCollection(qint64 collection)
{
    return collection >= FirstFolderCollectionID && collection <= LastFolderCollectionID;
}

// Each collection owns FolderImageSpan IDs: 70000 starts at 100,000,000, 70001 at 110,000,000 and
// 70203 at 2,130,000,000. The collection is not range-checked here.
qint64 firstImageId(int collection)
{
    return FirstFolderImageID + qint64(collection - FirstFolderCollectionID) * FolderImageSpan;
}

qint64 lastImageId(int collection)
{
    // Example: collection 70000 ends at 109,999,999.
    return firstImageId(collection) + FolderImageSpan - 1;
}

std::optional<int> collectionOfImage(qint64 imageId)
{
    if (imageId < FirstFolderImageID)
        return std::nullopt;
    // This is the inverse of firstImageId: 123,456,789 gives 70000 + 23,456,789 / 10,000,000 =
    // 70002. An ID of 2,140,000,000 or more maps past 70203 and gives nothing.
    const qint64 c = FirstFolderCollectionID + (imageId - FirstFolderImageID) / FolderImageSpan;
    if (!isFolderCollection(c))
        return std::nullopt;
    return int(c);
}

store::Status ensureFolderTables(store::Session &session)
{
    // Path and names are texts of any length: a folder's path is what the
    // user chose, and the picture's own row keeps the 255-character rule.
    static const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS Folders ("
        " ID INTEGER PRIMARY KEY,"
        " Collection INTEGER,"
        " Path TEXT,"
        " Subfolders INTEGER)", // yes/no
        "CREATE TABLE IF NOT EXISTS FolderFiles ("
        " Image INTEGER PRIMARY KEY," // the Images row's ID
        " Collection INTEGER,"
        " Folder TEXT,"
        " Name TEXT,"
        " Size INTEGER,"
        " Time INTEGER,"   // modification time, nanoseconds
        " Taken INTEGER)", // date taken, seconds since 1970
        "CREATE INDEX IF NOT EXISTS FolderFilesFolder ON FolderFiles (Collection, Folder)",
        // Date order: where a new picture's ID goes among the others.
        "CREATE INDEX IF NOT EXISTS FolderFilesTaken ON FolderFiles (Collection, Taken, Folder, Name)",
        // The show's queries select on [Order]: with a library in the table
        // the index reads a tenth of what the whole table is (the Timeline
        // Editor adds the same one).
        "CREATE INDEX IF NOT EXISTS ImagesOrder ON Images ([Order])",
    };
    // The statements run in order and the first failure is returned. IF NOT EXISTS makes a repeat
    // call change nothing. No transaction is opened here; addFolder calls this inside its own.
    for (const char *sql : statements) {
        const store::Status s = session.exec(sql);
        if (!store::ok(s))
            return s;
    }
    return store::Status::Ok;
}

std::vector<FolderRow> listFolders(store::Session &session, bool countPictures)
{
    std::vector<FolderRow> rows;
    // Without the table nothing is read and nothing is created.
    if (!session.hasTable("Folders"))
        return rows;
    store::Query q(session,
                   "SELECT f.ID, f.Collection, f.Path, f.Subfolders, c.Name FROM Folders f"
                   " LEFT JOIN Collections c ON c.ID = f.Collection ORDER BY f.ID");
    while (q.next()) {
        FolderRow row;
        row.id = q.integer(0);
        row.collection = int(q.integer(1));
        row.path = q.text(2);
        // A NULL Subfolders counts as yes, like FolderRow's default.
        row.subfolders = q.isNull(3) || q.integer(3) != 0;
        row.name = q.text(4);
        rows.push_back(row);
    }
    if (countPictures && session.hasTable("FolderFiles")) {
        // One prepared count is reused for every row: bind it, step once, then reset before the
        // next bind.
        store::Query count(session, "SELECT COUNT(*) FROM FolderFiles WHERE Collection = ?1");
        for (FolderRow &row : rows) {
            count.bind(1, row.collection);
            if (count.next())
                row.pictures = count.integer(0);
            count.reset();
        }
    }
    return rows;
}

namespace {

QString folderName(const QString &path)
{
    // Takes the last part of the path. When that part is empty, as for "/", the whole path is
    // used.
    const QString name = QDir(path).dirName();
    return name.isEmpty() ? path : name;
}

} // namespace

AddOutcome addFolder(const QString &databasePath, const QString &path, bool subfolders, FolderRow *added)
{
    // The path is made absolute and cleaned, so "/a/b/", "/a/./b" and a relative path to the same
    // folder all match the stored Path.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    store::Session session;
    // Opens its own session on the database file and works in one transaction, so any failure
    // rolls back and no half-added collection is left.
    if (!store::ok(session.open(databasePath)) || !store::ok(session.begin()))
        return AddOutcome::Failed;
    if (!store::ok(ensureFolderTables(session))) {
        session.rollback();
        return AddOutcome::Failed;
    }
    // Adding the same folder twice is not an error: the transaction is dropped and the existing
    // row is handed back.
    for (const FolderRow &row : listFolders(session, false)) {
        if (row.path == clean) {
            session.rollback();
            if (added)
                *added = row;
            return AddOutcome::AlreadyThere;
        }
    }
    QSet<qint64> taken;
    {
        // An ID is taken if Collections already has it in range or any Folders row names it. So a
        // Folders row without its Collections row still keeps its ID.
        store::Query used(session,
                          "SELECT ID FROM Collections WHERE ID BETWEEN ?1 AND ?2"
                          " UNION SELECT Collection FROM Folders");
        used.bind(1, FirstFolderCollectionID).bind(2, LastFolderCollectionID);
        while (used.next())
            taken.insert(used.integer(0));
    }
    // The lowest free ID wins: with 70000 and 70002 taken, the new collection gets 70001.
    int collection = FirstFolderCollectionID;
    while (collection <= LastFolderCollectionID && taken.contains(collection))
        ++collection;
    if (collection > LastFolderCollectionID) {
        session.rollback();
        return AddOutcome::NoFreeID;
    }
    // The name is cut to the Collections.Name width the database reports, or to
    // store::CollectionNameLength when it reports none.
    const int nameLength = session.columnLength("Collections", "Name", store::CollectionNameLength);
    FolderRow row;
    row.collection = collection;
    row.path = clean;
    row.subfolders = subfolders;
    row.name = folderName(clean).left(nameLength);
    store::Query addCollection(session, "INSERT INTO Collections (ID, Name) VALUES (?1, ?2)");
    addCollection.bind(1, collection).bind(2, row.name);
    store::Query addFolderRow(session, "INSERT INTO Folders (Collection, Path, Subfolders) VALUES (?1, ?2, ?3)");
    addFolderRow.bind(1, collection).bind(2, clean).bind(3, subfolders ? 1 : 0);
    if (!store::ok(addCollection.run()) || !store::ok(addFolderRow.run())) {
        session.rollback();
        return AddOutcome::Failed;
    }
    // Takes the ID of the last insert, which is the Folders row.
    row.id = session.lastInsertId();
    // A failed commit returns Failed and leaves *added as it was.
    if (!store::ok(session.commit()))
        return AddOutcome::Failed;
    if (added)
        *added = row;
    return AddOutcome::Added;
}

store::Status removeFolder(store::Session &session, qint64 folderId)
{
    store::Status s = session.begin();
    if (!store::ok(s))
        return s;
    // collection stays 0 when no Folders row has the ID. 0 is not a folder collection, so the call
    // ends with NoCurrentRecord.
    int collection = 0;
    {
        store::Query q(session, "SELECT Collection FROM Folders WHERE ID = ?1");
        q.bind(1, folderId);
        if (q.next())
            collection = int(q.integer(0));
    }
    if (!isFolderCollection(collection)) {
        session.rollback();
        return store::Status::NoCurrentRecord;
    }
    // Without a FolderFiles table, every statement that names it is skipped, including the Images
    // delete, because no row can be known as the indexer's.
    const bool files = session.hasTable("FolderFiles");
    // Only the rows the indexer wrote go; another program's rows in the
    // same collection stay where they are.
    const char *const statements[] = {
        "DELETE FROM Images WHERE Collection = ?1 AND ID IN (SELECT Image FROM FolderFiles WHERE Collection = ?1)",
        "DELETE FROM FolderFiles WHERE Collection = ?1",
        "DELETE FROM Folders WHERE ID = ?2",
        "DELETE FROM Collections WHERE ID = ?1 AND NOT EXISTS (SELECT 1 FROM Folders WHERE Collection = ?1)",
    };
    // Order matters. The Images delete reads FolderFiles, so it runs before those rows go. The
    // Collections row goes last, and only when no Folders row still names the collection.
    for (const char *sql : statements) {
        if (!files && QByteArray(sql).contains("FolderFiles"))
            continue;
        store::Query q(session, sql);
        q.bind(1, collection).bind(2, folderId);
        // A statement that failed to prepare reports its own status instead of running. Any
        // failure rolls back the whole removal.
        s = q.isValid() ? q.run() : q.status();
        if (!store::ok(s)) {
            session.rollback();
            return s;
        }
    }
    return session.commit();
}

} // namespace folders
