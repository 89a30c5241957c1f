// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/StoreWriter.h"
#include "store/BoundListModel.h"
#include "store/DataSource.h"
#include "store/Status.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class SoundControl;

namespace sequence {

// The boxes the Playlist Editor asks with; the window hands in the
// program's prompter, tests a script.
struct PlaylistPrompts
{
    std::function<std::optional<QString>(const QString &title, const QString &prompt, const QString &proposed)> input;
    std::function<bool(const QString &title, const QString &text)> yesNo;
    std::function<void(const QString &title, const QString &text)> info;
};

// The Playlist Editor without its widgets: the playlists and their songs,
// and the two transports (0: the chosen playlist, 1: the file chosen in the
// file browser) on one sound control.
class Playlists : public QObject
{
    Q_OBJECT
public:
    enum Button { Play, Pause, Stop };
    static constexpr int PlaylistSet = 0;
    static constexpr int FileSet = 1;

    // One set of ribbon buttons: Play and Stop form a group (exactly one is
    // down), Pause toggles by itself.
    struct Transport
    {
        bool play = false;
        bool pause = false;
        bool stop = true;
        bool enabled = false;
    };

    Playlists(SoundControl &sound, PlaylistPrompts prompts, QObject *parent = nullptr);

    // How writes meet a busy database; by default one plain try. The window
    // hands in its patient writer.
    void setWriter(config::StoreWriter *writer) { m_writer = writer ? writer : &m_immediate; }

    // Binds both data sources; the playlist list is read, the song list stays
    // empty until a playlist is chosen.
    store::Status load(const QString &databaseName);

    store::BoundListModel &playlistList() { return m_playlistList; }
    store::BoundListModel &songList() { return m_songList; }
    store::DataSource &songSource() { return m_songs; }

    // A playlist was picked, or the combo's text changed.
    void choosePlaylist();
    bool songButtonsEnabled() const { return m_songButtons; }

    void newPlaylist();
    void renamePlaylist();
    void deletePlaylist();
    // Adds `fileName` of `folder` (what the file browser shows) to the chosen
    // playlist.
    void addSong();
    void removeSong();

    // What the file browser shows: its folder and the chosen file ("" when
    // none is chosen).
    void setFileSelection(const QString &folder, const QString &fileName);
    QString fileFolder() const { return m_fileFolder; }
    // Clicks in the song list and in the file list.
    void chooseSong();
    void chooseFile();

    const Transport &transport(int set) const { return m_transport[size_t(set)]; }
    // A button pressed by the user: Play and Stop go down (a button already
    // down stays down), Pause toggles.
    void press(int set, Button button);
    // The sound control reports the end of a file.
    void playbackFinished();
    // Program end: the sound control is closed.
    void unload();

    // A file counts as wave audio when its upper-cased text holds "WAV".
    static int soundKind(const QString &path);
    static QString joinPath(const QString &folder, const QString &fileName);

Q_SIGNALS:
    void transportChanged(int set);
    void songButtonsEnabledChanged(bool enabled);

private:
    void putDown(int set, Button button);
    void raise(int set, Button button);
    void startPlaying(int set);
    void setSongQuery();
    void noteName(store::Status s, const QString &of, const QString &name);
    QString cutToField(store::RecordSet &rs, const QString &field, const QString &text) const;

    SoundControl &m_sound;
    PlaylistPrompts m_prompts;
    config::ImmediateWriter m_immediate;
    config::StoreWriter *m_writer = &m_immediate;
    // A name typed for New or Rename that could not be stored: offered again
    // by the next New (id empty) or Rename of that playlist.
    QString m_unsavedName;
    QString m_unsavedNameOf;
    bool m_hasUnsavedName = false;
    store::DataSource m_playlists;
    store::DataSource m_songs;
    store::BoundListModel m_playlistList{&m_playlists};
    store::BoundListModel m_songList{&m_songs};
    QString m_fileFolder;
    QString m_fileName;
    bool m_songButtons = false;
    std::array<Transport, 2> m_transport{};
};

} // namespace sequence
