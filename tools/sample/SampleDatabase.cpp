// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleDatabase.h"

#include "store/Schema.h"

#include <sqlite3.h>

#include <functional>

namespace {

// Prepares, binds, steps and finalises one statement.
bool run(sqlite3 *db, const char *sql, const std::function<void(sqlite3_stmt *)> &bind)
{
    // A failed prepare returns before `bind` runs, so the callback only ever sees a live
    // statement; the message is left on the connection for the caller's `fail()` to read.
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    bind(st);
    // Every statement here is a single INSERT, so success means exactly one step ending in
    // SQLITE_DONE; the statement is finalised on both outcomes.
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

void bindText(sqlite3_stmt *st, int i, const QString &text)
{
    // Only a null QString becomes SQL NULL; an empty but non-null string is stored as empty text.
    // `ImageRow::fileName` defaults to null, so rows held in the database get a NULL file name.
    if (text.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because `utf8` is destroyed
    // when this function returns.
    sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt *st, int i, const QByteArray &bytes)
{
    // Unlike text, any empty blob is stored as NULL, so a picture row with no encoded bytes has no
    // image column value.
    if (bytes.isEmpty())
        sqlite3_bind_null(st, i);
    else
        sqlite3_bind_blob(st, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

SampleDatabase::~SampleDatabase()
{
    // A database that was created but never committed is closed here with its transaction still
    // open, so SQLite rolls the rows back and nothing is kept.
    if (m_db)
        sqlite3_close(m_db);
}

bool SampleDatabase::fail()
{
    // Records the connection's current message when a handle exists, otherwise a fixed text; it
    // always returns false so callers can write `ok || fail()`.
    m_error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "cannot open the database");
    return false;
}

bool SampleDatabase::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
}

bool SampleDatabase::create(const QString &path)
{
    // Call order: `create` first, then any `add*` calls, then `commit`. Each `add*` uses `m_db`
    // and relies on the transaction opened here.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        return fail();
    for (const char *statement : store::SchemaStatements)
        if (!exec(statement))
            return false;
    // The schema is created outside the transaction; every row added afterwards goes into this one
    // open transaction until `commit`.
    return exec("BEGIN");
}

bool SampleDatabase::addCollection(int id, const QString &name)
{
    return run(m_db, "INSERT INTO Collections (ID, Name) VALUES (?, ?)",
               [&](sqlite3_stmt *st) {
                   sqlite3_bind_int(st, 1, id);
                   bindText(st, 2, name);
               })
        || fail();
}

bool SampleDatabase::addImage(const ImageRow &r)
{
    // `?1` appears twice, so the ID also fills `Order`; `Show` is fixed at 1 and `Frame` and
    // `Shadow` at 0, leaving ten bound parameters.
    return run(m_db,
               "INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Artist, Model,"
               " Effect, FrameNum, Background, Frame, Shadow, Image)"
               " VALUES (?1, ?2, ?1, 1, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, 0, ?10)",
               [&](sqlite3_stmt *st) {
                   sqlite3_bind_int(st, 1, r.id);
                   sqlite3_bind_int(st, 2, r.collection);
                   bindText(st, 3, r.fileName);
                   bindText(st, 4, r.title);
                   bindText(st, 5, r.artist);
                   bindText(st, 6, r.model);
                   sqlite3_bind_int(st, 7, r.effect);
                   sqlite3_bind_int(st, 8, r.frameNum);
                   sqlite3_bind_int(st, 9, r.background);
                   // Parameter 10 is the image blob; an empty `image` becomes NULL through
                   // `bindBlob`.
                   bindBlob(st, 10, r.image);
               })
        || fail();
}

bool SampleDatabase::addBackground(int id, const QByteArray &picture)
{
    return run(m_db, "INSERT INTO Backgrounds (ID, Background) VALUES (?, ?)",
               [&](sqlite3_stmt *st) {
                   sqlite3_bind_int(st, 1, id);
                   bindBlob(st, 2, picture);
               })
        || fail();
}

bool SampleDatabase::addPlaylist(int id, const QString &name)
{
    return run(m_db, "INSERT INTO Playlists (ID, Name) VALUES (?, ?)",
               [&](sqlite3_stmt *st) {
                   sqlite3_bind_int(st, 1, id);
                   bindText(st, 2, name);
               })
        || fail();
}

bool SampleDatabase::addSong(int id, int playlistId, const QString &fileName)
{
    return run(m_db, "INSERT INTO Songs (ID, PlaylistID, FileName) VALUES (?, ?, ?)",
               [&](sqlite3_stmt *st) {
                   sqlite3_bind_int(st, 1, id);
                   sqlite3_bind_int(st, 2, playlistId);
                   bindText(st, 3, fileName);
               })
        || fail();
}

bool SampleDatabase::commit()
{
    if (!exec("COMMIT"))
        return false;
    // `m_db` is cleared whatever `sqlite3_close` returns, so the destructor never closes the same
    // handle a second time.
    const bool ok = sqlite3_close(m_db) == SQLITE_OK;
    m_db = nullptr;
    return ok || fail();
}
