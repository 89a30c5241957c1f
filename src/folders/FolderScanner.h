// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FolderCollections.h"
#include "PhotoMetadata.h"

#include <QString>

#include <functional>

namespace store {
class Session;
}

namespace folders {

enum class FolderState {
    Ready,      // read (perhaps only in part: see the counts)
    Missing,    // not there, not a folder, or empty where pictures were: rows kept
    Unreadable, // there but cannot be read: rows kept
    Refused,    // the row names a collection that is not a folder collection
    Failed,     // the database could not be written
};

struct ScanCounts
{
    qint64 pictures = 0; // picture files the collection holds after the pass
    qint64 added = 0;
    qint64 changed = 0;
    qint64 removed = 0;
    qint64 unreadableFolders = 0;
    qint64 unreadableFiles = 0; // no access, broken links, read errors
    qint64 vanished = 0;        // files and folders gone while the walk read them
    qint64 notPictures = 0;     // not a picture by content, empty, or too large to show
    qint64 badNames = 0;        // names that are not valid UTF-8
    qint64 tooLong = 0;         // paths longer than a picture's file name may be
};

struct ScanResult
{
    qint64 folderId = 0;
    int collection = 0;
    FolderState state = FolderState::Ready;
    bool cancelled = false;
    ScanCounts counts;
};

// What a pass reports and asks while it runs. Everything is called on the
// scanning thread.
struct ScanHooks
{
    // The number of pictures found so far; at most every 100 ms.
    std::function<void(qint64 pictures)> progress;
    // A batch of rows is in the file (readers may look again).
    std::function<void()> committed;
    // Asked at every file: true stops the pass there. What is written
    // stays; nothing that was not seen is removed.
    std::function<bool()> stop;
    // A folder was listed (for watching it afterwards).
    std::function<void(const QString &folder)> folderRead;
    // Tests may stand in for Exiv2.
    std::function<PhotoMetadata(const QString &path)> metadata;
};

// The title a photo that has none gets: the name of the folder it is in
// (the album), followed by the date taken when the photo records one.
QString fallbackTitle(const QString &album, std::optional<qint64> taken);

// Brings one folder collection's rows in step with its folder: new picture
// files are added, rows of changed files (size or time) are read again and
// rows of files that are gone are removed. Runs on the calling thread,
// committing in short batches. Only reads the folder, never writes to it.
ScanResult scanFolder(store::Session &session, const FolderRow &folder, const ScanHooks &hooks = {});

} // namespace folders
