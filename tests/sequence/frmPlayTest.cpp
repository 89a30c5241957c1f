// SPDX-License-Identifier: GPL-3.0-or-later
// The Playlist Editor's real window, offscreen, with a sound control that
// logs what it is told: the file browser, adding a file, the transports.
#include "../store/StoreFixture.h"
#include "app/AppContext.h"
#include "app/Profile.h"
#include "kit/SoundControl.h"
#include "platform/Prompter.h"
#include "sequence/frmPlay.h"

#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

using sequence::Playlists;

namespace {

class LoggingSound final : public SoundControl
{
public:
    QStringList log;
    void setKind(int kind) override { log << QStringLiteral("kind %1").arg(kind); }
    int kind() const override { return 0; }
    void setFileName(const QString &name) override { log << QStringLiteral("play ") + name; }
    QString fileName() const override { return {}; }
    void setCommand(int command) override { log << QStringLiteral("command %1").arg(command); }
    bool isPlaying() const override { return false; }
    void finish() { Q_EMIT playbackFinished(); }
    std::string take()
    {
        const std::string out = log.join(QStringLiteral(", ")).toStdString();
        log.clear();
        return out;
    }
};

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().trimmed();
    return out;
}

QListWidgetItem *item(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed() == text)
            return list->item(i);
    return nullptr;
}

class FrmPlayTest : public StoreBase
{
protected:
    void SetUp() override
    {
        StoreBase::SetUp();
        music = env.path(QStringLiteral("music"));
        writeFile(music + QStringLiteral("/b.WAV"), "RIFF");
        writeFile(music + QStringLiteral("/a.mid"), "MThd");
        writeFile(music + QStringLiteral("/notes.txt"), "x");
        QDir().mkpath(music + QStringLiteral("/more"));
        WriteINI(QStringLiteral("frmPlay"), QStringLiteral("PATH"), music);
        context.databaseName = db;
        context.workingPath = env.root();
        context.prompter = &prompter;
    }

    void clickFile(frmPlay &w, const QString &name)
    {
        const auto found = w.filMidi()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        w.filMidi()->setCurrentItem(found.first());
        Q_EMIT w.filMidi()->itemClicked(found.first());
    }

    QString music;
    ScriptedPrompter prompter;
    AppContext context;
    LoggingSound sound;
};

} // namespace

TEST_F(FrmPlayTest, BrowsesSoundFilesAddsThemAndPlaysThePlaylist)
{
    frmPlay w(context, &sound);
    w.load();
    w.show();
    EXPECT_EQ(QDir(w.soundFolder()).canonicalPath(), QDir(music).canonicalPath());
    EXPECT_EQ(items(w.filMidi()), QStringList({"a.mid", "b.WAV"}));
    // The way down to the folder, then what is inside it.
    const QStringList folders = items(w.dirMidi());
    EXPECT_EQ(folders.mid(folders.size() - 2), QStringList({"music", "more"}));
    EXPECT_EQ(w.dirMidi()->currentItem()->text().trimmed(), "music");
    EXPECT_FALSE(w.cmdAddSong()->isEnabled());
    EXPECT_EQ(w.dbcPlaylists()->count(), 2);
    EXPECT_EQ(w.dbcPlaylists()->currentIndex(), -1);

    // A new playlist is chosen at once, and the song buttons wake up.
    prompter.answer(QStringLiteral("Evening"));
    w.cmdNew()->click();
    EXPECT_EQ(w.dbcPlaylists()->currentText(), "Evening");
    EXPECT_TRUE(w.cmdAddSong()->isEnabled());

    clickFile(w, QStringLiteral("a.mid"));
    w.cmdAddSong()->click();
    clickFile(w, QStringLiteral("b.WAV"));
    Q_EMIT w.filMidi()->itemDoubleClicked(w.filMidi()->currentItem());
    const QString dir = QDir(music).absolutePath();
    ASSERT_EQ(w.dblSongs()->model()->rowCount(), 2);
    EXPECT_EQ(w.dblSongs()->model()->index(0, 0).data().toString(), dir + "/a.mid");
    EXPECT_EQ(w.dblSongs()->model()->index(1, 0).data().toString(), dir + "/b.WAV");

    // Preview the file: Stop went down when it was chosen.
    EXPECT_TRUE(w.button(1, Playlists::Stop)->isChecked());
    sound.take();
    w.button(1, Playlists::Play)->click();
    EXPECT_EQ(sound.take(), "kind 0, play " + (dir + "/b.WAV").toStdString());
    EXPECT_TRUE(w.button(1, Playlists::Play)->isChecked());
    EXPECT_FALSE(w.button(1, Playlists::Stop)->isChecked());
    sound.finish();
    EXPECT_TRUE(w.button(1, Playlists::Stop)->isChecked());
    sound.take();

    // The playlist from its first song; the end of a song plays the next,
    // and the list shows which.
    const QModelIndex first = w.dblSongs()->model()->index(0, 0);
    w.dblSongs()->setCurrentIndex(first);
    Q_EMIT w.dblSongs()->clicked(first);
    EXPECT_TRUE(w.button(0, Playlists::Play)->isEnabled());
    w.button(0, Playlists::Play)->click();
    EXPECT_EQ(sound.take(), "kind 1, play " + (dir + "/a.mid").toStdString());
    w.closeEditor(); // hidden: the music goes on
    sound.finish();
    EXPECT_EQ(sound.take(), "command 11, kind 0, play " + (dir + "/b.WAV").toStdString());
    EXPECT_EQ(w.dblSongs()->currentIndex().row(), 1);
    EXPECT_TRUE(w.button(0, Playlists::Play)->isChecked());

    w.button(0, Playlists::Pause)->click();
    EXPECT_TRUE(w.button(0, Playlists::Pause)->isChecked());
    sound.finish();
    w.button(0, Playlists::Stop)->click();
    EXPECT_EQ(sound.take(), "command 6, command 11");

    // Program end: the sound closes, the file browser's folder is kept.
    w.dirMidi()->setPath(music + QStringLiteral("/more"));
    w.close();
    EXPECT_EQ(sound.take(), "command 1");
    EXPECT_EQ(ReadINI(QStringLiteral("frmPlay"), QStringLiteral("PATH"), QString()).toString(),
              QDir(music + QStringLiteral("/more")).absolutePath());
}

TEST_F(FrmPlayTest, OpeningAFolderShowsItsFilesAndForgetsTheChosenOne)
{
    frmPlay w(context, &sound);
    w.load();
    clickFile(w, QStringLiteral("a.mid"));
    QListWidgetItem *more = item(w.dirMidi(), QStringLiteral("more"));
    ASSERT_TRUE(more);
    Q_EMIT w.dirMidi()->itemActivated(more);
    EXPECT_EQ(w.filMidi()->path(), QDir(music + QStringLiteral("/more")).absolutePath());
    EXPECT_EQ(w.filMidi()->count(), 0);
    EXPECT_EQ(w.playlists().fileFolder(), w.filMidi()->path());
    // Nothing chosen now: adding stores nothing.
    w.dbcPlaylists()->setCurrentIndex(0);
    Q_EMIT w.dbcPlaylists()->activated(0);
    w.cmdAddSong()->click();
    EXPECT_EQ(w.dblSongs()->model()->rowCount(), 2);
}

// The song and the file that the arrow keys highlight are the chosen ones:
// Play plays them, as after a click.
TEST_F(FrmPlayTest, TheArrowKeysChooseWhatPlayPlays)
{
    frmPlay w(context, &sound);
    w.load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.dbcPlaylists(), Qt::Key_Down); // "Calm": /m/a.mid, /m/b.wav
    ASSERT_EQ(w.dblSongs()->model()->rowCount(), 2);
    QTest::keyClick(w.dblSongs(), Qt::Key_Down);
    QTest::keyClick(w.dblSongs(), Qt::Key_Down);
    sound.take();
    w.button(0, Playlists::Play)->click();
    EXPECT_EQ(sound.take(), "kind 0, play /m/b.wav");

    QTest::keyClick(w.filMidi(), Qt::Key_Down);
    QTest::keyClick(w.filMidi(), Qt::Key_Down);
    ASSERT_TRUE(w.button(1, Playlists::Play)->isEnabled());
    sound.take();
    w.button(1, Playlists::Play)->click();
    EXPECT_EQ(sound.take(), "kind 0, play " + (QDir(music).absolutePath() + "/b.WAV").toStdString());
}

// The editor opens on the playlist the show plays, its songs listed; songs
// in one long folder are told apart by their file names; both removal
// questions carry the question icon.
TEST_F(FrmPlayTest, OpensOnTheShowsPlaylistAndTellsSongsApart)
{
    const QString folder = QStringLiteral("/home/somebody/Music/Collected over the years/Evening pieces for piano");
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(db).constData(), &raw);
    for (int i = 1; i <= 3; ++i)
        sqlite3_exec(raw,
                     QStringLiteral("INSERT INTO Songs VALUES (%1, 2, '%2/Nocturne %1.mid')")
                         .arg(10 + i)
                         .arg(folder)
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    context.settings.Playlist = 2;
    frmPlay w(context, &sound);
    w.load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.dbcPlaylists()->currentText(), QStringLiteral("Lively"));
    ASSERT_EQ(w.dblSongs()->model()->rowCount(), 4);

    // What the list shows of the three long paths differs from row to row.
    const QImage shot = w.dblSongs()->viewport()->grab().toImage();
    QList<QImage> rows;
    for (int r = 1; r <= 3; ++r) {
        const QRect rect = w.dblSongs()->visualRect(w.dblSongs()->model()->index(r, 0));
        rows << shot.copy(QRect(rect.topLeft() * shot.devicePixelRatio(), rect.size() * shot.devicePixelRatio()));
    }
    EXPECT_TRUE(rows[0] != rows[1]) << "rows 1 and 2 look alike";
    EXPECT_TRUE(rows[1] != rows[2]) << "rows 2 and 3 look alike";

    prompter.choose(false);
    w.dblSongs()->setFocus();
    QTest::keyClick(w.dblSongs(), Qt::Key_Down);
    QTest::keyClick(w.dblSongs(), Qt::Key_Return);
    prompter.choose(false);
    w.cmdDelete()->click();
    ASSERT_EQ(prompter.boxes().size(), 2);
    for (const auto &box : prompter.boxes())
        EXPECT_EQ(box.kind, ScriptedPrompter::Kind::Question) << box.title.toStdString();
    EXPECT_EQ(w.dblSongs()->model()->rowCount(), 4) << "No kept everything";
}
