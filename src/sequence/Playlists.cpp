// SPDX-License-Identifier: GPL-3.0-or-later
#include "Playlists.h"

#include "kit/SoundControl.h"
#include "store/Database.h"
#include "store/Identifiers.h"

namespace sequence {

namespace {

// Prompts put CR LF between their two lines. ID, Name and FileName are the column names read and
// written in the Playlists and Songs tables.
const QString kCrLf = QStringLiteral("\r\n");
const QString kID = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");
const QString kFileName = QStringLiteral("FileName");

} // namespace

Playlists::Playlists(SoundControl &sound, PlaylistPrompts prompts, QObject *parent)
    : QObject(parent)
    , m_sound(sound)
    , m_prompts(std::move(prompts))
{
    // Choosing a row, and any change of the combo's text, shows its songs.
    connect(&m_playlistList, &store::BoundListModel::boundValueChanged, this, [this] { choosePlaylist(); });
}

// Tests the whole text, folders included. "tune.wav" becomes "TUNE.WAV" and is Wave, while
// "/wavs/a.mid" also counts as Wave. Anything without "WAV" is Midi.
int Playlists::soundKind(const QString &path)
{
    return path.toUpper().contains(QLatin1String("WAV")) ? SoundControl::Wave : SoundControl::Midi;
}

// ("/music", "a.mid") and ("/music/", "a.mid") both give "/music/a.mid". An empty folder gives
// "/a.mid".
QString Playlists::joinPath(const QString &folder, const QString &fileName)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

// Songs are bound with an empty record source, so the song list stays empty until setSongQuery
// runs. Only the playlists' refresh status is returned.
store::Status Playlists::load(const QString &databaseName)
{
    m_playlists.setDatabaseName(databaseName);
    m_playlists.setRecordSource(QStringLiteral("Playlists"));
    const store::Status s = m_playlists.refresh();
    m_playlistList.reload();
    m_songs.setDatabaseName(databaseName);
    m_songs.setRecordSource({});
    m_songs.refresh();
    m_songList.reload();
    return s;
}

// With no playlist chosen, the query asks for PlaylistID 0. If SqlText gives no text for the bound
// value, the same query for 0 is used.
void Playlists::setSongQuery()
{
    const QString bound = m_playlistList.boundValue();
    m_songs.setRecordSource(store::SqlText(QStringLiteral("Select * from Songs WHERE [PlaylistID]="))
                                .number(bound.isEmpty() ? QStringLiteral("0") : bound)
                                .text()
                                .value_or(QStringLiteral("Select * from Songs WHERE [PlaylistID]=0")));
    m_songs.refresh();
}

// songButtonsEnabledChanged is emitted the first time only, since nothing here sets m_songButtons
// back to false.
void Playlists::choosePlaylist()
{
    setSongQuery();
    m_songList.reload();
    if (!m_songButtons) {
        m_songButtons = true;
        Q_EMIT songButtonsEnabledChanged(true);
    }
}

// If the field's size is unknown, the whole text is kept. With size 50, a 60-character name keeps
// its first 50 characters.
QString Playlists::cutToField(store::RecordSet &rs, const QString &field, const QString &text) const
{
    const int size = rs.fieldSize(field).value_or(int(text.size()));
    return text.left(size);
}

void Playlists::newPlaylist()
{
    // A New whose write failed leaves its name, with an empty owner, to be offered again;
    // otherwise "None" is proposed.
    const bool again = m_hasUnsavedName && m_unsavedNameOf.isEmpty();
    const std::optional<QString> name
        = m_prompts.input(QStringLiteral("Playlist Name"),
                          QStringLiteral("Enter a name for the playlist") + kCrLf + QStringLiteral("below."),
                          again ? m_unsavedName : QStringLiteral("None"));
    if (!name || name->isEmpty())
        return;
    // Shared so the completion can choose the row whose ID the write picked.
    auto id = std::make_shared<qint64>(0);
    m_writer->write(
        [this, name = *name, id](int wait) {
            store::BusyTimeoutScope quick(m_playlists.recordset(), wait);
            // The refresh comes first, so nextIdentifier sees rows added since this list was read.
            store::Status s = m_playlists.refresh();
            if (!store::ok(s))
                return s;
            store::RecordSet &rs = m_playlists.recordset();
            const std::optional<qint64> next = store::nextIdentifier(rs);
            if (!next)
                return store::Status::Overflow;
            *id = *next;
            s = rs.addNew();
            if (store::ok(s))
                s = rs.setField(kID, qlonglong(*next));
            // A name longer than the field is cut to it rather than refused by
            // the store and lost.
            if (store::ok(s))
                s = rs.setField(kName, cutToField(rs, kName, name));
            if (store::ok(s))
                s = rs.update();
            // A failed step cancels the pending add, so the record set is not left mid-add.
            if (!store::ok(s))
                rs.cancelUpdate();
            return s;
        },
        [this, name = *name, id](store::Status s) {
            // A failed write keeps the name for the next New. The completion runs whatever the
            // status and rereads the list.
            noteName(s, QString(), name);
            m_playlists.requery();
            m_playlistList.reload();
            if (store::ok(s))
                m_playlistList.setBoundValue(QString::number(*id));
        });
}

void Playlists::noteName(store::Status s, const QString &of, const QString &name)
{
    // Only the flag decides whether the name is offered again; the owner and the name are stored
    // on success too.
    m_hasUnsavedName = !store::ok(s);
    m_unsavedNameOf = of;
    m_unsavedName = name;
}

void Playlists::renamePlaylist()
{
    const QString bound = m_playlistList.boundValue();
    if (bound.isEmpty())
        return;
    store::RecordSet &rs = m_playlists.recordset();
    // The lookup before the prompt supplies the current name. An ID not found in the loaded
    // records ends here, with no prompt.
    rs.findFirst(QStringLiteral("ID =") + bound);
    if (rs.noMatch() || rs.eof() || rs.bof())
        return;
    const QString id = rs.field(kID).toString();
    // Offers the failed name again only when it was typed for this same playlist.
    const bool again = m_hasUnsavedName && m_unsavedNameOf == id;
    const std::optional<QString> name = m_prompts.input(
        QStringLiteral("Rename a Playlist"), QStringLiteral("Rename the playlist") + kCrLf + QStringLiteral("below."),
        again ? m_unsavedName : rs.field(kName).toString());
    // On cancel, the list is reread and the same playlist chosen again.
    if (!name || name->isEmpty()) {
        m_playlists.requery();
        m_playlistList.reload();
        m_playlistList.setBoundValue(id);
        return;
    }
    m_writer->write(
        [this, id, name = *name](int wait) {
            store::BusyTimeoutScope quick(m_playlists.recordset(), wait);
            store::Status s = m_playlists.refresh();
            store::RecordSet &stored = m_playlists.recordset();
            if (store::ok(s))
                s = stored.findFirst(QStringLiteral("ID =") + id);
            if (store::ok(s) && (stored.noMatch() || stored.eof() || stored.bof()))
                return store::Status::Ok; // deleted meanwhile: nothing to rename
            if (store::ok(s))
                s = stored.edit();
            if (store::ok(s))
                s = stored.setField(kName, cutToField(stored, kName, name));
            if (store::ok(s))
                s = stored.update();
            if (!store::ok(s))
                stored.cancelUpdate();
            return s;
        },
        [this, id, name = *name](store::Status s) {
            // The same playlist is chosen again after the write, stored or not.
            noteName(s, id, name);
            m_playlists.requery();
            m_playlistList.reload();
            m_playlistList.setBoundValue(id);
        });
}

void Playlists::deletePlaylist()
{
    const QString bound = m_playlistList.boundValue();
    if (bound.isEmpty())
        return;
    // The confirmation shows the playlist's text as listed, in brackets.
    const QString shown = m_playlistList.textAt(m_playlistList.currentRow());
    if (!m_prompts.yesNo(QStringLiteral("Remove a Playlist"),
                         QStringLiteral("Remove the playlist?") + kCrLf + QLatin1Char('[') + shown + QLatin1Char(']')))
        return;
    const auto songs = store::SqlText(QStringLiteral("DELETE * from Songs WHERE [PlaylistID] =")).number(bound).text();
    const auto list = store::SqlText(QStringLiteral("DELETE * from Playlists WHERE [ID] = ")).number(bound).text();
    // If SqlText cannot build either statement from the bound value, nothing is deleted.
    if (!songs || !list)
        return;
    // Songs and playlist go together or not at all: no songs are left
    // behind without their playlist.
    m_writer->write(
        [this, statements = QStringList{*songs, *list}](int wait) {
            return store::executeDirectAll(m_playlists.databaseName(), statements, nullptr, wait);
        },
        [this](store::Status) {
            // The status is ignored: the lists are reread whether the deletion happened or not.
            m_playlists.requery();
            m_playlistList.reload();
            // The chosen playlist is gone: its songs leave the list too.
            setSongQuery();
            m_songList.reload();
        });
}

void Playlists::addSong()
{
    // Only into a playlist that exists, and only a chosen file.
    const QString playlist = m_playlistList.boundValue();
    // An empty or non-numeric bound value gives no ID, so nothing is added.
    const std::optional<qint64> playlistId = store::parseWholeNumber(playlist);
    if (!playlistId || m_fileName.isEmpty())
        return;
    // Rereads the playlists so a playlist deleted elsewhere is not added to.
    m_playlists.requery();
    store::RecordSet &lists = m_playlists.recordset();
    lists.findFirst(QStringLiteral("ID =") + playlist);
    if (lists.noMatch() || lists.eof() || lists.bof())
        return;

    const QString path = joinPath(m_fileFolder, m_fileName);
    // Switches to the whole Songs table to read the FileName field's size. This replaces the
    // chosen playlist's query until setSongQuery restores it.
    m_songs.setRecordSource(QStringLiteral("Songs"));
    m_songs.refresh();
    // An unknown size counts as room for the path. With room 255, a 300-character path gets the
    // notice and is not added.
    const int room = m_songs.recordset().fieldSize(kFileName).value_or(int(path.size()));
    if (path.size() > room) {
        // A cut path would name another file; say so instead.
        if (m_prompts.info)
            m_prompts.info(QStringLiteral("Add a song"),
                           QStringLiteral("The path of this file is longer than %1 characters, so it cannot be "
                                          "kept in a playlist:")
                                   .arg(room)
                               + kCrLf + path);
        // Brings back the one-playlist query that the size check replaced.
        setSongQuery();
        m_songList.reload();
        return;
    }
    m_writer->write(
        [this, path, playlistId = *playlistId](int wait) {
            store::BusyTimeoutScope quick(m_songs.recordset(), wait);
            // Set again inside the write, because by the time it runs the source may hold the
            // one-playlist query again.
            m_songs.setRecordSource(QStringLiteral("Songs"));
            store::Status s = m_songs.refresh();
            if (!store::ok(s))
                return s;
            store::RecordSet &rs = m_songs.recordset();
            // Taken over the whole Songs table, so song IDs do not repeat across playlists.
            const std::optional<qint64> id = store::nextIdentifier(rs);
            if (!id)
                return store::Status::Overflow;
            s = rs.addNew();
            if (store::ok(s))
                s = rs.setField(kID, qlonglong(*id));
            if (store::ok(s))
                s = rs.setField(QStringLiteral("PlaylistID"), qlonglong(playlistId));
            if (store::ok(s))
                s = rs.setField(kFileName, path);
            if (store::ok(s))
                s = rs.update();
            if (!store::ok(s))
                rs.cancelUpdate();
            return s;
        },
        [this](store::Status) {
            // Whatever the status, the list goes back to the chosen playlist's songs.
            setSongQuery();
            m_songList.reload();
        });
}

void Playlists::removeSong()
{
    const QString bound = m_songList.boundValue();
    if (bound.isEmpty())
        return;
    store::RecordSet &rs = m_songs.recordset();
    rs.findFirst(QStringLiteral("ID =") + bound);
    // Never the record the cursor happened to stand on.
    if (rs.noMatch() || rs.eof() || rs.bof())
        return;
    if (!m_prompts.yesNo(QStringLiteral("Remove a song"),
                         QStringLiteral("Remove song from playlist?") + kCrLf + QLatin1Char('[')
                             + rs.field(kFileName).toString() + QLatin1Char(']')))
        return;
    m_writer->write(
        [this, bound](int wait) {
            store::BusyTimeoutScope quick(m_songs.recordset(), wait);
            store::Status s = m_songs.refresh();
            store::RecordSet &stored = m_songs.recordset();
            if (store::ok(s))
                s = stored.findFirst(QStringLiteral("ID =") + bound);
            if (store::ok(s) && (stored.noMatch() || stored.eof() || stored.bof()))
                return store::Status::Ok; // gone already
            if (store::ok(s))
                s = stored.deleteRecord();
            return s;
        },
        [this](store::Status) {
            // Status ignored: the list is reread either way.
            m_songs.requery();
            m_songList.reload();
        });
}

void Playlists::setFileSelection(const QString &folder, const QString &fileName)
{
    m_fileFolder = folder;
    m_fileName = fileName;
}

void Playlists::chooseSong()
{
    // Only a positive song ID counts as a choice.
    const std::optional<qint64> id = store::parseWholeNumber(m_songList.boundValue());
    if (!id || *id <= 0)
        return;
    // The signal fires only when the set first becomes enabled.
    if (!m_transport[PlaylistSet].enabled) {
        m_transport[PlaylistSet].enabled = true;
        Q_EMIT transportChanged(PlaylistSet);
    }
    // If Play is down, putting Stop down stops the sound. A click never starts playback.
    if (!m_transport[PlaylistSet].stop)
        putDown(PlaylistSet, Stop);
}

void Playlists::chooseFile()
{
    // With no file chosen, the file transport stays as it is.
    if (m_fileName.isEmpty())
        return;
    if (!m_transport[FileSet].enabled) {
        m_transport[FileSet].enabled = true;
        Q_EMIT transportChanged(FileSet);
    }
    if (!m_transport[FileSet].stop)
        putDown(FileSet, Stop);
}

void Playlists::press(int set, Button button)
{
    // Sets other than 0 and 1 are ignored.
    if (set != PlaylistSet && set != FileSet)
        return;
    if (button == Pause) {
        // Pause down: raise sends Resume. Pause up: putDown sends Pause.
        if (m_transport[size_t(set)].pause)
            raise(set, Pause);
        else
            putDown(set, Pause);
        return;
    }
    putDown(set, button);
}

void Playlists::putDown(int set, Button button)
{
    // Each case returns early when its button is already down, so no command or signal repeats.
    Transport &t = m_transport[size_t(set)];
    switch (button) {
    case Play:
        if (t.play)
            return;
        t.play = true;
        t.stop = false; // coming up does nothing
        Q_EMIT transportChanged(set);
        // The signal comes before playback starts, with Stop already up.
        startPlaying(set);
        break;
    case Stop:
        if (t.stop)
            return;
        // Play comes up, which would put Stop down: this is that.
        t.stop = true;
        t.play = false;
        Q_EMIT transportChanged(set);
        // Stop leaves Pause as it is.
        m_sound.setCommand(SoundControl::Stop);
        break;
    case Pause:
        if (t.pause)
            return;
        t.pause = true;
        Q_EMIT transportChanged(set);
        m_sound.setCommand(SoundControl::Pause);
        break;
    }
}

void Playlists::raise(int set, Button button)
{
    Transport &t = m_transport[size_t(set)];
    // Only a down Pause can come up; for any other button nothing happens.
    if (button == Pause && t.pause) {
        t.pause = false;
        Q_EMIT transportChanged(set);
        m_sound.setCommand(SoundControl::Resume);
    }
}

void Playlists::startPlaying(int set)
{
    QString path;
    if (set == FileSet) {
        // The file set plays the browser's chosen file, or an empty path when none is chosen.
        path = m_fileName.isEmpty() ? QString() : joinPath(m_fileFolder, m_fileName);
    } else {
        // The playlist set plays the song list's text at its current row.
        path = m_songList.textAt(m_songList.currentRow());
    }
    // The file set's kind comes from the bare file name, the playlist set's from the full path.
    m_sound.setKind(soundKind(set == FileSet ? m_fileName : path));
    m_sound.setFileName(path);
}

void Playlists::playbackFinished()
{
    Transport &list = m_transport[PlaylistSet];
    // Acts only when Play is down and Pause up. Stop goes down first, which sends Stop to the
    // sound control.
    if (!list.pause && list.play) {
        putDown(PlaylistSet, Stop);
        const QString bound = m_songList.boundValue();
        if (!bound.isEmpty()) {
            store::RecordSet &rs = m_songs.recordset();
            // Steps to the record after the bound song. With songs 4, 7 and 9 and song 9 bound,
            // moveNext reaches eof and moveFirst gives 4.
            rs.findFirst(QStringLiteral("ID =") + bound);
            if (rs.noMatch())
                rs.moveFirst(); // the song was removed meanwhile: start again
            else
                rs.moveNext();
            if (rs.eof())
                rs.moveFirst();
            // An empty song list leaves the playlist stopped.
            if (!rs.eof() && !rs.bof()) {
                m_songList.setBoundValue(rs.field(kID).toString());
                putDown(PlaylistSet, Play);
            }
        }
    }
    Transport &file = m_transport[FileSet];
    // The file transport plays one file: at its end only Stop goes down.
    if (!file.pause && file.play)
        putDown(FileSet, Stop);
}

void Playlists::unload()
{
    // Closes the sound control whatever either transport shows.
    m_sound.setCommand(SoundControl::Close);
}

} // namespace sequence
