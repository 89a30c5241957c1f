// SPDX-License-Identifier: GPL-3.0-or-later
#include "Indexing.h"

#include "platform/Paths.h"
#include "platform/ThreadPriority.h"
#include "store/Session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <deque>
#include <utility>

namespace folders {

namespace {

// A change is read once it has settled (a copy of many photos is many
// changes); the whole folder is then brought in step again, which costs a
// look at each file's size and time.
constexpr int kSettleMs = 1500;
// Where no change is told (network folders, more folders than watches).
constexpr int kRescanEveryMs = 15 * 60 * 1000;
constexpr int kMaxWatchedFolders = 4096;

// One process at a time reads the folders of one database.
class PassLock
{
public:
    explicit PassLock(const QString &databasePath)
    {
        const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QFileInfo(databasePath).absoluteFilePath()),
                                                        QCryptographicHash::Sha1)
                                   .toHex()
                                   .left(16);
        const QByteArray path = QFile::encodeName(Paths::runtimeDir()) + "/orvane-index-" + key + ".lock";
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~PassLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool folderReadable(const QString &path)
{
    DIR *d = ::opendir(QFile::encodeName(path).constData());
    if (!d)
        return false;
    ::closedir(d);
    return true;
}

} // namespace

class IndexWorker : public QObject
{
public:
    struct Job
    {
        enum Kind { All, One, Remove } kind = All;
        QString db;
        qint64 folderId = 0;
        quint64 generation = 0;
    };

    explicit IndexWorker(Indexing &owner)
        : m_owner(owner)
    { }

    void enqueue(Job job)
    {
        {
            QMutexLocker lock(&m_mutex);
            job.generation = m_generation.load();
            m_jobs.push_back(job);
        }
        ++m_owner.m_pending;
        QMetaObject::invokeMethod(
            this, [this] { processNext(); }, Qt::QueuedConnection);
    }

    void cancelAll()
    {
        QMutexLocker lock(&m_mutex);
        ++m_generation;
        int dropped = 0;
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if (it->kind == Job::Remove) {
                ++it;
            } else {
                it = m_jobs.erase(it);
                ++dropped;
            }
        }
        if (dropped)
            finished(dropped);
    }

    // Stops a pass of the folder and drops those waiting.
    void stopFolder(qint64 folderId)
    {
        QMutexLocker lock(&m_mutex);
        m_stopFolder = folderId;
        int dropped = 0;
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if (it->kind == Job::One && it->folderId == folderId) {
                it = m_jobs.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
        if (dropped)
            finished(dropped);
    }

    void setWatching(bool on)
    {
        QMetaObject::invokeMethod(
            this,
            [this, on] {
                m_watching = on;
                if (!on) {
                    delete m_watcher;
                    m_watcher = nullptr;
                    for (const Watched &w : std::as_const(m_watched))
                        delete w.settle;
                    m_watched.clear();
                    m_folderOfDir.clear();
                    delete m_rescan;
                    m_rescan = nullptr;
                }
            },
            Qt::QueuedConnection);
    }

private:
    void finished(int jobs = 1)
    {
        if ((m_owner.m_pending -= jobs) <= 0) {
            m_owner.m_pending = 0;
            Q_EMIT m_owner.idle();
        }
    }

    void processNext()
    {
        if (!m_lowered) {
            lowerCurrentThreadPriority();
            m_lowered = true;
        }
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            if (m_jobs.empty())
                return;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        switch (job.kind) {
        case Job::All: expand(job); break;
        case Job::One: runPass(job); break;
        case Job::Remove: remove(job); break;
        }
        finished();
    }

    // Every folder of the database becomes a job of its own, so a cancel or
    // a removal can come between them.
    void expand(const Job &job)
    {
        store::Session session;
        if (!store::ok(session.open(job.db)))
            return;
        const std::vector<FolderRow> rows = listFolders(session, false);
        for (const FolderRow &row : rows)
            Q_EMIT m_owner.folderChecked(row.id, row.collection, folderReadable(row.path));
        QMutexLocker lock(&m_mutex);
        if (job.generation != m_generation.load())
            return;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            Job one = job;
            one.kind = Job::One;
            one.folderId = it->id;
            m_jobs.push_front(one);
            ++m_owner.m_pending;
            QMetaObject::invokeMethod(
                this, [this] { processNext(); }, Qt::QueuedConnection);
        }
    }

    void runPass(const Job &job)
    {
        store::Session session;
        if (!store::ok(session.open(job.db)))
            return;
        std::optional<FolderRow> folder;
        for (const FolderRow &row : listFolders(session, false)) {
            if (row.id == job.folderId)
                folder = row;
        }
        if (!folder)
            return;
        PassLock lock(job.db);
        if (!lock.held())
            return; // another process is reading them
        Q_EMIT m_owner.passStarted(folder->id, folder->collection);
        ScanHooks hooks;
        hooks.stop
            = [this, &job] { return m_generation.load() != job.generation || m_stopFolder.load() == job.folderId; };
        hooks.progress
            = [this, &folder](qint64 pictures) { Q_EMIT m_owner.progress(folder->id, folder->collection, pictures); };
        hooks.committed = [this, &folder] { Q_EMIT m_owner.picturesChanged(folder->collection); };
        // Each folder is watched as soon as it is listed, so a photo copied
        // in while the rest is read, or just after, is not missed.
        if (m_watching) {
            watchFolder(job.db, folder->id);
            hooks.folderRead = [this, &folder](const QString &dir) { watchDir(folder->id, dir); };
        }
        const ScanResult result = scanFolder(session, *folder, hooks);
        session.close();
        if (result.state == FolderState::Ready || result.state == FolderState::Missing
            || result.state == FolderState::Unreadable)
            Q_EMIT m_owner.folderChecked(folder->id, folder->collection, result.state == FolderState::Ready);
        Q_EMIT m_owner.passFinished(result);
    }

    void remove(const Job &job)
    {
        store::Session session;
        int collection = 0;
        bool removed = false;
        if (store::ok(session.open(job.db))) {
            for (const FolderRow &row : listFolders(session, false)) {
                if (row.id == job.folderId)
                    collection = row.collection;
            }
            removed = collection && store::ok(removeFolder(session, job.folderId));
        }
        unwatch(job.folderId);
        m_stopFolder = 0;
        Q_EMIT m_owner.folderRemoved(job.folderId, removed);
        if (removed)
            Q_EMIT m_owner.picturesChanged(collection);
    }

    // --- watching the folders read --------------------------------------

    struct Watched
    {
        QString db;
        QTimer *settle = nullptr;
    };

    // A folder collection read again when its folders change, and every few
    // minutes (where the system tells nothing, or a disk comes back).
    void watchFolder(const QString &db, qint64 folderId)
    {
        if (!m_watcher) {
            m_watcher = new QFileSystemWatcher(this);
            connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &IndexWorker::changed);
            // Made here, on the worker's thread, where its timer runs.
            m_rescan = new QTimer(this);
            m_rescan->setInterval(kRescanEveryMs);
            connect(m_rescan, &QTimer::timeout, this, [this] {
                for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it)
                    enqueue({Job::One, it->db, it.key(), 0});
            });
        }
        if (!m_rescan->isActive())
            m_rescan->start();
        Watched &w = m_watched[folderId];
        w.db = db;
        if (!w.settle) {
            w.settle = new QTimer(this);
            w.settle->setSingleShot(true);
            w.settle->setInterval(kSettleMs);
            connect(w.settle, &QTimer::timeout, this, [this, folderId] {
                if (m_watched.contains(folderId))
                    enqueue({Job::One, m_watched.value(folderId).db, folderId, 0});
            });
        }
    }

    void watchDir(qint64 folderId, const QString &dir)
    {
        if (!m_watcher || m_folderOfDir.contains(dir) || m_folderOfDir.size() >= kMaxWatchedFolders)
            return;
        m_folderOfDir.insert(dir, folderId);
        m_watcher->addPath(dir);
    }

    void unwatch(qint64 folderId)
    {
        if (!m_watched.contains(folderId))
            return;
        delete m_watched.take(folderId).settle;
        QStringList drop;
        for (auto it = m_folderOfDir.begin(); it != m_folderOfDir.end();) {
            if (it.value() == folderId) {
                drop << it.key();
                it = m_folderOfDir.erase(it);
            } else {
                ++it;
            }
        }
        if (m_watcher && !drop.isEmpty())
            m_watcher->removePaths(drop);
    }

    void changed(const QString &dir)
    {
        const qint64 id = m_folderOfDir.value(dir);
        if (m_watched.contains(id))
            m_watched[id].settle->start();
    }

    Indexing &m_owner;
    QMutex m_mutex;
    std::deque<Job> m_jobs;
    std::atomic<quint64> m_generation{0};
    std::atomic<qint64> m_stopFolder{0};
    bool m_lowered = false;
    bool m_watching = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QHash<qint64, Watched> m_watched;
    QHash<QString, qint64> m_folderOfDir;
    QTimer *m_rescan = nullptr;
};

namespace {

Indexing *g_shared = nullptr;

void dropShared()
{
    delete std::exchange(g_shared, nullptr);
}

} // namespace

Indexing &Indexing::shared()
{
    if (!g_shared) {
        g_shared = new Indexing;
        // The pass stops and its thread ends with the event loop, before the
        // program's objects go; where no event loop ran to its end (a window
        // run on its own, a test), at the latest with the application object.
        // A thread still running then would be torn down with the libraries
        // it is using.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_shared, &dropShared);
        qAddPostRoutine(&dropShared);
    }
    return *g_shared;
}

Indexing::Indexing(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<folders::ScanResult>();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("orvane-folders"));
    m_worker = new IndexWorker(*this);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The thread lowers its own priority (Qt's idle priority would be a
    // scheduling class that never runs on a busy machine).
    m_thread->start();
}

Indexing::~Indexing()
{
    m_worker->cancelAll();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void Indexing::indexAll(const QString &databasePath)
{
    m_worker->enqueue({IndexWorker::Job::All, databasePath, 0, 0});
}

void Indexing::indexFolder(const QString &databasePath, qint64 folderId)
{
    m_worker->enqueue({IndexWorker::Job::One, databasePath, folderId, 0});
}

void Indexing::removeFolder(const QString &databasePath, qint64 folderId)
{
    m_worker->stopFolder(folderId);
    m_worker->enqueue({IndexWorker::Job::Remove, databasePath, folderId, 0});
}

void Indexing::cancel()
{
    m_worker->cancelAll();
}

void Indexing::setWatching(bool on)
{
    m_worker->setWatching(on);
}

} // namespace folders
