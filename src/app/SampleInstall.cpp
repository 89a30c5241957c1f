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

#include <cstdio>

namespace {

const QString kDatabase = QStringLiteral("ORV.MDB");
const QString kProfile = QStringLiteral("ORVANE.INI");

void say(QString *message, const QString &text)
{
    if (message)
        *message = text;
}

// The folder the sample's database paths name: where it was installed.
QString installedRoot(const QString &sampleDir)
{
    const QString named = getPrivateProfileString(QStringLiteral("Settings"), QStringLiteral("DATABASE"), QString(),
                                                  sampleDir + QLatin1Char('/') + kProfile);
    if (named.isEmpty() || QFileInfo(named).fileName().compare(kDatabase, Qt::CaseInsensitive) != 0)
        return {};
    return QFileInfo(named).path();
}

// Points every picture and song path under `from` at `to`.
bool relocate(const QString &database, const QString &from, const QString &to)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    const QByteArray prefix = (from + QLatin1Char('/')).toUtf8();
    const QByteArray target = (to + QLatin1Char('/')).toUtf8();
    for (const char *sql : {"UPDATE Images SET FileName = ?2 || substr(FileName, ?3) "
                            "WHERE substr(FileName, 1, ?4) = ?1",
                            "UPDATE Songs SET FileName = ?2 || substr(FileName, ?3) "
                            "WHERE substr(FileName, 1, ?4) = ?1"}) {
        sqlite3_stmt *st = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
        if (ok) {
            // substr counts characters; the paths are compared as UTF-8 text.
            const int length = QString::fromUtf8(prefix).size();
            sqlite3_bind_text(st, 1, prefix.constData(), int(prefix.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, target.constData(), int(target.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, length + 1);
            sqlite3_bind_int(st, 4, length);
            ok = sqlite3_step(st) == SQLITE_DONE;
        }
        sqlite3_finalize(st);
    }
    ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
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
    const QString to = QDir::cleanPath(QDir(dataDir).absolutePath());
    const QString database = to + QLatin1Char('/') + kDatabase;
    if (!QDir().mkpath(to)) {
        say(message, QStringLiteral("cannot create ") + to);
        return SampleCopy::Failed;
    }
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
        if (relative != kDatabase)
            files << relative;
    }
    if (!relocate(work.filePath(kDatabase), from, to)) {
        say(message, QStringLiteral("cannot point the sample database at ") + to);
        return SampleCopy::Failed;
    }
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
    if (!nameDatabase(database, windowsDir)) {
        say(message, QStringLiteral("cannot write ORVANE.INI in ") + windowsDir);
        return SampleCopy::Failed;
    }
    say(message, QStringLiteral("sample content copied to ") + to);
    return SampleCopy::Copied;
}
