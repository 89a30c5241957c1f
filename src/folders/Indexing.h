// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FolderScanner.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace folders {

class IndexWorker;

// Reads folder collections on a worker thread of its own at the lowest
// processor and disk priority, one folder after the other; the caller's
// thread only receives the reports. Passes of one database never run in two
// processes at once (a lock in the runtime folder): the screen saver may
// start one show per monitor.
//
// Signals come on the thread that made the object.
class Indexing : public QObject
{
    Q_OBJECT
public:
    // The settings dialog and the show share one, so a program never reads
    // a folder twice at once.
    static Indexing &shared();

    explicit Indexing(QObject *parent = nullptr);
    ~Indexing() override;

    // Brings every folder collection of the database in step.
    void indexAll(const QString &databasePath);
    void indexFolder(const QString &databasePath, qint64 folderId);
    // Stops a pass of that folder, then removes the folder collection's rows.
    void removeFolder(const QString &databasePath, qint64 folderId);
    // Stops the running pass and drops those waiting.
    void cancel();
    bool isBusy() const { return m_pending.load() > 0; }
    // While on, the folders read are watched and read again when they
    // change (and every few minutes where the system cannot tell).
    void setWatching(bool on);

Q_SIGNALS:
    // Whether a folder collection's folder can be read now (told for every
    // folder before any is read, and again after each pass), so the show
    // can pass over pictures it could not load.
    void folderChecked(qint64 folderId, int collection, bool available);
    void passStarted(qint64 folderId, int collection);
    void progress(qint64 folderId, int collection, qint64 pictures);
    // Rows of the collection were written: readers may look again.
    void picturesChanged(int collection);
    void passFinished(const folders::ScanResult &result);
    void folderRemoved(qint64 folderId, bool removed);
    // Nothing is running or waiting.
    void idle();

private:
    friend class IndexWorker;
    QThread *m_thread = nullptr;
    IndexWorker *m_worker = nullptr;
    std::atomic<int> m_pending{0};
};

} // namespace folders

Q_DECLARE_METATYPE(folders::ScanResult)
