// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleInstall.h"

#include "platform/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

#include <cstdio>

namespace {

const QString kDatabase = QStringLiteral("ORV.MDB");
const QString kProfile = QStringLiteral("ORVANE.INI");

// The message is optional. Each call replaces the text, so the caller sees the reason for the last
// step that ran.
void say(QString *message, const QString &text)
{
    if (message)
        *message = text;
}

// The folder the sample's database paths name: where it was installed.
QString installedRoot(const QString &sampleDir)
{
    // Reads DATABASE from the sample's own ORVANE.INI. A value of "/srv/orv/ORV.MDB" gives
    // "/srv/orv". Any other file name, or no value, gives empty, and the caller then reports
    // NoSample.
    const QString named = getPrivateProfileString(QStringLiteral("Settings"), QStringLiteral("DATABASE"), QString(),
                                                  sampleDir + QLatin1Char('/') + kProfile);
    if (named.isEmpty() || QFileInfo(named).fileName().compare(kDatabase, Qt::CaseInsensitive) != 0)
        return {};
    return QFileInfo(named).path();
}

// The connection and its statements, closed and finalised however relocate() ends.
struct CloseDatabase
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};

// Points every picture and song path under `from` at `to`.
bool relocate(const QString &database, const QString &from, const QString &to)
{
    // The handle is wrapped before rc is checked, because SQLite can hand back a connection even
    // when opening fails, and that connection must still be closed.
    sqlite3 *opened = nullptr;
    // No SQLITE_OPEN_CREATE is passed, so a missing file fails here instead of becoming an empty
    // database.
    const int rc = sqlite3_open_v2(database.toUtf8().constData(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, CloseDatabase> db(opened);
    if (rc != SQLITE_OK)
        return false;
    // Both updates share one transaction. If BEGIN fails, ok is false, so neither statement is
    // prepared and the transaction is rolled back.
    bool ok = sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The trailing slash keeps "/srv/orv" from matching "/srv/orvx/...". With from "/srv/orv" and
    // to "/home/u/d", "/srv/orv/pics/a.jpg" has prefix length 9; substr(FileName, 10) gives
    // "pics/a.jpg", and the result is "/home/u/d/pics/a.jpg".
    const QByteArray prefix = (from + QLatin1Char('/')).toUtf8();
    const QByteArray target = (to + QLatin1Char('/')).toUtf8();
    for (const char *sql : {"UPDATE Images SET FileName = ?2 || substr(FileName, ?3) "
                            "WHERE substr(FileName, 1, ?4) = ?1",
                            "UPDATE Songs SET FileName = ?2 || substr(FileName, ?3) "
                            "WHERE substr(FileName, 1, ?4) = ?1"}) {
        sqlite3_stmt *prepared = nullptr;
        ok = ok && sqlite3_prepare_v2(db.get(), sql, -1, &prepared, nullptr) == SQLITE_OK;
        const std::unique_ptr<sqlite3_stmt, FinalizeStatement> st(prepared);
        if (ok) {
            // substr counts characters; the paths are compared as UTF-8 text.
            const int length = QString::fromUtf8(prefix).size();
            sqlite3_bind_text(st.get(), 1, prefix.constData(), int(prefix.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st.get(), 2, target.constData(), int(target.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st.get(), 3, length + 1);
            sqlite3_bind_int(st.get(), 4, length);
            // Rows whose path does not start with the prefix are left unchanged.
            ok = sqlite3_step(st.get()) == SQLITE_DONE;
        }
    }
    // The result of COMMIT or ROLLBACK is combined with ok, so a failed commit also reports
    // failure.
    ok = sqlite3_exec(db.get(), ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    return ok;
}

bool nameDatabase(const QString &database, const QString &windowsDir)
{
    QDir().mkpath(windowsDir);
    return writePrivateProfileString(QStringLiteral("Settings"), QStringLiteral("DATABASE"), database,
                                     windowsDir + QLatin1Char('/') + kProfile);
}

} // namespace

QString InstalledSampleDir()
{
    // For example, an executable in /usr/bin gives /usr/share/orvane/sample.
    const QString dir
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvane/sample"));
    return QFileInfo(dir + QLatin1Char('/') + kDatabase).isFile() ? dir : QString();
}

SampleCopy CopySampleContent(const QString &sampleDir, const QString &dataDir, const QString &windowsDir,
                             QString *message)
{
    const QString from = installedRoot(sampleDir);
    if (sampleDir.isEmpty() || from.isEmpty() || !QFileInfo(sampleDir + QLatin1Char('/') + kDatabase).isFile()) {
        say(message, QStringLiteral("no sample content in ") + sampleDir);
        return SampleCopy::NoSample;
    }
    // The path is made absolute and clean, because it is written into both the database and
    // ORVANE.INI.
    const QString to = QDir::cleanPath(QDir(dataDir).absolutePath());
    const QString database = to + QLatin1Char('/') + kDatabase;
    if (!QDir().mkpath(to)) {
        say(message, QStringLiteral("cannot create ") + to);
        return SampleCopy::Failed;
    }
    // A second start waits up to two minutes here. Once it gets the lock it finds the database
    // below and returns AlreadyThere.
    QLockFile lock(to + QStringLiteral("/.sample.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(120000)) {
        say(message, QStringLiteral("another copy holds ") + lock.fileName());
        return SampleCopy::Failed;
    }
    if (QFileInfo::exists(database)) {
        // An earlier copy, or the user's own: named again, never replaced.
        if (!nameDatabase(database, windowsDir)) {
            say(message, QStringLiteral("cannot write ORVANE.INI in ") + windowsDir);
            return SampleCopy::Failed;
        }
        return SampleCopy::AlreadyThere;
    }

    // The work folder sits inside the data folder so each rename stays on one file system. When it
    // goes out of scope it is removed, taking with it whatever was not moved: files skipped at the
    // end, or everything after a failure.
    QTemporaryDir work(to + QStringLiteral("/.sample-XXXXXX"));
    if (!work.isValid()) {
        say(message, QStringLiteral("cannot create a work folder in ") + to);
        return SampleCopy::Failed;
    }
    const QDir source(sampleDir);
    QStringList files;
    QDirIterator it(sampleDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = source.relativeFilePath(it.next());
        // The sample's ORVANE.INI is left out; its DATABASE value names the installed folder, not
        // the user's.
        if (relative == kProfile)
            continue;
        const QString copy = work.filePath(relative);
        QDir().mkpath(QFileInfo(copy).path());
        // The installed files are read-only; the user's copies are theirs.
        if (!QFile::copy(it.filePath(), copy)
            || !QFile::setPermissions(copy,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)) {
            say(message, QStringLiteral("cannot copy ") + relative);
            return SampleCopy::Failed;
        }
        // The database is held back from the list so that it can be moved last.
        if (relative != kDatabase)
            files << relative;
    }
    if (!relocate(work.filePath(kDatabase), from, to)) {
        say(message, QStringLiteral("cannot point the sample database at ") + to);
        return SampleCopy::Failed;
    }
    // Moving the database last means its presence, which the next start checks, implies every
    // other file is already in place. A copy cut short earlier is therefore redone, and the files
    // it already moved are skipped.
    files << kDatabase;
    for (const QString &relative : files) {
        const QString target = to + QLatin1Char('/') + relative;
        // A file the user already has stays as it is.
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::rename(work.filePath(relative), target)) {
            say(message, QStringLiteral("cannot move ") + relative + QStringLiteral(" into ") + to);
            return SampleCopy::Failed;
        }
    }
    // The database is named only after every move has succeeded.
    if (!nameDatabase(database, windowsDir)) {
        say(message, QStringLiteral("cannot write ORVANE.INI in ") + windowsDir);
        return SampleCopy::Failed;
    }
    say(message, QStringLiteral("sample content copied to ") + to);
    return SampleCopy::Copied;
}
