// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Playlists.h"

#include <QListWidget>
#include <QWidget>

#include <array>
#include <memory>

struct AppContext;
class FxLabel;
class QComboBox;
class QListView;
class QPushButton;
class QToolButton;
class SoundControl;

namespace config {
struct HelpContext;
}

namespace sequence {

// The folder list of the file browser: the folder above and the folders
// inside the current one; a double click (or Enter) opens a folder.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);
    QString path() const { return m_path; }
    void setPath(const QString &path);

Q_SIGNALS:
    void pathChanged(const QString &path);

private:
    void open(QListWidgetItem *item);
    QString m_path;
};

// The file list: the sound files (*.mid, *.wav, any letter case) of a folder.
class SoundFileList : public QListWidget
{
    Q_OBJECT
public:
    explicit SoundFileList(QWidget *parent = nullptr);
    QString path() const { return m_path; }
    void setPath(const QString &path);
    // The chosen file's name, "" when none is chosen.
    QString fileName() const;

private:
    QString m_path;
};

} // namespace sequence

// The Playlist Editor: playlists and their songs, a file browser for sound
// files and two transports on one sound control. Loaded once, hidden; Close
// hides it and the music plays on; closing the window (program end) closes
// the sound and stores its placement.
class frmPlay : public QWidget
{
    Q_OBJECT
public:
    // `sound` is the sound control to play on (tests hand in their own); by
    // default the window makes its own.
    explicit frmPlay(AppContext &context, SoundControl *sound = nullptr, QWidget *parent = nullptr);
    ~frmPlay() override;

    void load();
    void setHelpContext(config::HelpContext *help) { m_help = help; }

    sequence::Playlists &playlists() { return *m_playlists; }
    QString soundFolder() const { return m_soundFolder; }

    QComboBox *dbcPlaylists() const { return m_dbcPlaylists; }
    QListView *dblSongs() const { return m_dblSongs; }
    sequence::FolderList *dirMidi() const { return m_dirMidi; }
    sequence::SoundFileList *filMidi() const { return m_filMidi; }
    QComboBox *drvMidi() const { return m_drvMidi; }
    QToolButton *button(int set, sequence::Playlists::Button which) const
    {
        return m_transport[size_t(set)][size_t(which)];
    }
    QPushButton *cmdNew() const { return m_cmdNew; }
    QPushButton *cmdDelete() const { return m_cmdDelete; }
    QPushButton *cmdRename() const { return m_cmdRename; }
    QPushButton *cmdAddSong() const { return m_cmdAddSong; }
    QPushButton *cmdDelSong() const { return m_cmdDelSong; }
    QPushButton *cmdHelp() const { return m_cmdHelp; }
    QPushButton *cmdExit() const { return m_cmdExit; }

    void activate();
    void closeEditor(); // cmdExit

Q_SIGNALS:
    void editorClosed();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPlaylists();
    void buildControls();
    void layOut();
    void connectSignals();
    void connectFileLists();
    void syncPlaylistChoice();
    void syncSongChoice();
    void syncTransport(int set);
    void fileSelectionChanged();
    void driveChanged(int index);

    AppContext &m_context;
    config::HelpContext *m_help = nullptr;
    std::unique_ptr<SoundControl> m_ownSound;
    SoundControl *m_sound = nullptr;
    std::unique_ptr<sequence::Playlists> m_playlists;
    QString m_soundFolder;
    bool m_unloaded = false;

    FxLabel *m_fxLabel1 = nullptr;
    FxLabel *m_fxLabel2 = nullptr;
    QComboBox *m_dbcPlaylists = nullptr;
    QListView *m_dblSongs = nullptr;
    QComboBox *m_drvMidi = nullptr;
    sequence::FolderList *m_dirMidi = nullptr;
    sequence::SoundFileList *m_filMidi = nullptr;
    std::array<std::array<QToolButton *, 3>, 2> m_transport{};
    QPushButton *m_cmdNew = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdRename = nullptr;
    QPushButton *m_cmdAddSong = nullptr;
    QPushButton *m_cmdDelSong = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QPushButton *m_cmdExit = nullptr;
};
