// SPDX-License-Identifier: GPL-3.0-or-later
// The Playlist Editor's logic on the fixture database: playlists and songs,
// and the transports against a sound control that logs what it was told.
#include "../store/StoreFixture.h"
#include "kit/SoundControl.h"
#include "sequence/Playlists.h"

#include <deque>

#include <sqlite3.h>

using sequence::Playlists;

namespace {

// Logs every setter call as text; take() returns the log joined with ", " and empties it, so each
// check sees only the calls since the one before. isPlaying always reports false.
class LoggingSound final : public SoundControl
{
public:
    QStringList log;
    void setKind(int kind) override { m_kind = kind, log << QStringLiteral("kind %1").arg(kind); }
    int kind() const override { return m_kind; }
    void setFileName(const QString &name) override { m_file = name, log << QStringLiteral("play ") + name; }
    QString fileName() const override { return m_file; }
    void setCommand(int command) override { log << QStringLiteral("command %1").arg(command); }
    bool isPlaying() const override { return false; }
    std::string take()
    {
        const std::string out = log.join(QStringLiteral(", ")).toStdString();
        log.clear();
        return out;
    }

private:
    int m_kind = 0;
    QString m_file;
};

// One prompt as it was shown; proposed stays empty for yes/no and info boxes.
struct Box
{
    QString title, text, proposed;
};

class PlaylistTest : public StoreBase
{
protected:
    void SetUp() override
    {
        StoreBase::SetUp();
        // Loading the fixture database fills the playlist list before any test step runs.
        ASSERT_EQ(lists.load(db), store::Status::Ok);
    }

    // input records the box and hands out the next scripted answer, returning nullopt (Cancel)
    // once the queue is empty; yesNo records the box and returns the current yes flag; info only
    // records it.
    sequence::PlaylistPrompts prompts()
    {
        sequence::PlaylistPrompts p;
        p.input = [this](const QString &title, const QString &prompt, const QString &proposed) {
            boxes.push_back({title, prompt, proposed});
            std::optional<QString> a = answers.empty() ? std::nullopt : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return a;
        };
        p.yesNo = [this](const QString &title, const QString &text) {
            boxes.push_back({title, text, {}});
            return yes;
        };
        p.info = [this](const QString &title, const QString &text) { boxes.push_back({title, text, {}}); };
        return p;
    }

    // Setting the bound value is all a choice of playlist takes; a song choice also calls
    // chooseSong, which is what stops a running playback.
    void choose(const char *playlist) { lists.playlistList().setBoundValue(QString::fromLatin1(playlist)); }
    void chooseSong(const char *song)
    {
        lists.songList().setBoundValue(QString::fromLatin1(song));
        lists.chooseSong();
    }

    // Reads the table or query afresh from the database, with the fields of a row joined by ':' in
    // field order and rows joined by spaces; the fixture's Playlists gives "1:Calm 2:Lively".
    std::string rows(const char *source)
    {
        store::DataSource ds(db, QString::fromLatin1(source));
        ds.refresh();
        QStringList out;
        auto &rs = ds.recordset();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList fields;
            for (const QString &f : rs.fieldNames())
                fields << rs.field(f).toString();
            out << fields.join(QLatin1Char(':'));
        }
        return out.join(QLatin1Char(' ')).toStdString();
    }

    // The texts the list model shows, in row order, joined by spaces.
    std::string listed(store::BoundListModel &m)
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.textAt(i);
        return out.join(QLatin1Char(' ')).toStdString();
    }

    LoggingSound sound;
    std::deque<std::optional<QString>> answers;
    bool yes = true;
    std::vector<Box> boxes;
    // Declared after sound, answers, yes and boxes, so that all of them are built before Playlists
    // takes the callbacks that use them.
    Playlists lists{sound, prompts()};
};

} // namespace

TEST_F(PlaylistTest, NewCancelledOrEmptyCreatesNothing)
{
    // nullopt stands for Cancel and an empty string for an empty name; each still shows the box,
    // but neither adds a row.
    answers = {std::nullopt, QString()};
    lists.newPlaylist();
    lists.newPlaylist();
    EXPECT_EQ(rows("Playlists"), "1:Calm 2:Lively");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Playlist Name");
    EXPECT_EQ(boxes[0].text, "Enter a name for the playlist\r\nbelow.");
    EXPECT_EQ(boxes[0].proposed, "None");
}

TEST_F(PlaylistTest, NewTakesTheNextIdAndIsChosenEmpty)
{
    choose("1");
    // The new playlist takes the highest ID plus one (3) and becomes the chosen one, with no
    // songs; the second answer has 60 characters against a 50-character field.
    answers = {QStringLiteral("None"), QString(60, QLatin1Char('x'))};
    lists.newPlaylist();
    EXPECT_EQ(rows("Playlists"), "1:Calm 2:Lively 3:None");
    EXPECT_EQ(lists.playlistList().boundValue(), "3");
    EXPECT_EQ(lists.songList().rowCount(), 0);
    // A name longer than the field is cut to it, not lost.
    lists.newPlaylist();
    EXPECT_EQ(rows("Playlists"), "1:Calm 2:Lively 3:None 4:" + std::string(50, 'x'));
}

TEST_F(PlaylistTest, TheFirstPlaylistIsNumberOne)
{
    // Empties Playlists through a raw connection, so that there is no highest ID left to count on
    // from.
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(db).constData(), &raw);
    sqlite3_exec(raw, "DELETE FROM Playlists", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    answers = {QStringLiteral("First")};
    lists.newPlaylist();
    EXPECT_EQ(rows("Playlists"), "1:First");
}

TEST_F(PlaylistTest, RenameKeepsThePlaylistChosen)
{
    // With no playlist chosen, rename returns before any prompt.
    lists.renamePlaylist();
    EXPECT_TRUE(boxes.empty()) << "nothing chosen: no box";
    choose("2");
    // Cancel and then an empty name both leave the name as it is; only the third answer, "Loud",
    // renames, and the box proposes the current name.
    answers = {std::nullopt, QString(), QStringLiteral("Loud")};
    lists.renamePlaylist();
    lists.renamePlaylist();
    EXPECT_EQ(rows("Playlists"), "1:Calm 2:Lively");
    lists.renamePlaylist();
    EXPECT_EQ(rows("Playlists"), "1:Calm 2:Loud");
    EXPECT_EQ(lists.playlistList().boundValue(), "2");
    EXPECT_EQ(boxes.back().title, "Rename a Playlist");
    EXPECT_EQ(boxes.back().text, "Rename the playlist\r\nbelow.");
    EXPECT_EQ(boxes.back().proposed, "Lively");
}

TEST_F(PlaylistTest, DeleteRemovesTheSongsAndThenThePlaylist)
{
    lists.deletePlaylist();
    EXPECT_TRUE(boxes.empty());
    choose("1");
    ASSERT_EQ(listed(lists.songList()), "/m/a.mid /m/b.wav");
    // Answering No keeps both tables; the question quotes the playlist name in brackets after a CR
    // LF.
    yes = false;
    lists.deletePlaylist();
    EXPECT_EQ(rows("Playlists"), "1:Calm 2:Lively");
    EXPECT_EQ(boxes.back().title, "Remove a Playlist");
    EXPECT_EQ(boxes.back().text, "Remove the playlist?\r\n[Calm]");
    yes = true;
    lists.deletePlaylist();
    // Yes deletes playlist 1's songs and then the playlist, empties the song list and clears the
    // choice; song 3 of playlist 2 stays.
    EXPECT_EQ(rows("Playlists"), "2:Lively");
    EXPECT_EQ(rows("Songs"), "3:2:/m/c.mid");
    EXPECT_EQ(lists.songList().rowCount(), 0);
    EXPECT_EQ(lists.playlistList().boundValue(), "");
}

TEST_F(PlaylistTest, DeleteIsAllOrNothing)
{
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(db).constData(), &raw);
    // The trigger aborts every delete on Playlists; the songs deleted before it must be rolled
    // back with it, so both tables come out whole.
    sqlite3_exec(raw, "CREATE TRIGGER keep BEFORE DELETE ON Playlists BEGIN SELECT RAISE(ABORT, 'kept'); END", nullptr,
                 nullptr, nullptr);
    sqlite3_close(raw);
    choose("1");
    lists.deletePlaylist();
    EXPECT_EQ(rows("Songs"), "1:1:/m/a.mid 2:1:/m/b.wav 3:2:/m/c.mid");
    EXPECT_EQ(rows("Playlists"), "1:Calm 2:Lively");
}

TEST_F(PlaylistTest, AddSongNeedsAnExistingPlaylistAndAChosenFile)
{
    // addSong is refused first with no playlist chosen and then with a folder but no file name.
    lists.setFileSelection(QStringLiteral("/music"), QStringLiteral("tune.mid"));
    lists.addSong(); // no playlist chosen
    choose("2");
    lists.setFileSelection(QStringLiteral("/music"), QString());
    lists.addSong(); // no file chosen
    EXPECT_EQ(rows("Songs"), "1:1:/m/a.mid 2:1:/m/b.wav 3:2:/m/c.mid");

    // A folder ending in '/' is joined to the name without a doubled slash; the new row takes ID 4
    // and shows at once in the song list.
    lists.setFileSelection(QStringLiteral("/music/"), QStringLiteral("tune.mid"));
    lists.addSong();
    EXPECT_EQ(rows("Songs"), "1:1:/m/a.mid 2:1:/m/b.wav 3:2:/m/c.mid 4:2:/music/tune.mid");
    EXPECT_EQ(listed(lists.songList()), "/m/c.mid /music/tune.mid");

    // After Delete nothing is chosen: no row without its playlist.
    lists.deletePlaylist();
    // Deleting playlist 2 also removed song 4; addSong with nothing chosen then writes nothing.
    lists.addSong();
    EXPECT_EQ(rows("Songs"), "1:1:/m/a.mid 2:1:/m/b.wav");
}

TEST_F(PlaylistTest, APathTooLongForTheFieldIsRefusedWithAMessage)
{
    choose("1");
    // A folder of 251 characters plus the name is longer than the path field, so nothing is
    // written and the info box names the file.
    lists.setFileSelection(QStringLiteral("/") + QString(250, QLatin1Char('d')), QStringLiteral("tune.mid"));
    lists.addSong();
    EXPECT_EQ(rows("Songs"), "1:1:/m/a.mid 2:1:/m/b.wav 3:2:/m/c.mid");
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().text.contains(QLatin1String("tune.mid")));
}

TEST_F(PlaylistTest, RemoveSongAsksWithItsPath)
{
    choose("1");
    // The song is chosen by its ID; the confirmation quotes its path.
    lists.songList().setBoundValue(QStringLiteral("2"));
    yes = false;
    lists.removeSong();
    EXPECT_EQ(boxes.back().title, "Remove a song");
    EXPECT_EQ(boxes.back().text, "Remove song from playlist?\r\n[/m/b.wav]");
    yes = true;
    lists.removeSong();
    EXPECT_EQ(rows("Songs"), "1:1:/m/a.mid 3:2:/m/c.mid");
    EXPECT_EQ(listed(lists.songList()), "/m/a.mid");
}

TEST_F(PlaylistTest, TheSongButtonsWaitForTheFirstPlaylist)
{
    // The song buttons stay off until a playlist is chosen once; clearing the choice afterwards
    // does not turn them off again.
    EXPECT_FALSE(lists.songButtonsEnabled());
    choose("2");
    choose("");
    EXPECT_TRUE(lists.songButtonsEnabled());
}

// Transport 0 plays the chosen song: kind 1 and then the file for a .mid song. At each finish it
// sends command 11 and then the next song's kind (0 for .wav) and file, wrapping after the last
// song, while Play stays down.
TEST_F(PlaylistTest, APlaylistPlaysOnAndWrapsToTheFirstSong)
{
    choose("1");
    chooseSong("1");
    EXPECT_TRUE(lists.transport(0).enabled);
    lists.press(0, Playlists::Play);
    EXPECT_EQ(sound.take(), "kind 1, play /m/a.mid");
    lists.playbackFinished();
    EXPECT_EQ(sound.take(), "command 11, kind 0, play /m/b.wav");
    EXPECT_EQ(lists.songList().boundValue(), "2");
    lists.playbackFinished();
    EXPECT_EQ(sound.take(), "command 11, kind 1, play /m/a.mid");
    EXPECT_TRUE(lists.transport(0).play);
}

// Pause sends command 6, and a finish while paused sends nothing; a second Pause sends 10 and lets
// the advance go on.
TEST_F(PlaylistTest, PauseHoldsTheAdvance)
{
    choose("2");
    chooseSong("3");
    lists.press(0, Playlists::Play);
    lists.press(0, Playlists::Pause);
    EXPECT_EQ(sound.take(), "kind 1, play /m/c.mid, command 6");
    lists.playbackFinished();
    EXPECT_EQ(sound.take(), "");
    lists.press(0, Playlists::Pause);
    EXPECT_EQ(sound.take(), "command 10");
    // A one-song playlist repeats its song.
    lists.playbackFinished();
    EXPECT_EQ(sound.take(), "command 11, kind 1, play /m/c.mid");
}

TEST_F(PlaylistTest, ChoosingAnotherSongOrFileStopsThePlayback)
{
    choose("1");
    chooseSong("1");
    lists.press(0, Playlists::Play);
    sound.take();
    // Another song choice sends only command 11 and leaves transport 0 at Stop; pressing Stop then
    // sends nothing.
    chooseSong("2");
    EXPECT_EQ(sound.take(), "command 11");
    EXPECT_TRUE(lists.transport(0).stop);
    lists.press(0, Playlists::Stop); // already down: nothing
    EXPECT_EQ(sound.take(), "");

    lists.setFileSelection(QStringLiteral("/wav/songs"), QStringLiteral("tune.mid"));
    lists.chooseFile();
    lists.press(1, Playlists::Play);
    // For a file of the browser only its name tells the kind.
    EXPECT_EQ(sound.take(), "kind 1, play /wav/songs/tune.mid");
    // A file from the browser does not advance: its finish only sends command 11 and sets
    // transport 1 to Stop.
    lists.playbackFinished();
    EXPECT_EQ(sound.take(), "command 11");
    EXPECT_TRUE(lists.transport(1).stop);
}

TEST_F(PlaylistTest, AWaveFolderMakesASongOfThePlaylistWave)
{
    // A folder named wave, or a .wav extension in any letter case, gives Wave; any other path
    // gives Midi.
    EXPECT_EQ(Playlists::soundKind(QStringLiteral("/home/wave/tune.mid")), SoundControl::Wave);
    EXPECT_EQ(Playlists::soundKind(QStringLiteral("/home/music/tune.mid")), SoundControl::Midi);
    EXPECT_EQ(Playlists::soundKind(QStringLiteral("/home/music/tune.Wav")), SoundControl::Wave);
}

TEST_F(PlaylistTest, RemovingASongThatIsGoneRemovesNoOtherSong)
{
    choose("1");
    lists.songList().setBoundValue(QStringLiteral("2"));
    // The row is deleted behind the editor; removeSong must then delete no other row and ask
    // nothing.
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("DELETE FROM Songs WHERE ID=2")), store::Status::Ok);
    lists.removeSong();
    EXPECT_EQ(rows("Songs"), "1:1:/m/a.mid 3:2:/m/c.mid");
    EXPECT_TRUE(boxes.empty()) << "asked about a song that is not there";
}
