// SPDX-License-Identifier: GPL-3.0-or-later
// The Timeline Editor's real window, offscreen: what its slots show, checked
// by the pixels of a grab, before and after a drop.
#include "../store/StoreFixture.h"
#include "app/AppContext.h"
#include "app/Profile.h"
#include "kit/FxImage.h"
#include "platform/Prompter.h"
#include "sequence/frmTime.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <functional>

#include <sqlite3.h>

namespace {

// A 64×48 picture of one colour, so the middle pixel of any slot showing it has that colour
// however the slot scales it.
QImage solid(const QColor &c)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The PNG bytes of solid(c), written through a QBuffer into the returned array; SetUp stores them
// as the Image blobs of records 2 and 4.
QByteArray png(const QColor &c)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    solid(c).save(&buf, "PNG");
    return bytes;
}

class FrmTimeTest : public StoreBase
{
protected:
    void SetUp() override
    {
        StoreBase::SetUp();
        // Real pictures: files for 1, 3, 5, 65000; stored ones for 2 and 4.
        const struct
        {
            int id;
            QColor color;
        } files[] = {{1, Qt::blue}, {3, Qt::red}, {5, Qt::cyan}, {65000, Qt::yellow}};
        for (const auto &f : files) {
            // Each file-backed picture is saved in the test folder and its Images row pointed at
            // it; a failed save or update stops SetUp there.
            const QString path = env.path(QStringLiteral("pic%1.png").arg(f.id));
            ASSERT_TRUE(solid(f.color).save(path));
            ASSERT_EQ(store::executeDirect(
                          db, QStringLiteral("UPDATE Images SET FileName='%1' WHERE ID=%2").arg(path).arg(f.id)),
                      store::Status::Ok);
        }
        // The stored pictures go in through a prepared statement so the PNG bytes bind as a blob;
        // SQLITE_TRANSIENT makes SQLite copy them before bytes is freed at the end of each pass.
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(db).constData(), &raw);
        for (const auto &[id, color] : {std::pair{2, QColor(Qt::magenta)}, std::pair{4, QColor(Qt::green)}}) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(raw, "UPDATE Images SET Image=?1 WHERE ID=?2", -1, &st, nullptr);
            const QByteArray bytes = png(color);
            sqlite3_bind_blob(st, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, id);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        sqlite3_close(raw);

        // Points the window at this test's database, folder and scripted prompter, whose boxes the
        // tests read back.
        context.databaseName = db;
        context.workingPath = env.root();
        context.prompter = &prompter;
    }

    // The colour in the middle of each slot of a row, as seen on a grab of
    // the whole window.
    std::string colours(frmTime &w, int row)
    {
        const QImage shot = w.grab().toImage();
        QStringList out;
        // Row 0 is the timeline's six fxPic slots, row 1 the three fxAvail slots of available
        // pictures.
        const int count = row == 0 ? 6 : 3;
        for (int n = 0; n < count; ++n) {
            const QWidget *s = row == 0 ? static_cast<QWidget *>(w.fxPic(n)) : w.fxAvail(n);
            // Slot centres are in the slot's own coordinates; mapping them to the window and
            // scaling by the grab's device pixel ratio finds the grab pixel, e.g. a centre at
            // (100, 50) with ratio 2 reads pixel (200, 100).
            const QPoint c = s->mapTo(&w, s->rect().center()) * shot.devicePixelRatio();
            const QColor px = shot.pixelColor(c);
            // Light grey (C0, C0, C0) stands for an empty slot and prints as "-"; a pixel within 8
            // of a colour on every channel takes its name, otherwise "?".
            const std::pair<QColor, const char *> names[] = {{Qt::blue, "blue"},
                                                             {Qt::red, "red"},
                                                             {Qt::cyan, "cyan"},
                                                             {Qt::yellow, "yellow"},
                                                             {Qt::magenta, "magenta"},
                                                             {Qt::green, "green"},
                                                             {QColor(0xC0, 0xC0, 0xC0), "-"}};
            const char *name = "?";
            for (const auto &[colour, text] : names)
                if (qAbs(px.red() - colour.red()) < 8 && qAbs(px.green() - colour.green()) < 8
                    && qAbs(px.blue() - colour.blue()) < 8)
                    name = text;
            out << QString::fromLatin1(name);
        }
        return out.join(QLatin1Char(' ')).toStdString();
    }

    // True once the window reports no picture loads outstanding, false if waitFor gives up first.
    bool settled(frmTime &w)
    {
        return waitFor([&] { return w.pendingPictures() == 0; });
    }

    ScriptedPrompter prompter;
    AppContext context;
};

} // namespace

TEST_F(FrmTimeTest, ShowsThePicturesAndADropPutsOneInItsPlace)
{
    frmTime w(context);
    w.load();
    w.show();
    // Pictures load after show(), so the test waits for the first slot to get an image ID before
    // grabbing.
    ASSERT_TRUE(waitFor([&] { return w.timeline().slotImageID(0, 0) != 0; }));
    ASSERT_TRUE(settled(w));
    // Red is picture 3, green 4, blue 1 and yellow 65000, matching the timeline order the later
    // imagesState strings give; cyan (5) and magenta (2) are the available ones.
    EXPECT_EQ(colours(w, 0), "red green blue yellow - -");
    EXPECT_EQ(colours(w, 1), "cyan magenta -");

    // The magenta picture (available slot 1) onto the left half of the
    // timeline's second slot.
    // (The drag itself is the picture control's; the end-to-end check drags.)
    Q_EMIT w.fxPic(1)->dropped(QStringLiteral("fxAvail"), 1, QPoint(10, 30));
    // The drop point (10, 30) lies in the slot's left half, so magenta goes in before green;
    // green, blue and yellow each move one place on, e.g. picture 4 from 2 to 3 and 65000 to
    // 65001.
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colours(w, 0), "red magenta green blue yellow -");
    EXPECT_EQ(colours(w, 1), "cyan - -");
    EXPECT_EQ(imagesState().toStdString(), "1:4:1 2:2:1 3:1:1 4:3:1 5:-1:0 65000:65001:1");

    // The timeline's first picture onto the collection list: collection 1
    // (pictures 1, 2, 3) leaves the show.
    Q_EMIT w.dblCollections()->pictureDropped(QStringLiteral("fxPic"), 0);
    // Collection 1's pictures leave the timeline, so only green and yellow remain, and the busy
    // cursor set during the change must be gone.
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colours(w, 0), "green yellow - - - -");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass stayed";
}

TEST_F(FrmTimeTest, AStoredFolderThatIsGoneFallsBackToTheWorkingFolder)
{
    // The stored folder was never created, so load falls back to the working folder without a box;
    // canonicalPath resolves links on both sides so the paths compare.
    WriteINI(QStringLiteral("frmTIME"), QStringLiteral("PATH"), env.path(QStringLiteral("gone")));
    frmTime w(context);
    w.load();
    EXPECT_EQ(QDir::currentPath(), QDir(env.root()).canonicalPath());
    EXPECT_TRUE(prompter.boxes().isEmpty());
    w.show();
    // Picture 3 still comes first, showing the database was read from the fallback folder.
    ASSERT_TRUE(waitFor([&] { return w.timeline().slotImageID(0, 0) == 3; }));
}

TEST_F(FrmTimeTest, AddAllAndRemoveAllUseTheChosenCollection)
{
    frmTime w(context);
    w.load();
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.timeline().slotImageID(0, 0) != 0; }));
    // With no collection chosen removeAll changes nothing, as the unchanged state string shows.
    w.removeAll(); // nothing chosen
    EXPECT_EQ(imagesState().toStdString(), "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1");
    auto *list = w.dblCollections();
    // Row 1 is collection 2, "Patterns"; after the click the available row shows only its cyan
    // picture.
    const QModelIndex second = list->model()->index(1, 0); // "Patterns", 2
    list->setCurrentIndex(second);
    Q_EMIT list->clicked(second);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colours(w, 1), "cyan - -");
    // Collection 2's pictures 4 and 5 both leave: green goes off the timeline.
    w.removeAll();
    EXPECT_EQ(imagesState().toStdString(), "1:3:1 2:0:0 3:1:1 4:0:0 5:0:0 65000:65000:1");
    // Add All puts pictures 4 and 5 back at places 4 and 5, after picture 1, so the timeline reads
    // red blue green cyan yellow, scrolled back to its start.
    w.addAll();
    EXPECT_EQ(imagesState().toStdString(), "1:3:1 2:0:0 3:1:1 4:4:1 5:5:1 65000:65000:1");
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colours(w, 0), "red blue green cyan yellow -");
    EXPECT_EQ(w.hsbTimeline(0)->value(), 0);
}

// From the keyboard: Ctrl+Right and Ctrl+Left move the chosen timeline
// picture one place, as a drop on the near half of its neighbour does, and
// the keyboard follows it; the collection the arrow keys highlight is the
// one Add All acts on.
TEST_F(FrmTimeTest, TheKeyboardMovesPicturesAndChoosesTheCollection)
{
    frmTime w(context);
    w.load();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(waitFor([&] { return w.timeline().slotImageID(0, 0) != 0; }));
    ASSERT_TRUE(settled(w));

    w.fxPic(1)->setFocus();
    // Ctrl+Right on slot 1 (green) puts it after blue, numbered 4, and yellow moves on to 65001,
    // as a drop on the left half of the next slot would.
    QTest::keyClick(w.fxPic(1), Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colours(w, 0), "red blue green yellow - -");
    EXPECT_EQ(imagesState().toStdString(), "1:3:1 2:0:0 3:1:1 4:4:1 5:-1:0 65000:65001:1");
    // Focus follows the moved picture into slot 2, so the next Ctrl+Left acts on the same picture.
    EXPECT_EQ(QApplication::focusWidget(), w.fxPic(2));
    QTest::keyClick(w.fxPic(2), Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(colours(w, 0), "red green blue yellow - -");
    EXPECT_EQ(QApplication::focusWidget(), w.fxPic(1));

    auto *list = w.dblCollections();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // Two Down presses from the list's first highlight reach row 1, "Patterns", without a click.
    QTest::keyClick(list, Qt::Key_Down); // "Patterns"
    w.cmdAdd()->setFocus();
    // Return on the Add button adds the highlighted collection's pictures 4 and 5; Escape then
    // hides the window.
    QTest::keyClick(w.cmdAdd(), Qt::Key_Return);
    EXPECT_EQ(imagesState().toStdString(), "1:4:1 2:0:0 3:1:1 4:4:1 5:5:1 65000:65002:1");
    QTest::keyClick(w.cmdAdd(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}
