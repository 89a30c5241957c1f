// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleBuilder.h"

#include "SampleCatalogue.h"
#include "SampleDatabase.h"
#include "SampleTexts.h"
#include "SampleWeb.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>

#include <cstdio>
#include <optional>

namespace {

// The database's file name. `generate` creates it inside the work folder, `buildSample` moves it
// into the data folder as the very last file, and ORVANE.INI names it under `root`.
const QString DatabaseFile = QStringLiteral("ORV.MDB");

// Writes files under one root folder from pool threads and collects failures as text. Each task
// writes its own path, so only the error list needs the mutex.
class Writer
{
public:
    explicit Writer(const QString &root)
        : m_root(root)
    { }

    void write(const QString &relative, const QByteArray &bytes)
    {
        // `relative` may hold subfolders, for example "Music/Waves/HarpPrelude.wav", so the parent
        // folders are made before the file is opened.
        const QString path = m_root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // Empty bytes count as a failure: an encoder that produced nothing is reported rather than
        // left behind as an empty file.
        if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write ") + relative);
    }

    void fail(const QString &what)
    {
        QMutexLocker lock(&m_mutex);
        m_errors << what;
    }

    // Takes no lock. Every caller here reads it only after `waitForDone`, when no task can still
    // append.
    QStringList errors() const { return m_errors; }

private:
    QString m_root;
    QMutex m_mutex;
    QStringList m_errors;
};

// Temporary folders a killed run left behind; only ever our own names.
void removeStaleWorkFolders(const QString &dataDir)
{
    // `QDir::Hidden` is needed because the names begin with a dot, as in the `.sample-XXXXXX`
    // template. Both callers hold the data folder's lock, so the folders found belong to runs that
    // no longer hold it.
    const QDir dir(dataDir);
    for (const QString &name : dir.entryList({QStringLiteral(".sample-*")}, QDir::Dirs | QDir::Hidden))
        QDir(dir.filePath(name)).removeRecursively();
}

// Renders and encodes everything on the thread pool, then writes the database
// (with the final paths) into `work`.
bool generate(const QString &work, const QString &dataDir, const QStringList &photos, QString *message)
{
    // `dataDir` here is the root that `buildSample` passes, so the rows and song paths name the
    // final location, not the work folder.
    Catalogue cat = sampleCatalogue(dataDir, photos);
    // Sized up front so that each background task writes only its own slot, with no lock and no
    // reallocation while tasks run.
    QList<QByteArray> backgrounds(cat.backgrounds.size());
    Writer writer(work);
    QThreadPool pool;

    // Photo entries have no encoder; their rows already name the photo file where it lies, so
    // nothing is written for them. The loop takes entries by reference because stored kinds put
    // their bytes into `p.row.image`.
    for (PictureSpec &p : cat.pictures) {
        if (!p.encode)
            continue;
        // The tasks capture by reference. This holds only because `waitForDone` runs before `cat`,
        // `writer` and `web` go out of scope.
        pool.start([&p, &writer] {
            QByteArray bytes = p.encode();
            // There are three outcomes: empty bytes are a failure, an entry without a file keeps
            // the bytes for the database, and any other entry becomes a file.
            if (bytes.isEmpty())
                writer.fail(QStringLiteral("cannot encode ") + p.row.title);
            else if (p.relativeFile.isEmpty())
                p.row.image = std::move(bytes);
            else
                writer.write(p.relativeFile, bytes);
        });
    }
    for (int i = 0; i < cat.backgrounds.size(); ++i)
        pool.start([&, i] { backgrounds[i] = cat.backgrounds[i].encode(); });
    for (const SongSpec &s : cat.songs)
        pool.start([&s, &writer] { writer.write(s.relativeFile, s.encode()); });
    // Kept in a named local because the tasks hold references to its elements.
    const QList<WebFile> web = webPageFiles(cat);
    for (const WebFile &f : web)
        pool.start([&f, &writer] { writer.write(f.relativePath, f.make()); });
    // Written on this thread while the pool runs; `Writer` tolerates that because only its error
    // list is shared.
    writer.write(QStringLiteral("THEMEPK.TXT"), themePackCatalogue());
    pool.waitForDone();

    // Background tasks report nothing themselves, so their empty results are turned into errors
    // here, once all tasks are done.
    for (int i = 0; i < backgrounds.size(); ++i)
        if (backgrounds[i].isEmpty())
            writer.fail(QStringLiteral("cannot encode background %1").arg(cat.backgrounds[i].id));
    // Any failed file stops the run before the database exists. The caller's temporary folder is
    // then removed with everything in it.
    if (!writer.errors().isEmpty()) {
        *message = writer.errors().join(QLatin1String("; "));
        return false;
    }

    SampleDatabase db;
    // Each step runs only while `ok` is still true, so after the first failure no further rows are
    // added and nothing is committed.
    bool ok = db.create(work + QLatin1Char('/') + DatabaseFile);
    for (const auto &[id, name] : cat.collections)
        ok = ok && db.addCollection(id, name);
    for (const PictureSpec &p : cat.pictures)
        ok = ok && db.addImage(p.row);
    for (int i = 0; i < backgrounds.size(); ++i)
        ok = ok && db.addBackground(cat.backgrounds[i].id, backgrounds[i]);
    for (const auto &[id, name] : cat.playlists)
        ok = ok && db.addPlaylist(id, name);
    for (const SongSpec &s : cat.songs)
        ok = ok && db.addSong(s.id, s.playlist, dataDir + QLatin1Char('/') + s.relativeFile);
    ok = ok && db.commit();
    if (!ok)
        *message = QStringLiteral("cannot write the database: ") + db.error();
    return ok;
}

// `rename` does not cross file systems. The work folders are made inside the data folder, so
// source and target share one volume.
bool moveInto(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).path());
    // rename(2) replaces an existing file in one step.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// An earlier generator's web page is brought up to date (its pictures and
// help copy with it) when the page differs from this generator's; nothing
// else of the data folder is touched. Runs under the generator lock.
bool refreshWebPage(const QString &dataDir, const QStringList &photos, bool *updated, QString *message)
{
    *updated = false;
    // Byte-for-byte comparison with this generator's page. A page that is missing or unreadable
    // counts as out of date and is written again.
    QFile current(dataDir + QStringLiteral("/WEB/ORVANE.HTM"));
    if (current.open(QIODevice::ReadOnly) && current.readAll() == webPageText())
        return true;
    current.close();
    removeStaleWorkFolders(dataDir);
    // Made inside the data folder, like the one in `buildSample`, so that `moveInto` can rename
    // into place.
    QTemporaryDir work(dataDir + QStringLiteral("/.sample-XXXXXX"));
    if (!work.isValid()) {
        *message = QStringLiteral("cannot create a work folder in ") + dataDir;
        return false;
    }
    // The catalogue is built with `dataDir` itself, so the rebuilt web files name the data folder.
    const Catalogue cat = sampleCatalogue(dataDir, photos);
    const QList<WebFile> web = webPageFiles(cat);
    Writer writer(work.path());
    QThreadPool pool;
    for (const WebFile &f : web)
        pool.start([&f, &writer] { writer.write(f.relativePath, f.make()); });
    pool.waitForDone();
    if (!writer.errors().isEmpty()) {
        *message = writer.errors().join(QLatin1String("; "));
        return false;
    }
    // The page last, so an interrupted refresh is done again next time.
    QList<WebFile> order = web;
    // The stable partition moves the page to the end and keeps the others in order, for example
    // [A, ORVANE.HTM, B] becomes [A, B, ORVANE.HTM]. Because the check above looks only at the
    // page, a refresh cut short before the page is moved is repeated in full.
    std::stable_partition(order.begin(), order.end(),
                          [](const WebFile &f) { return f.relativePath != QLatin1String("WEB/ORVANE.HTM"); });
    for (const WebFile &f : order) {
        if (!moveInto(work.filePath(f.relativePath), dataDir + QLatin1Char('/') + f.relativePath)) {
            *message = QStringLiteral("cannot move ") + f.relativePath + QStringLiteral(" into ") + dataDir;
            return false;
        }
    }
    *updated = true;
    return true;
}

} // namespace

SampleResult buildSample(const SampleOptions &options, QString *message)
{
    // Made absolute and cleaned so that the lock, the work folder and the database path all agree.
    const QString dataDir = QDir::cleanPath(QDir(options.dataDir).absolutePath());
    const QString windowsDir = QDir::cleanPath(QDir(options.windowsDir).absolutePath());
    const QString database = dataDir + QLatin1Char('/') + DatabaseFile;
    // Content made for installation names the folder it will be installed
    // to, not the staging folder it is written into.
    const QString root = options.root.isEmpty() ? dataDir : QDir::cleanPath(options.root);

    // Returns nothing when there is no database, or when `force` allows replacing it. Otherwise it
    // returns the result to stop with, and sets the message to match.
    auto present = [&]() -> std::optional<SampleResult> {
        if (!QFileInfo::exists(database))
            return std::nullopt;
        if (options.ifMissing) {
            *message = database + QStringLiteral(" is present; nothing to do");
            return SampleResult::AlreadyPresent;
        }
        if (!options.force) {
            *message = database + QStringLiteral(" exists; use --force to replace it");
            return SampleResult::Refused;
        }
        return std::nullopt;
    };
    // --if-missing goes on to the lock: a present database may have an
    // out-of-date web page beside it.
    if (!options.ifMissing)
        if (auto r = present())
            return *r;

    // The lock file and the work folder both live inside the data folder, so it must exist first.
    if (!QDir().mkpath(dataDir)) {
        *message = QStringLiteral("cannot create ") + dataDir;
        return SampleResult::Failed;
    }
    // One generator at a time per data folder; a second one waits, then
    // finds the database the first one made.
    QLockFile lock(dataDir + QStringLiteral("/.sample.lock"));
    // With a stale time of zero, age alone does not make the lock stale, so a long generation
    // keeps it.
    lock.setStaleLockTime(0);
    // Waits up to 120000 ms, two minutes, for another generator to finish.
    if (!lock.tryLock(120000)) {
        // With the database there the content is usable: the web page only
        // stays as it is (a read-only folder, say).
        if (auto r = present(); r && *r == SampleResult::AlreadyPresent) {
            *message += QStringLiteral("; web page not checked: cannot lock ") + lock.fileName();
            return *r;
        }
        *message = QStringLiteral("another generator holds ") + lock.fileName();
        return SampleResult::Failed;
    }
    // Checked again under the lock. A run that waited now finds the database the first run made.
    // With `force` the result is empty, and generation goes on.
    if (auto r = present()) {
        if (*r == SampleResult::AlreadyPresent) {
            bool updated = false;
            QString why;
            // A failed refresh still returns `AlreadyPresent`, because the content is usable; only
            // the message tells of the failure.
            if (!refreshWebPage(dataDir, options.photos, &updated, &why))
                *message += QStringLiteral("; web page not brought up to date: ") + why;
            else if (updated)
                *message = database + QStringLiteral(" is present; web page brought up to date");
        }
        return *r;
    }
    removeStaleWorkFolders(dataDir);

    QTemporaryDir work(dataDir + QStringLiteral("/.sample-XXXXXX"));
    if (!work.isValid()) {
        *message = QStringLiteral("cannot create a work folder in ") + dataDir;
        return SampleResult::Failed;
    }
    // Given `root`, not `dataDir`, so that staged content names its install folder.
    if (!generate(work.path(), root, options.photos, message))
        return SampleResult::Failed;

    QDirIterator it(work.path(), QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << QDir(work.path()).relativeFilePath(it.next());
    // Taken out of the list so that it can be moved last.
    files.removeOne(DatabaseFile);
    for (const QString &rel : files) {
        if (!moveInto(work.filePath(rel), dataDir + QLatin1Char('/') + rel)) {
            *message = QStringLiteral("cannot move ") + rel + QStringLiteral(" into ") + dataDir;
            return SampleResult::Failed;
        }
    }
    // The INI entry is written before the database is moved. A failure here therefore leaves no
    // database, and the next run builds everything again. The `mkpath` result is not checked; a
    // folder that could not be made shows up as a failed INI write.
    QDir().mkpath(windowsDir);
    if (!writePrivateProfileString(QStringLiteral("Settings"), QStringLiteral("DATABASE"),
                                   root + QLatin1Char('/') + DatabaseFile,
                                   windowsDir + QStringLiteral("/ORVANE.INI"))) {
        *message = QStringLiteral("cannot write ORVANE.INI in ") + windowsDir;
        return SampleResult::Failed;
    }
    // Its arrival marks a complete run, since every other file is already in place.
    if (!moveInto(work.filePath(DatabaseFile), database)) {
        *message = QStringLiteral("cannot move the database into ") + dataDir;
        return SampleResult::Failed;
    }
    *message = QStringLiteral("sample content written to ") + dataDir;
    return SampleResult::Built;
}
