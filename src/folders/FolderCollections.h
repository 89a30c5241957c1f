// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Status.h"

#include <QString>

#include <optional>
#include <vector>

namespace store {
class Session;
}

namespace folders {

// A folder collection is a row of `Folders` and a row of `Collections` with
// an ID from 70000 up (never private). Its pictures are `Images` rows with
// IDs in a range of their own, so every collection keeps its pictures in
// date order by ID, and a row of `FolderFiles` each, which tells the
// indexer what it wrote (the file's folder, name, size, time and date
// taken). Rows without a `FolderFiles` row are never touched.
inline constexpr int FirstFolderCollectionID = 70000;
inline constexpr int LastFolderCollectionID = 70203;
inline constexpr qint64 FirstFolderImageID = 100'000'000;
inline constexpr qint64 FolderImageSpan = 10'000'000;

bool isFolderCollection(qint64 collection);
// The first and last picture ID a folder collection may use.
qint64 firstImageId(int collection);
qint64 lastImageId(int collection);
// The folder collection whose ID range holds a picture ID, if any.
std::optional<int> collectionOfImage(qint64 imageId);

struct FolderRow
{
    qint64 id = 0;
    int collection = 0;
    QString path;
    bool subfolders = true;
    QString name;        // the collection's name
    qint64 pictures = 0; // rows the indexer keeps for it (when counted)
};

// Creates `Folders` and `FolderFiles` when they are missing.
store::Status ensureFolderTables(store::Session &session);
// Every folder collection, in ID order; none when the database has no
// `Folders` table. Reads only (a row put straight into `Folders` gets its
// Collections row from the scanner).
std::vector<FolderRow> listFolders(store::Session &session, bool countPictures);

enum class AddOutcome { Added, AlreadyThere, NoFreeID, Failed };
// Adds a folder collection for `path` (an absolute folder), named after the
// folder. Nothing is read from the folder itself.
AddOutcome addFolder(const QString &databasePath, const QString &path, bool subfolders, FolderRow *added);
// Removes the folder collection: its pictures' rows, its Collections row
// and its Folders row, in one transaction. No file is touched.
store::Status removeFolder(store::Session &session, qint64 folderId);

} // namespace folders
