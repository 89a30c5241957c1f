// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderScanner.h"

#include "kit/PictureProbe.h"
#include "store/Schema.h"
#include "store/Session.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace folders {

namespace {

// The decoder helper reads no larger file, so the show could never show one.
constexpr qint64 kMaxPictureBytes = 256LL * 1024 * 1024;
// Room left between the IDs of neighbouring pictures, so a photo dated
// between two others gets an ID between theirs without renumbering.
constexpr qint64 kIdStride = 64;
// Progress goes to the hook at most once every 100 ms, apart from the forced final report.
constexpr int kProgressEveryMs = 100;
// Short batches: a window that writes waits for the lock at most a second.
constexpr int kBatchMs = 250;
// After the first batch, a batch commits at 2000 rows or after 250 ms, whichever comes first.
constexpr int kBatchRows = 2000;
// The first batch is made small, so a show waiting for its first picture
// gets one at once.
constexpr int kFirstBatchRows = 8;

// Owns a file descriptor and closes it when the scope ends, on every return path. Copying is
// deleted so the descriptor is closed only once.
struct Fd
{
    int fd = -1;
    explicit Fd(int f)
        : fd(f)
    { }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

qint64 mtimeNs(const struct stat &st)
{
    // Modification time in nanoseconds: 12 s and 500 ns give 12,000,000,500. It is stored in
    // FolderFiles.Time and compared to spot unchanged files.
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// A name as text, or nothing when its bytes are not UTF-8: such a name
// cannot be kept in the database and opened again as the same file.
std::optional<QString> nameText(const char *name)
{
    // The name is decoded and encoded again. It is accepted only if the round trip gives back the
    // same bytes, so lossy or malformed decodings are refused.
    const QByteArray bytes(name);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

QString joinPath(const QString &folder, const QString &name)
{
    // Puts exactly one slash between folder and name, also when the folder is "/".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isUnder(const QString &path, const QString &folder)
{
    // A slash is added before the prefix test, so "/photos2" is not under "/photos", while
    // "/photos/trip" and "/photos" itself are.
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// A directory entry: the raw bytes to open it by, its text name for the database, and its stat
// with links followed.
struct Entry
{
    QByteArray raw;
    QString name;
    struct stat st;
};

// The FolderFiles values for one file. Size and time default to -1.
struct StoredFile
{
    qint64 image = 0;
    qint64 size = -1;
    qint64 time = -1;
};

// Scans one folder collection. It walks the folder tree and compares each file with its
// FolderFiles row. It writes changes in short transactions through statements prepared once.
// Afterwards it drops the rows of folders not seen and renumbers IDs when new pictures broke date
// order. scanFolder builds a new Pass for each call and runs it once.
class Pass
{
public:
    Pass(store::Session &session, const FolderRow &folder, const ScanHooks &hooks)
        : m_s(session)
        , m_folder(folder)
        , m_hooks(hooks)
    {
        m_result.folderId = folder.id;
        m_result.collection = folder.collection;
    }

    ScanResult run();

private:
    // Sticky: once stopped, the pass stays stopped.
    bool cancelled()
    {
        // The stop hook is asked only until it first returns true.
        if (!m_stopped && m_hooks.stop && m_hooks.stop())
            m_stopped = true;
        return m_stopped;
    }
    bool prepare();
    bool write(store::Query &q);
    void commitIfDue(bool force);
    void reportProgress(bool force);
    void readFolder(const QByteArray &rawPath, const QString &path,
                    std::vector<std::pair<QByteArray, QString>> &subfolders);
    void takeFile(int dirFd, const Entry &e, const QString &folder, const QString &album,
                  const std::optional<StoredFile> &stored);
    std::optional<qint64> placeNewPicture(qint64 taken, const QString &folder, const QString &name);
    void removeRow(qint64 image);
    void removeUnseenFolders();
    void renumberIfNeeded();

    store::Session &m_s;
    FolderRow m_folder;
    const ScanHooks &m_hooks;
    ScanResult m_result;

    // The column widths start from the schema constants, and prepare replaces them with what the
    // database reports.
    int m_fileNameLength = store::ImageFileNameLength;
    int m_titleLength = store::ImageTitleLength;
    int m_artistLength = store::ImageArtistLength;
    int m_modelLength = store::ImageModelLength;
    // Records whether /proc/self/fd exists, so metadata can be read through a descriptor that is
    // already open.
    bool m_procFds = false;

    std::unique_ptr<store::Query> m_storedIn, m_insertImage, m_insertFile, m_updateImage, m_updateFile, m_deleteImage,
        m_deleteFile, m_before, m_after, m_maxId;

    bool m_stopped = false;
    bool m_inBatch = false;
    bool m_failed = false;
    int m_batchRows = 0;
    int m_commits = 0;
    QElapsedTimer m_batchClock;
    QElapsedTimer m_progressClock;

    // Holds the device and inode of every folder read, so a folder reached again through a link is
    // skipped.
    std::set<std::pair<dev_t, ino_t>> m_visited;
    // Folders listed in full. removeUnseenFolders keeps their rows and considers every other
    // stored folder for removal.
    QSet<QString> m_readFolders;
    QStringList m_keptFolders; // unreadable: their rows stay
    bool m_renumber = false;
    bool m_anyAdded = false;
};

bool Pass::prepare()
{
    m_fileNameLength = m_s.columnLength("Images", "FileName", store::ImageFileNameLength);
    m_titleLength = m_s.columnLength("Images", "Title", store::ImageTitleLength);
    m_artistLength = m_s.columnLength("Images", "Artist", store::ImageArtistLength);
    m_modelLength = m_s.columnLength("Images", "Model", store::ImageModelLength);
    m_procFds = QFile::exists(QStringLiteral("/proc/self/fd"));
    // Each statement is prepared once per pass and reused with new bindings. If any fails to
    // prepare, prepare returns false and run reports Failed.
    auto make = [this](std::unique_ptr<store::Query> &q, const char *sql) {
        q = std::make_unique<store::Query>(m_s, sql);
        return q->isValid();
    };
    return make(m_storedIn, "SELECT Image, Name, Size, Time FROM FolderFiles WHERE Collection = ?1 AND Folder = ?2")
        && make(m_insertImage,
                "INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Artist, Model, Effect, FrameNum,"
                " Background, Frame, Shadow) VALUES (?1, ?2, ?1, 1, ?3, ?4, ?5, ?6, ?7, ?8, NULL, 0, 0)")
        && make(m_insertFile,
                "INSERT INTO FolderFiles (Image, Collection, Folder, Name, Size, Time, Taken)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        && make(m_updateImage,
                "UPDATE Images SET Title = ?3, Artist = ?4, Model = ?5"
                " WHERE ID = ?1 AND Collection = ?2")
        && make(m_updateFile, "UPDATE FolderFiles SET Size = ?2, Time = ?3, Taken = ?4 WHERE Image = ?1")
        && make(m_deleteImage, "DELETE FROM Images WHERE ID = ?1 AND Collection = ?2")
        && make(m_deleteFile, "DELETE FROM FolderFiles WHERE Image = ?1")
        && make(m_before,
                "SELECT Image FROM FolderFiles WHERE Collection = ?1 AND (Taken, Folder, Name) < (?2, ?3, ?4)"
                " ORDER BY Taken DESC, Folder DESC, Name DESC LIMIT 1")
        && make(m_after,
                "SELECT Image FROM FolderFiles WHERE Collection = ?1 AND (Taken, Folder, Name) > (?2, ?3, ?4)"
                " ORDER BY Taken, Folder, Name LIMIT 1")
        && make(m_maxId, "SELECT MAX(ID) FROM Images WHERE ID BETWEEN ?1 AND ?2");
}

bool Pass::write(store::Query &q)
{
    // After a failed begin or commit, every later write is refused at once.
    if (m_failed)
        return false;
    // The first write after a commit opens a new transaction and restarts the row count and the
    // clock that commitIfDue reads.
    if (!m_inBatch) {
        if (!store::ok(m_s.begin())) {
            m_failed = true;
            return false;
        }
        m_inBatch = true;
        m_batchRows = 0;
        m_batchClock.start();
    }
    const store::Status s = q.run();
    // A statement that fails leaves the batch open and m_failed clear, so the scan goes on with
    // the next file.
    if (!store::ok(s))
        return false;
    ++m_batchRows;
    return true;
}

void Pass::commitIfDue(bool force)
{
    if (!m_inBatch)
        return;
    // The first batch commits after 8 rows and later ones after 2000. Any batch also commits after
    // 250 ms, and force commits whatever is open.
    const int rows = m_commits == 0 ? kFirstBatchRows : kBatchRows;
    if (!force && m_batchRows < rows && m_batchClock.elapsed() < kBatchMs)
        return;
    // The flag is cleared before committing, so a failed commit does not leave a transaction
    // marked as open; m_failed then blocks further writes.
    m_inBatch = false;
    if (!store::ok(m_s.commit())) {
        m_failed = true;
        return;
    }
    ++m_commits;
    // The committed hook fires after each successful commit.
    if (m_hooks.committed)
        m_hooks.committed();
}

void Pass::reportProgress(bool force)
{
    if (!m_hooks.progress)
        return;
    // restart() both returns the elapsed time and makes the next report wait another 100 ms.
    if (force || m_progressClock.elapsed() >= kProgressEveryMs) {
        m_progressClock.restart();
        m_hooks.progress(m_result.counts.pictures);
    }
}

void Pass::removeRow(qint64 image)
{
    // The Images row is deleted only within this collection; the FolderFiles row is deleted by
    // image ID. removed counts only when both deletes run.
    m_deleteImage->bind(1, image).bind(2, m_folder.collection);
    m_deleteFile->bind(1, image);
    if (write(*m_deleteImage) && write(*m_deleteFile))
        ++m_result.counts.removed;
}

// Where a new picture goes in date order: an ID between its neighbours'
// when there is room, else after the last one (and the collection is
// renumbered at the end of the pass).
std::optional<qint64> Pass::placeNewPicture(qint64 taken, const QString &folder, const QString &name)
{
    // The neighbours are found among the collection's FolderFiles rows in (Taken, Folder, Name)
    // order.
    const qint64 first = firstImageId(m_folder.collection), last = lastImageId(m_folder.collection);
    auto neighbour = [&](store::Query &q) -> std::optional<qint64> {
        q.bind(1, m_folder.collection).bind(2, taken).bind(3, folder).bind(4, name);
        std::optional<qint64> id;
        if (q.next())
            id = q.integer(0);
        q.reset();
        return id;
    };
    const auto before = neighbour(*m_before);
    const auto after = neighbour(*m_after);
    // lo is the earlier neighbour's ID, or one below the range when there is none. With no later
    // neighbour the picture goes 64 past lo, so the first picture of collection 70000 gets
    // 100,000,063.
    const qint64 lo = before.value_or(first - 1);
    if (!after) {
        if (lo + kIdStride <= last)
            return lo + kIdStride;
    } else if (*after - lo >= 2) {
        // Takes the midpoint between the neighbours: 100,000,063 and 100,000,127 give 100,000,095.
        // Neighbours one apart leave no room.
        return lo + (*after - lo) / 2;
    }
    // With no room, the picture takes the ID after the highest in the range. That breaks date
    // order, so m_renumber asks for a renumbering. A full range returns nothing and the file is
    // not added.
    m_renumber = true;
    m_maxId->bind(1, first).bind(2, last);
    qint64 top = first - 1;
    if (m_maxId->next() && !m_maxId->isNull(0))
        top = m_maxId->integer(0);
    m_maxId->reset();
    if (top >= last)
        return std::nullopt;
    return top + 1;
}

void Pass::takeFile(int dirFd, const Entry &e, const QString &folder, const QString &album,
                    const std::optional<StoredFile> &stored)
{
    ScanCounts &c = m_result.counts;
    const QString path = joinPath(folder, e.name);
    // A path longer than the FileName column cannot be stored. It is counted as too long and any
    // earlier row for it is removed.
    if (path.size() > m_fileNameLength) {
        ++c.tooLong;
        if (stored)
            removeRow(stored->image);
        return;
    }
    // Opened without following a FIFO's wait, and checked again on the open
    // file: what was a picture a moment ago may be something else now.
    Fd file(::openat(dirFd, e.raw.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // A file gone since listing (ENOENT) loses its row. Any other open error keeps the row and
    // counts it as a picture.
    if (file.fd < 0) {
        if (errno == ENOENT) {
            ++c.vanished;
            if (stored)
                removeRow(stored->image);
        } else {
            ++c.unreadableFiles;
            if (stored)
                ++c.pictures; // kept: it may be readable again
        }
        return;
    }
    struct stat st;
    if (::fstat(file.fd, &st) != 0) {
        ++c.unreadableFiles;
        if (stored)
            ++c.pictures; // kept: it may be readable again
        return;
    }
    QByteArray head(kPictureProbeBytes, '\0');
    // Only a regular, non-empty file of at most 256 MiB is read, and only its first
    // kPictureProbeBytes. Anything else reads nothing and so counts as not a picture.
    const ssize_t got = S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxPictureBytes
        ? ::pread(file.fd, head.data(), size_t(head.size()), 0)
        : 0;
    if (got < 0) {
        ++c.unreadableFiles;
        if (stored)
            ++c.pictures;
        return;
    }
    // A short file gives a shorter head, and the probe sees only the bytes actually read.
    head.truncate(got);
    if (got == 0 || !probePicture(head).acceptable()) {
        ++c.notPictures;
        if (stored)
            removeRow(stored->image);
        return;
    }

    // Exiv2 reads the file already opened and checked, through its name in
    // /proc, so it can never be handed another file or a pipe.
    const QString metaPath = m_procFds ? QStringLiteral("/proc/self/fd/%1").arg(file.fd) : path;
    // When the metadata hook is set it is used instead of readPhotoMetadata.
    const PhotoMetadata meta = m_hooks.metadata ? m_hooks.metadata(metaPath) : readPhotoMetadata(metaPath);
    // Without a date taken, the modification time in seconds is used for ordering. The title
    // fallback still gets the missing date, so it shows the album name alone.
    const qint64 taken = meta.taken.value_or(qint64(st.st_mtim.tv_sec));
    // A missing title becomes the album and the date, such as "Holidays, " followed by the date in
    // "d MMMM yyyy" form, cut to the Title width.
    const QString title = (meta.title.isEmpty() ? fallbackTitle(album, meta.taken) : meta.title).left(m_titleLength);
    auto cut = [](const QString &text, int length) {
        // Null stays null: an empty part would still show its label.
        return text.isEmpty() ? QString() : text.left(length).trimmed();
    };
    const QString artist = cut(meta.artist, m_artistLength);
    const QString model = cut(meta.model, m_modelLength);

    // A known file that changed gets new metadata and a new size, time and date, but keeps its ID
    // even when the date taken moved. It counts as a picture even if the writes fail.
    if (stored) {
        m_updateImage->bind(1, stored->image).bind(2, m_folder.collection).bind(3, cut(title, m_titleLength));
        m_updateImage->bind(4, artist).bind(5, model);
        m_updateFile->bind(1, stored->image).bind(2, qint64(st.st_size)).bind(3, mtimeNs(st)).bind(4, taken);
        if (write(*m_updateImage) && write(*m_updateFile))
            ++c.changed;
        ++c.pictures;
        return;
    }
    // At most two attempts. A failed insert sets m_renumber and tries again with a freshly placed
    // ID.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<qint64> id = placeNewPicture(taken, folder, e.name);
        if (!id)
            return; // the collection's ID range is full
        // Effect and frame vary from picture to picture, so a show in
        // "Custom" effects is not one effect all along; both can be changed
        // in the Collection Editor.
        m_insertImage->bind(1, *id).bind(2, m_folder.collection).bind(3, path).bind(4, cut(title, m_titleLength));
        // Effect is 1 to 113 and frame 1 to 64, both derived from the ID, so the same ID always
        // gives the same pair.
        m_insertImage->bind(5, artist)
            .bind(6, model)
            .bind(7, 1 + (*id * 47 + 5) % 113)
            .bind(8, 1 + (*id * 29 + 3) % 64);
        if (!write(*m_insertImage)) {
            // Another program's row holds the ID: go after the last one.
            m_renumber = true;
            continue;
        }
        m_insertFile->bind(1, *id).bind(2, m_folder.collection).bind(3, folder).bind(4, e.name);
        m_insertFile->bind(5, qint64(st.st_size)).bind(6, mtimeNs(st)).bind(7, taken);
        // The two rows are written in the same batch. added and pictures count only when the
        // FolderFiles insert also runs.
        if (write(*m_insertFile)) {
            ++c.added;
            ++c.pictures;
            m_anyAdded = true;
        }
        return;
    }
}

void Pass::readFolder(const QByteArray &rawPath, const QString &path,
                      std::vector<std::pair<QByteArray, QString>> &subfolders)
{
    ScanCounts &c = m_result.counts;
    // Only a folder opens, and opening never waits. ENOENT or ENOTDIR counts as vanished, and the
    // folder's rows go with the unseen folders. Any other error adds the path to m_keptFolders, so
    // its rows and those of folders under it stay.
    Fd dir(::open(rawPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (dir.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            ++c.vanished; // its rows go with the folders not read
        } else {
            ++c.unreadableFolders;
            m_keptFolders << path;
        }
        return;
    }
    struct stat self;
    // A failed fstat also returns here before the folder is marked read, so its rows are later
    // treated as unseen.
    if (::fstat(dir.fd, &self) != 0 || !m_visited.insert({self.st_dev, self.st_ino}).second)
        return; // a folder reached twice (a link loop) is read once
    m_readFolders.insert(path);

    std::vector<Entry> files;
    QSet<QString> unreadable;
    {
        // readdir works on a duplicate descriptor because closedir closes the one it was given,
        // while dir.fd must stay open for fstatat and openat below.
        const int listFd = ::dup(dir.fd);
        DIR *d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!d) {
            if (listFd >= 0)
                ::close(listFd);
            ++c.unreadableFolders;
            m_keptFolders << path;
            m_readFolders.remove(path);
            return;
        }
        std::vector<QByteArray> names;
        // errno is cleared so a null from readdir can be told apart: end of list leaves it 0, an
        // error sets it.
        errno = 0;
        while (const dirent *de = ::readdir(d)) {
            if (de->d_name[0] == '.')
                continue; // hidden, and "." and ".."
            names.emplace_back(de->d_name);
        }
        const bool listed = errno == 0;
        ::closedir(d);
        if (listed && m_hooks.folderRead)
            m_hooks.folderRead(path);
        if (!listed) {
            ++c.unreadableFolders;
            m_keptFolders << path;
            m_readFolders.remove(path);
            return;
        }
        // Names are sorted by byte, so files are taken and subfolders queued in a fixed order.
        std::sort(names.begin(), names.end());
        for (const QByteArray &raw : names) {
            const std::optional<QString> name = nameText(raw.constData());
            if (!name) {
                ++c.badNames;
                continue;
            }
            Entry e{raw, *name, {}};
            // fstatat follows links, so a link to a picture counts as a file and a link to a
            // folder as a subfolder. If it fails with ENOENT and the entry is also gone
            // unfollowed, the file vanished. If the entry still exists it is a broken link,
            // counted unreadable but not kept, so its row goes. Any other error keeps the row.
            if (::fstatat(dir.fd, raw.constData(), &e.st, 0) != 0) {
                const int err = errno;
                struct stat link;
                if (err == ENOENT && ::fstatat(dir.fd, raw.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0)
                    ++c.vanished;
                else
                    ++c.unreadableFiles; // a broken link, a loop of links, no access
                if (err != ENOENT)
                    unreadable.insert(*name); // its row, if any, stays
                continue;
            }
            // Entries that are neither folders nor regular files are ignored, and so are
            // subfolders when the collection excludes them.
            if (S_ISDIR(e.st.st_mode)) {
                if (m_folder.subfolders)
                    subfolders.emplace_back(rawPath + '/' + raw, joinPath(path, *name));
            } else if (S_ISREG(e.st.st_mode)) {
                files.push_back(std::move(e));
            }
        }
    }

    // The folder's stored rows, keyed by file name. Each file matched below is erased, so whatever
    // remains afterwards was not seen.
    QHash<QString, StoredFile> stored;
    m_storedIn->bind(1, m_folder.collection).bind(2, path);
    while (m_storedIn->next())
        stored.insert(m_storedIn->text(1), {m_storedIn->integer(0), m_storedIn->integer(2), m_storedIn->integer(3)});

    const QString album = QDir(path).dirName();
    for (const Entry &e : files) {
        // A cancelled or failed pass returns before the removals below, so unseen files keep their
        // rows.
        if (cancelled() || m_failed)
            return;
        std::optional<StoredFile> known;
        if (const auto it = stored.constFind(e.name); it != stored.constEnd()) {
            known = *it;
            stored.erase(it);
        }
        // Same size and same nanosecond time as stored means the file is not read again.
        if (known && known->size == qint64(e.st.st_size) && known->time == mtimeNs(e.st))
            ++c.pictures; // unchanged
        else
            takeFile(dir.fd, e, path, album, known);
        commitIfDue(false);
        reportProgress(false);
    }
    // Files listed before but not now are gone.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Names whose stat failed with an error other than ENOENT keep their rows and still count
        // as pictures.
        if (unreadable.contains(it.key()))
            ++c.pictures;
        else
            removeRow(it->image);
    }
    commitIfDue(false);
}

void Pass::removeUnseenFolders()
{
    QStringList gone;
    {
        // Each folder with rows in this collection is checked. Those not read in this pass and not
        // under a folder kept as unreadable have their rows removed.
        store::Query folders(m_s, "SELECT DISTINCT Folder FROM FolderFiles WHERE Collection = ?1");
        folders.bind(1, m_folder.collection);
        while (folders.next()) {
            const QString f = folders.text(0);
            if (m_readFolders.contains(f))
                continue;
            if (std::any_of(m_keptFolders.cbegin(), m_keptFolders.cend(),
                            [&f](const QString &kept) { return isUnder(f, kept); }))
                continue;
            gone << f;
        }
    }
    store::Query rows(m_s, "SELECT Image FROM FolderFiles WHERE Collection = ?1 AND Folder = ?2");
    for (const QString &f : std::as_const(gone)) {
        // Image IDs are read into a vector before any delete, so the query does not step over rows
        // being removed.
        std::vector<qint64> images;
        rows.bind(1, m_folder.collection).bind(2, f);
        while (rows.next())
            images.push_back(rows.integer(0));
        for (qint64 image : images) {
            removeRow(image);
            commitIfDue(false);
        }
    }
}

// Gives the collection's pictures IDs in date order again, spaced so that
// later photos find room between them.
void Pass::renumberIfNeeded()
{
    if (!m_renumber || m_failed)
        return;
    const int coll = m_folder.collection;
    const qint64 first = firstImageId(coll);
    std::vector<qint64> order;
    {
        store::Query q(m_s, "SELECT Image FROM FolderFiles WHERE Collection = ?1 ORDER BY Taken, Folder, Name");
        q.bind(1, coll);
        while (q.next())
            order.push_back(q.integer(0));
    }
    // Nothing to do when there are no rows or the IDs already follow date order.
    if (std::is_sorted(order.begin(), order.end()) || order.empty())
        return;
    {
        // Another program's row inside the range would collide: keep the IDs.
        store::Query foreign(m_s,
                             "SELECT COUNT(*) FROM Images WHERE ID BETWEEN ?1 AND ?2 AND NOT EXISTS"
                             " (SELECT 1 FROM FolderFiles f WHERE f.Image = Images.ID)");
        foreign.bind(1, first).bind(2, lastImageId(coll));
        // Any such foreign row, or a count that fails, ends the renumbering with the IDs
        // unchanged.
        if (!foreign.next() || foreign.integer(0) > 0)
            return;
    }
    // The stride shrinks as pictures grow but stays between 1 and 64: 1,000 pictures give
    // min(9,990, 64) = 64, and 500,000 give 19.
    const qint64 stride = std::clamp<qint64>(FolderImageSpan / qint64(order.size() + 1), 1, kIdStride);
    if (!store::ok(m_s.begin()))
        return;
    bool good = true;
    {
        // Every ID is first made negative, so the new positive IDs cannot clash with old ones
        // during the moves. [Order] follows the ID only where it equalled it.
        store::Query flipImages(m_s,
                                "UPDATE Images SET ID = -ID, [Order] = CASE WHEN [Order] = ID THEN -ID"
                                " ELSE [Order] END WHERE ID IN (SELECT Image FROM FolderFiles WHERE Collection = ?1)");
        store::Query flipFiles(m_s, "UPDATE FolderFiles SET Image = -Image WHERE Collection = ?1");
        flipImages.bind(1, coll);
        flipFiles.bind(1, coll);
        good = store::ok(flipImages.run()) && store::ok(flipFiles.run());
        store::Query moveImage(m_s,
                               "UPDATE Images SET ID = ?1, [Order] = CASE WHEN [Order] = ?2 THEN ?1"
                               " ELSE [Order] END WHERE ID = ?2");
        store::Query moveFile(m_s, "UPDATE FolderFiles SET Image = ?1 WHERE Image = ?2");
        for (size_t i = 0; good && i < order.size(); ++i) {
            // The i-th picture in date order gets first + (i + 1) * stride - 1; with stride 64
            // that is first + 63, first + 127, first + 191.
            const qint64 id = first + qint64(i + 1) * stride - 1;
            moveImage.bind(1, id).bind(2, -order[i]);
            moveFile.bind(1, id).bind(2, -order[i]);
            good = store::ok(moveImage.run()) && store::ok(moveFile.run());
            // Cancellation is checked every 1024 moves. A cancel rolls back the whole renumbering,
            // and the old IDs stay.
            if (i % 1024 == 0 && cancelled())
                good = false;
        }
    }
    // Any failure also rolls back the negation, so no negative IDs are left behind.
    if (!good) {
        m_s.rollback();
        return;
    }
    if (store::ok(m_s.commit()) && m_hooks.committed)
        m_hooks.committed();
}

ScanResult Pass::run()
{
    m_progressClock.start();
    // A collection ID outside the folder range is refused before the database is touched.
    if (!isFolderCollection(m_folder.collection)) {
        m_result.state = FolderState::Refused;
        return m_result;
    }
    struct stat root;
    const QByteArray rawRoot = QFile::encodeName(m_folder.path);
    // errno is cleared first. An empty or relative path, or a root that is not a folder, then
    // reads as Missing; EACCES from stat reads as Unreadable.
    errno = 0;
    if (m_folder.path.isEmpty() || !m_folder.path.startsWith(QLatin1Char('/'))
        || ::stat(rawRoot.constData(), &root) != 0 || !S_ISDIR(root.st_mode)) {
        m_result.state = errno == EACCES ? FolderState::Unreadable : FolderState::Missing;
        return m_result;
    }
    if (!store::ok(ensureFolderTables(m_s)) || !prepare()) {
        m_result.state = FolderState::Failed;
        return m_result;
    }
    {
        // A row put straight into Folders gets its collection.
        store::Query name(m_s, "INSERT OR IGNORE INTO Collections (ID, Name) VALUES (?1, ?2)");
        const int length = m_s.columnLength("Collections", "Name", store::CollectionNameLength);
        name.bind(1, m_folder.collection).bind(2, QDir(m_folder.path).dirName().left(length));
        name.run();
    }

    // A mount point whose disk is gone is an empty folder: that must not
    // wipe a library, so an empty top folder where pictures were counts as
    // not there.
    {
        DIR *d = ::opendir(rawRoot.constData());
        if (!d) {
            m_result.state = errno == ENOENT || errno == ENOTDIR ? FolderState::Missing : FolderState::Unreadable;
            return m_result;
        }
        bool empty = true;
        while (empty) {
            const dirent *de = ::readdir(d);
            if (!de)
                break;
            // Names starting with a dot do not count, so a folder holding only hidden entries
            // counts as empty.
            empty = de->d_name[0] == '.';
        }
        ::closedir(d);
        store::Query any(m_s, "SELECT 1 FROM FolderFiles WHERE Collection = ?1 LIMIT 1");
        any.bind(1, m_folder.collection);
        // An empty top folder with no stored rows is an ordinary empty collection and is scanned.
        if (empty && any.next()) {
            m_result.state = FolderState::Missing;
            return m_result;
        }
    }

    // An explicit stack holds the folders to read. Subfolders are pushed in reverse, so the first
    // by name is popped next.
    std::vector<std::pair<QByteArray, QString>> stack{{rawRoot, m_folder.path}};
    while (!stack.empty() && !cancelled() && !m_failed) {
        const auto [raw, path] = std::move(stack.back());
        stack.pop_back();
        std::vector<std::pair<QByteArray, QString>> subfolders;
        readFolder(raw, path, subfolders);
        // Depth first, in name order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            stack.push_back(std::move(*it));
    }
    m_result.cancelled = m_stopped;
    // Unseen folders are removed only after a full walk, because a cancelled or failed pass has
    // not read every folder.
    if (!m_result.cancelled && !m_failed)
        removeUnseenFolders();
    // Forces a commit of the last open batch.
    commitIfDue(true);
    // Renumbering is tried only when this pass added pictures and was not cancelled;
    // renumberIfNeeded still checks m_renumber.
    if (!m_result.cancelled && m_anyAdded)
        renumberIfNeeded();
    if (m_failed)
        m_result.state = FolderState::Failed;
    // The final report is always sent, with the picture count.
    reportProgress(true);
    return m_result;
}

} // namespace

QString fallbackTitle(const QString &album, std::optional<qint64> taken)
{
    // No date gives the album name alone, and an empty album gives the date alone.
    if (!taken)
        return album;
    // The date is taken in local time and written in the current locale, with the month spelt out.
    const QDate date = QDateTime::fromSecsSinceEpoch(*taken).date();
    const QString when = QLocale().toString(date, QStringLiteral("d MMMM yyyy"));
    return album.isEmpty() ? when : album + QStringLiteral(", ") + when;
}

ScanResult scanFolder(store::Session &session, const FolderRow &folder, const ScanHooks &hooks)
{
    // Each call builds a new Pass, so no state carries over from one scan to the next.
    return Pass(session, folder, hooks).run();
}

} // namespace folders
