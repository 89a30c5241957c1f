// SPDX-License-Identifier: GPL-3.0-or-later
// The Collection Editor, its modal helpers and the Background Browser on real
// (offscreen) windows: what they write to the database and what they show.
#include "Controls.h"
#include "LibraryFixture.h"

#include "library/frmBack.h"
#include "library/frmEdit.h"
#include "library/frmMarquee.h"
#include "library/frmSelect.h"

#include "app/AppContext.h"
#include "app/ConfigWindows.h"
#include "app/Profile.h"
#include "kit/FxImage.h"
#include "kit/FxLabel.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Thumbnail i of the Background Browser (the six share one name).
FxImage *thumbnail(const frmBack &back, int i)
{
    for (FxImage *fx : back.findChildren<FxImage *>(QStringLiteral("fxBack"))) {
        if (fx->index() == i)
            return fx;
    }
    ADD_FAILURE() << "no thumbnail " << i;
    return nullptr;
}

// Runs `step` on the modal window that opens next.
void whenModalOpens(std::function<void(QWidget *)> step)
{
    // The timer owns the step and goes once the step has run.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            step(modal);
        } else {
            poll->setInterval(10);
        }
    });
    poll->start(0);
}

// Chooses `path` in the file chooser (or cancels with an empty path).
void chooseFile(const QString &path)
{
    whenModalOpens([path](QWidget *w) {
        auto *select = qobject_cast<frmSelect *>(w);
        ASSERT_NE(select, nullptr);
        if (path.isEmpty()) {
            control<QPushButton>(select, "cmdCancel")->click();
            return;
        }
        select->setFolder(QFileInfo(path).absolutePath());
        control<QLineEdit>(select, "txtName")->setText(QFileInfo(path).fileName());
        control<QPushButton>(select, "cmdOK")->click();
    });
}

// Answers the marquee editor with three texts, OK or Cancel.
void answerMarquee(const QStringList &texts, bool ok, std::function<void()> then = {})
{
    whenModalOpens([texts, ok, then](QWidget *w) {
        auto *marquee = qobject_cast<frmMarquee *>(w);
        ASSERT_NE(marquee, nullptr);
        for (int i = 0; i < 3 && i < texts.size(); ++i)
            control<QLineEdit>(marquee, QStringLiteral("txtMarquee(%1)").arg(i))->setText(texts[i]);
        (ok ? control<QPushButton>(marquee, "cmdOK") : control<QPushButton>(marquee, "cmdCancel"))->click();
        if (then)
            then();
    });
}

// Answers the marquee editor from the keyboard, as a person does: each text
// typed into the box that holds the keyboard, Tab to the next, Enter for OK.
void typeMarquee(const QStringList &texts)
{
    whenModalOpens([texts](QWidget *w) {
        auto *marquee = qobject_cast<frmMarquee *>(w);
        ASSERT_NE(marquee, nullptr);
        for (int i = 0; i < texts.size(); ++i) {
            QWidget *focus = marquee->focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClicks(focus, texts[i]);
            QTest::keyClick(focus, i + 1 < texts.size() ? Qt::Key_Tab : Qt::Key_Return);
        }
    });
}

// Notes what the marquee editor offers and takes it with Enter.
void acceptMarquee(QStringList *offered)
{
    whenModalOpens([offered](QWidget *w) {
        auto *marquee = qobject_cast<frmMarquee *>(w);
        ASSERT_NE(marquee, nullptr);
        for (int i = 0; i < 3; ++i)
            *offered << control<QLineEdit>(marquee, QStringLiteral("txtMarquee(%1)").arg(i))->text();
        QTest::keyClick(marquee->focusWidget(), Qt::Key_Return);
    });
}

// Another program's transaction on the database: nobody else reads or
// writes it until released.
class DatabaseHold
{
public:
    explicit DatabaseHold(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~DatabaseHold() { release(); }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

QColor centreColour(QWidget *w)
{
    const QImage grab = w->grab().toImage();
    return grab.pixelColor(grab.width() / 2, grab.height() / 2);
}

} // namespace

class EditorWindows : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ctx.databaseName = db;
        ctx.workingPath = env.root();
        ctx.random = &random;
        ctx.prompter = &prompter;
        ctx.settings.BackSequence = 0;
        ctx.settings.BackEffect = 0;
        ctx.settings.EffectFactor = 4;
    }
    void TearDown() override
    {
        delete edit;
        LibraryTest::TearDown();
    }

    frmEdit &open(const QString &collection)
    {
        edit = new frmEdit(ctx, help);
        edit->show();
        QSignalSpy shown(edit, &frmEdit::previewShown);
        edit->chooseCollection(collection);
        waitIdle();
        return *edit;
    }

    // Until no preview runs any more.
    void waitIdle(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while ((edit->previewRunning() || t.elapsed() < 30) && t.elapsed() < ms)
            QTest::qWait(10);
        ASSERT_FALSE(edit->previewRunning()) << "preview never finished";
    }

    // A picture file of one colour.
    QString picture(const QString &name, QColor colour, QSize size = QSize(80, 60))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = env.path(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    AppContext ctx;
    config::HelpContext help;
    SeededRandomSource random{3};
    ScriptedPrompter prompter;
    frmEdit *edit = nullptr;
};

TEST_F(EditorWindows, EmptyPrivateCollection)
{
    frmEdit &w = open(QStringLiteral("65000"));
    EXPECT_EQ(control<QScrollBar>(w, "vsbEditor")->maximum(), 1);
    EXPECT_EQ(control<QComboBox>(w, "cbEffects")->currentIndex(), 0);
    EXPECT_EQ(control<QComboBox>(w, "cbFrameStyle")->currentIndex(), 0);
    EXPECT_TRUE(control<QPushButton>(w, "cmdAddImage")->isEnabled());
    EXPECT_FALSE(w.hasCurrentPicture());
    EXPECT_EQ(control<FxLabel>(w, "fxMarquee")->text(), QString());
    // Black where the picture would be: no background, no picture.
    EXPECT_EQ(centreColour(control<FxImage>(w, "fxBack")), QColor(Qt::black));
}

TEST_F(EditorWindows, OnePictureIsPreviewedWithItsLook)
{
    const QString red = picture(QStringLiteral("red.png"), Qt::red);
    sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Artist, Effect, FrameNum)"
                       " VALUES (65000, 65000, 65000, 1, '%1', 'Dawn', 'Ann', 0, 7)")
            .arg(red));
    frmEdit &w = open(QStringLiteral("65000"));
    EXPECT_EQ(control<QScrollBar>(w, "vsbEditor")->maximum(), 1);
    EXPECT_EQ(control<QComboBox>(w, "cbFrameStyle")->currentIndex(), 7);
    EXPECT_EQ(control<FxLabel>(w, "fxMarquee")->text(), QStringLiteral("Dawn  ***  Artist - Ann"));
    EXPECT_EQ(centreColour(control<FxImage>(w, "fxBack")), QColor(Qt::red));
    // The small picture is enlarged to 95 % of the preview's tighter side.
    const QRect place = control<FxImage>(w, "fxPic")->geometry();
    EXPECT_NEAR(place.height(), std::lround(control<FxImage>(w, "fxBack")->height() * 0.95), 1);
    EXPECT_NEAR(place.center().x(), control<FxImage>(w, "fxBack")->width() / 2, 1);
    // Position 1 is past the last picture: the preview stays.
    control<QScrollBar>(w, "vsbEditor")->setValue(1);
    waitIdle();
    EXPECT_EQ(centreColour(control<FxImage>(w, "fxBack")), QColor(Qt::red));
    EXPECT_TRUE(w.hasCurrentPicture());
}

TEST_F(EditorWindows, OtherCollectionsOnlySetEffectAndFrame)
{
    addPictures(1, 1, 3, picture(QStringLiteral("g.png"), Qt::green));
    frmEdit &w = open(QStringLiteral("1"));
    EXPECT_FALSE(control<QPushButton>(w, "cmdAddImage")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(w, "cmdReplaceImage")->isEnabled());
    w.AddImage(); // the handlers check for themselves
    w.ReplaceImage();
    w.EditMarquee();
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM Images")), QStringLiteral("3"));
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(Title) FROM Images")), QStringLiteral("T1,T2,T3"));
}

TEST_F(EditorWindows, SliderMovesDuringAPreviewEndOnTheLastAndTheListsWriteIt)
{
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
        sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Effect, FrameNum)"
                           " VALUES (%1, 1, 1, 1, '%2', 0, 0)")
                .arg(i + 1)
                .arg(picture(QStringLiteral("p%1.png").arg(i), colours[i])));
    }
    ctx.settings.EffectFactor = 3; // a transition long enough that the moves land while one runs
    sql(QStringLiteral("UPDATE Images SET Effect=36"));
    frmEdit &w = open(QStringLiteral("1"));
    QSignalSpy started(&w, &frmEdit::previewStarted);
    control<QScrollBar>(w, "vsbEditor")->setValue(1);
    control<QScrollBar>(w, "vsbEditor")->setValue(2);
    QTest::qWait(5);
    control<QScrollBar>(w, "vsbEditor")->setValue(3);
    waitIdle();
    ASSERT_FALSE(started.isEmpty());
    EXPECT_EQ(started.last().at(0).toInt(), 3); // the last move is never dropped
    EXPECT_EQ(w.dbImages.recordset().field(QStringLiteral("ID")).toInt(), 4);
    EXPECT_EQ(centreColour(control<FxImage>(w, "fxBack")), QColor(Qt::yellow));

    // The frame list writes the record on screen, and only a real change.
    control<QComboBox>(w, "cbFrameStyle")->setCurrentIndex(5);
    Q_EMIT control<QComboBox>(w, "cbFrameStyle")->activated(5);
    waitIdle();
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(FrameNum) FROM Images")), QStringLiteral("0,0,0,5"));
}

// The window names the picture it brings in from the moment its preview
// starts (number, file, caption), so a picture never shows under another
// picture's caption, and Replace acts on the picture named, also when the
// keys stepped on while a preview ran.
class PicturesInView : public EditorWindows
{
protected:
    void fill(int collection, int firstId)
    {
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i) {
            sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName, Title, Effect, FrameNum)"
                               " VALUES (%1, %2, 1, 1, '%3', 'T%4', 36, 0)")
                    .arg(firstId + i)
                    .arg(collection)
                    .arg(picture(QStringLiteral("p%1.png").arg(i + 1), colours[i]))
                    .arg(i + 1));
        }
        ctx.settings.EffectFactor = 3; // slow enough to look at frames on the way
    }
    QString shownLabel() const
    {
        auto *label = edit->findChild<FxLabel *>(QStringLiteral("lblPicture"));
        return label ? label->text() : QStringLiteral("(no label)");
    }
};

TEST_F(PicturesInView, NumberAndCaptionFollowThePreview)
{
    fill(1, 1);
    frmEdit &w = open(QStringLiteral("1"));
    EXPECT_EQ(shownLabel(), QStringLiteral("1 of 4   p1.png"));
    EXPECT_EQ(control<FxLabel>(w, "fxMarquee")->text(), QStringLiteral("T1"));

    control<QScrollBar>(w, "vsbEditor")->setValue(2);
    EXPECT_EQ(shownLabel(), QStringLiteral("3 of 4   p3.png"));
    EXPECT_EQ(control<FxLabel>(w, "fxMarquee")->text(), QStringLiteral("T3"));
    // Frame by frame on the way: the first picture never shows under the
    // third one's caption, nor the third under the first's.
    int blueFrames = 0;
    while (w.previewRunning()) {
        QTest::qWait(15);
        const QColor c = centreColour(control<FxImage>(w, "fxBack"));
        const QString caption = control<FxLabel>(w, "fxMarquee")->text();
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
            EXPECT_EQ(caption, QStringLiteral("T1"));
        }
        if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
            ++blueFrames;
            EXPECT_EQ(caption, QStringLiteral("T3"));
        }
    }
    EXPECT_GT(blueFrames, 0);
    EXPECT_EQ(shownLabel(), QStringLiteral("3 of 4   p3.png"));
    EXPECT_EQ(control<FxLabel>(w, "fxMarquee")->text(), QStringLiteral("T3"));
}

TEST_F(PicturesInView, ReplaceActsOnThePictureNamed)
{
    fill(65000, 65000);
    const QString other = picture(QStringLiteral("other.png"), Qt::magenta);
    frmEdit &w = open(QStringLiteral("65000"));
    QTest::keyClick(control<QScrollBar>(w, "vsbEditor"), Qt::Key_Down);
    QTest::keyClick(control<QScrollBar>(w, "vsbEditor"), Qt::Key_Down); // waits while the step before is previewed
    QString named;
    whenModalOpens([&](QWidget *modal) {
        named = shownLabel();
        auto *select = qobject_cast<frmSelect *>(modal);
        ASSERT_NE(select, nullptr);
        select->setFolder(QFileInfo(other).absolutePath());
        control<QLineEdit>(select, "txtName")->setText(QFileInfo(other).fileName());
        // A slow chooser: the preview queue gets every chance to move on.
        QTimer::singleShot(300, select, [select] {
            control<QPushButton>(select, "cmdOK")->click();
            answerMarquee({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("T3 again")}, true);
        });
    });
    w.ReplaceImage();
    waitIdle();
    EXPECT_EQ(named, QStringLiteral("3 of 4   p3.png"));
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(ID||'='||Title, ' ') FROM Images")),
              QStringLiteral("65000=T1 65001=T2 65002=T3 again 65003=T4"));
    EXPECT_EQ(query(QStringLiteral("SELECT FileName FROM Images WHERE ID=65002")), other);
}

// From the keyboard alone: Tab reaches every control, the slider and the
// caption included; the arrow keys step the pictures; Enter on the caption
// edits it; Esc closes the window.
TEST_F(PicturesInView, TheKeyboardReachesEveryControl)
{
    fill(65000, 65000);
    frmEdit &w = open(QStringLiteral("65000"));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    control<QComboBox>(w, "dbcCollections")->setFocus();
    QStringList reached;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(reached,
              (QStringList{"vsbEditor", "fxMarquee", "cbEffects", "cbFrameStyle", "cmdAddImage", "cmdReplaceImage",
                           "cmdBackgrounds", "cmdHelp", "cmdExit", "dbcCollections"}));

    control<QScrollBar>(w, "vsbEditor")->setFocus();
    QTest::keyClick(control<QScrollBar>(w, "vsbEditor"), Qt::Key_Down);
    waitIdle();
    EXPECT_EQ(shownLabel(), QStringLiteral("2 of 4   p2.png"));

    control<FxLabel>(w, "fxMarquee")->setFocus();
    answerMarquee({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("Renamed")}, true);
    QTest::keyClick(control<FxLabel>(w, "fxMarquee"), Qt::Key_Return);
    waitIdle();
    EXPECT_EQ(query(QStringLiteral("SELECT Title FROM Images WHERE ID=65001")), QStringLiteral("Renamed"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(EditorWindows, AddUpToFifteenThenAddIsOff)
{
    const QString file = picture(QStringLiteral("mine.png"), Qt::magenta);
    addPictures(65000, 65000, 13, file);
    frmEdit &w = open(QStringLiteral("65000"));
    ASSERT_EQ(control<QScrollBar>(w, "vsbEditor")->maximum(), 12);
    ASSERT_TRUE(control<QPushButton>(w, "cmdAddImage")->isEnabled());

    chooseFile(file);
    answerMarquee({QStringLiteral(" Ann "), QStringLiteral("Bo"), QStringLiteral("Sun")}, false);
    w.AddImage(); // Cancel in the marquee editor still adds, with the boxes' texts
    waitIdle();
    EXPECT_EQ(control<QScrollBar>(w, "vsbEditor")->maximum(), 13);
    EXPECT_TRUE(control<QPushButton>(w, "cmdAddImage")->isEnabled());
    EXPECT_EQ(query(QStringLiteral("SELECT Artist||'/'||Model||'/'||Title||'/'||FrameNum||'/'||Background FROM Images"
                                   " WHERE ID=65013")),
              QStringLiteral("Ann/Bo/Sun/0/0"));

    chooseFile(file);
    answerMarquee({}, true);
    w.AddImage();
    waitIdle();
    EXPECT_EQ(control<QScrollBar>(w, "vsbEditor")->maximum(), 14);
    EXPECT_FALSE(control<QPushButton>(w, "cmdAddImage")->isEnabled());
    EXPECT_EQ(w.dbImages.recordset().field(QStringLiteral("ID")).toInt(), 65014); // the new one is previewed
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM Images")), QStringLiteral("15"));
}

TEST_F(EditorWindows, CancelAndBadFilesWriteNothing)
{
    const QString good = picture(QStringLiteral("good.png"), Qt::cyan);
    writeFile(env.path(QStringLiteral("fake.png")), "not a picture at all");
    addPictures(65000, 65000, 1, good);
    frmEdit &w = open(QStringLiteral("65000"));
    const QString before = query(QStringLiteral("SELECT group_concat(ID||FileName||Title) FROM Images"));

    chooseFile(QString());
    w.AddImage();
    chooseFile(QString());
    w.ReplaceImage();
    chooseFile(env.path(QStringLiteral("fake.png")));
    w.AddImage();
    answerMarquee({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, false);
    w.EditMarquee();
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(ID||FileName||Title) FROM Images")), before);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes().first().title, QStringLiteral("Error"));
    EXPECT_TRUE(prompter.boxes().first().text.contains(QStringLiteral("fake.png")));
}

TEST_F(EditorWindows, ReplaceKeepsTheLook)
{
    const QString first = picture(QStringLiteral("first.png"), Qt::red);
    const QString second = picture(QStringLiteral("second.png"), Qt::blue);
    addPictures(65000, 65000, 1, first);
    frmEdit &w = open(QStringLiteral("65000"));
    chooseFile(second);
    answerMarquee({QStringLiteral("A"), QStringLiteral("M"), QStringLiteral("New title")}, false);
    w.ReplaceImage();
    waitIdle();
    EXPECT_EQ(query(QStringLiteral("SELECT FileName||'|'||Title||'|'||Effect||'|'||FrameNum FROM Images")),
              second + QStringLiteral("|New title|5|3"));
    EXPECT_EQ(centreColour(control<FxImage>(w, "fxBack")), QColor(Qt::blue));
}

// Each new picture gets the captions typed for it: the marquee editor opens
// empty with the keyboard in its first box, also on the second Add.
TEST_F(EditorWindows, AddTwiceFromTheKeyboard)
{
    const QString one = picture(QStringLiteral("one.png"), Qt::red);
    const QString two = picture(QStringLiteral("two.png"), Qt::blue);
    frmEdit &w = open(QStringLiteral("65000"));
    chooseFile(one);
    typeMarquee({QStringLiteral("Ann"), QStringLiteral("Mo"), QStringLiteral("Dawn")});
    w.AddImage();
    waitIdle();
    chooseFile(two);
    typeMarquee({QStringLiteral("Bea"), QStringLiteral("Kit"), QStringLiteral("Dusk")});
    w.AddImage();
    waitIdle();
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(FileName||'|'||Artist||'/'||Model||'/'||Title, ' ')"
                                   " FROM (SELECT * FROM Images ORDER BY ID)")),
              one + QStringLiteral("|Ann/Mo/Dawn ") + two + QStringLiteral("|Bea/Kit/Dusk"));
}

// Another program's ordinary transaction (3 s) only delays the Add: the
// window waits, says so and keeps answering, then stores the picture.
TEST_F(EditorWindows, AddWaitsForABusyDatabase)
{
    const QString file = picture(QStringLiteral("one.png"), Qt::red);
    frmEdit &w = open(QStringLiteral("65000"));
    DatabaseHold hold(db);
    QTimer::singleShot(3000, &w, [&hold] { hold.release(); });
    chooseFile(file);
    typeMarquee({QStringLiteral("Ann"), QStringLiteral("Mo"), QStringLiteral("Dawn")});
    w.AddImage();
    QTRY_VERIFY_WITH_TIMEOUT(w.writeWaiting(), 2000);
    auto *banner = w.findChild<QWidget *>(QStringLiteral("lblWaiting"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(control<QPushButton>(w, "cmdAddImage")->isEnabled());

    // The event loop keeps turning while it waits.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    while (w.writeWaiting() && clock.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    }
    EXPECT_LT(longest, 600); // each try waits a moment, never the store's whole second
    EXPECT_FALSE(w.writeWaiting());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(control<QPushButton>(w, "cmdAddImage")->isEnabled());
    EXPECT_TRUE(prompter.boxes().isEmpty());
    EXPECT_EQ(query(QStringLiteral("SELECT FileName||'|'||Artist||'/'||Model||'/'||Title FROM Images")),
              file + QStringLiteral("|Ann/Mo/Dawn"));
}

// A database held longer than the window waits, or moved away: a plain
// message that nothing was stored, and the typed texts come back for the
// same Add once the database is free again.
enum class Blocked { HeldLong, MovedAway };

class BlockedDatabase : public EditorWindows, public ::testing::WithParamInterface<Blocked>
{ };

TEST_P(BlockedDatabase, AddSaysNothingWasStoredAndKeepsTheTexts)
{
    const QString file = picture(QStringLiteral("one.png"), Qt::red);
    frmEdit &w = open(QStringLiteral("65000"));
    w.setWritePatience(1500); // shorter than the hold, which lasts until the message
    std::optional<DatabaseHold> hold;
    const QString away = db + QStringLiteral(".away");
    if (GetParam() == Blocked::HeldLong)
        hold.emplace(db);
    else
        ASSERT_TRUE(QFile::rename(db, away));

    chooseFile(file);
    typeMarquee({QStringLiteral("Ann"), QStringLiteral("Mo"), QStringLiteral("Dawn")});
    w.AddImage();
    QTRY_COMPARE_WITH_TIMEOUT(prompter.boxes().size(), 1, 8000);
    EXPECT_TRUE(prompter.boxes().first().text.startsWith(QStringLiteral("Nothing was stored")))
        << prompter.boxes().first().text.toStdString();
    EXPECT_FALSE(w.writeWaiting());

    if (hold)
        hold->release();
    else
        ASSERT_TRUE(QFile::rename(away, db));
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM Images")), QStringLiteral("0"));

    QStringList offered;
    chooseFile(file);
    acceptMarquee(&offered);
    w.AddImage();
    waitIdle();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Ann"), QStringLiteral("Mo"), QStringLiteral("Dawn")}));
    EXPECT_EQ(query(QStringLiteral("SELECT Artist||'/'||Model||'/'||Title FROM Images")),
              QStringLiteral("Ann/Mo/Dawn"));
    EXPECT_EQ(prompter.boxes().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Database, BlockedDatabase, ::testing::Values(Blocked::HeldLong, Blocked::MovedAway),
                         [](const auto &testCase) { return testCase.param == Blocked::HeldLong ? "held" : "moved"; });

TEST_F(EditorWindows, ChooserHandsBackOnlyExistingFiles)
{
    picture(QStringLiteral("A.JPG.png"), Qt::red);
    writeFile(env.path(QStringLiteral("upper.BMP")), "x");
    writeFile(env.path(QStringLiteral("lower.bmp")), "x");
    writeFile(env.path(QStringLiteral("other.txt")), "x");
    const QString cwd = QDir::currentPath();
    frmSelect select(ctx, help);
    ASSERT_TRUE(select.setFolder(env.root()));
    QSignalSpy loaded(&select, &frmSelect::folderShown);
    EXPECT_EQ(control<QLineEdit>(select, "txtName")->text(), QStringLiteral("*.bmp"));
    EXPECT_FALSE(control<QPushButton>(select, "cmdOK")->isEnabled()); // the pattern is no file
    ASSERT_TRUE(loaded.wait(5000) || select.folderLoaded());
    QTest::qWait(50);
    EXPECT_EQ(select.fileCount(), 2); // *.bmp matches upper.BMP too

    control<QLineEdit>(select, "txtName")->setText(QStringLiteral("*.txt"));
    Q_EMIT control<QLineEdit>(select, "txtName")->textEdited(QStringLiteral("*.txt"));
    QTest::qWait(50);
    EXPECT_EQ(select.fileCount(), 1);

    control<QLineEdit>(select, "txtName")->setText(QStringLiteral("missing.bmp"));
    EXPECT_FALSE(control<QPushButton>(select, "cmdOK")->isEnabled());
    control<QLineEdit>(select, "txtName")->setText(QStringLiteral("lower.bmp"));
    EXPECT_TRUE(control<QPushButton>(select, "cmdOK")->isEnabled());
    select.show();
    control<QPushButton>(select, "cmdOK")->click();
    EXPECT_EQ(select.chosenPath(), QDir(env.root()).absoluteFilePath(QStringLiteral("lower.bmp")));
    EXPECT_EQ(QDir::currentPath(), cwd);

    select.show();
    control<QPushButton>(select, "cmdCancel")->click();
    EXPECT_EQ(select.chosenPath(), QString());
    EXPECT_EQ(control<QLineEdit>(select, "txtName")->text(), QString());
}

// A folder's path typed into the name box opens that folder on Enter.
TEST_F(EditorWindows, ChooserOpensAFolderTypedIntoTheNameBox)
{
    QDir().mkpath(env.path(QStringLiteral("pictures/deep")));
    writeFile(env.path(QStringLiteral("pictures/deep/one.bmp")), "x");
    frmSelect select(ctx, help);
    ASSERT_TRUE(select.setFolder(env.root()));
    select.show();
    control<QLineEdit>(select, "txtName")->setText(env.path(QStringLiteral("pictures/deep")));
    QTest::keyClick(control<QLineEdit>(select, "txtName"), Qt::Key_Return);
    EXPECT_TRUE(select.isVisible()) << "a folder is no file to hand back";
    EXPECT_EQ(select.folder(), QDir(env.path(QStringLiteral("pictures/deep"))).absolutePath());
    EXPECT_EQ(control<QLineEdit>(select, "txtName")->text(), QStringLiteral("*.bmp"));
    QSignalSpy loaded(&select, &frmSelect::folderShown);
    ASSERT_TRUE(select.folderLoaded() || loaded.wait(5000));
    EXPECT_EQ(select.fileCount(), 1);
}

TEST_F(EditorWindows, ChooserTakesTheFileChosenWithTheKeys)
{
    writeFile(env.path(QStringLiteral("a.bmp")), "x");
    writeFile(env.path(QStringLiteral("b.bmp")), "x");
    frmSelect select(ctx, help);
    control<QCheckBox>(select, "chkPreview")->setChecked(false);
    ASSERT_TRUE(select.setFolder(env.root()));
    QSignalSpy loaded(&select, &frmSelect::folderShown);
    ASSERT_TRUE(loaded.wait(5000) || select.folderLoaded());
    QTest::qWait(50);
    ASSERT_EQ(select.fileCount(), 2);
    select.show();
    control<QListView>(select, "fbxImage")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(control<QLineEdit>(select, "txtName")->text(), QStringLiteral("*.bmp"))
        << "coming into the list picks nothing";

    // The name box follows the file the arrow keys highlight, so OK takes
    // the file the user sees chosen.
    QTest::keyClick(control<QListView>(select, "fbxImage"), Qt::Key_End);
    EXPECT_EQ(control<QLineEdit>(select, "txtName")->text(), QStringLiteral("b.bmp"));
    QTest::keyClick(control<QListView>(select, "fbxImage"), Qt::Key_Up);
    EXPECT_EQ(control<QLineEdit>(select, "txtName")->text(), QStringLiteral("a.bmp"));
    control<QPushButton>(select, "cmdOK")->click();
    EXPECT_EQ(select.chosenPath(), QDir(env.root()).absoluteFilePath(QStringLiteral("a.bmp")));
}

// The marquee editor hands back what its boxes hold, with OK and with
// Cancel alike, and which of the two closed it.
TEST_F(EditorWindows, MarqueeAnswersWithItsTextsAndButton)
{
    frmMarquee marquee(ctx, help);
    const library::Captions offered{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    answerMarquee({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, true);
    frmMarquee::Answer answer = marquee.ask(offered);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.texts, (library::Captions{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    answerMarquee({QStringLiteral("d")}, false);
    answer = marquee.ask(offered);
    EXPECT_FALSE(answer.accepted);
    EXPECT_EQ(answer.texts, (library::Captions{QStringLiteral("d"), QStringLiteral("y"), QStringLiteral("z")}));
}

// The Background Browser with 5 and 10 stored backgrounds: the thumbnails
// show their own records, and Apply writes the one the user picked, also
// after an Add.
class BrowserWindow : public EditorWindows, public ::testing::WithParamInterface<int>
{
protected:
    void storeBackgrounds(int count)
    {
        for (int i = 1; i <= count; ++i) {
            QImage image(32, 24, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 30 % 360, 255, 200));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            sql(QStringLiteral("INSERT INTO Backgrounds VALUES (%1, x'%2')")
                    .arg(i)
                    .arg(QString::fromLatin1(png.toHex())));
        }
    }
};

TEST_P(BrowserWindow, ThumbnailsApplyTheirOwnRecord)
{
    const int count = GetParam();
    addPictures(1, 1, 2, picture(QStringLiteral("p.png"), Qt::white, QSize(20, 20)));
    storeBackgrounds(count);
    frmEdit &w = open(QStringLiteral("1"));
    frmBack back(ctx, help, &w);
    QSignalSpy ready(&back, &frmBack::thumbnailsReady);
    back.show();
    control<QScrollBar>(back, "hsbBack")->setValue(control<QScrollBar>(back, "hsbBack")->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(back.pendingThumbnails(), 0, 5000);
    EXPECT_EQ(control<QScrollBar>(back, "hsbBack")->maximum(), count > 5 ? count - 6 : 1);

    // Each thumbnail shows the colour of the record it names.
    for (int i = 0; i < 6; ++i) {
        const qint64 id = back.strip().idAt(i);
        const QColor c = centreColour(thumbnail(back, i));
        if (id == 0)
            continue;
        EXPECT_EQ(c.hue() / 10, QColor::fromHsv(id * 30 % 360, 255, 200).hue() / 10) << "thumb " << i;
    }

    // Cancel in the chooser adds nothing.
    chooseFile(QString());
    back.AddBackground();
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM Backgrounds")), QString::number(count));

    const QString added = picture(QStringLiteral("added.png"), Qt::darkMagenta, QSize(40, 30));
    QSignalSpy stored(&back, &frmBack::fileStored);
    back.AddBackground(added);
    ASSERT_TRUE(stored.wait(8000));
    EXPECT_TRUE(stored.first().at(0).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(back.pendingThumbnails(), 0, 5000);
    // The new background is in view; pick it and apply it to the editor's picture.
    int thumb = -1;
    for (int i = 0; i < 6; ++i) {
        if (back.strip().idAt(i) == count + 1)
            thumb = i;
    }
    ASSERT_GE(thumb, 0);
    const QColor addedColour = centreColour(thumbnail(back, thumb)); // stored as JPEG: close, not exact
    EXPECT_NEAR(addedColour.red(), 128, 6);
    EXPECT_NEAR(addedColour.green(), 0, 6);
    EXPECT_NEAR(addedColour.blue(), 128, 6);
    back.thumbDropped(thumb);
    back.Apply();
    EXPECT_EQ(query(QStringLiteral("SELECT Background FROM Images WHERE ID=%1")
                        .arg(w.dbImages.recordset().field(QStringLiteral("ID")).toInt())),
              QString::number(count + 1));

    // And an older one, by its thumbnail.
    back.thumbDropped(0);
    back.Apply();
    EXPECT_EQ(query(QStringLiteral("SELECT Background FROM Images WHERE ID=%1")
                        .arg(w.dbImages.recordset().field(QStringLiteral("ID")).toInt())),
              QString::number(back.strip().idAt(0)));

    // A file that is no picture stores nothing and wipes nothing.
    writeFile(env.path(QStringLiteral("fake.png")), "nope");
    const QString beforeBytes = query(QStringLiteral("SELECT group_concat(length(Background)) FROM Backgrounds"));
    stored.clear();
    back.thumbDropped(1);
    back.ReplaceBackground(env.path(QStringLiteral("fake.png")));
    ASSERT_TRUE(stored.wait(8000));
    EXPECT_FALSE(stored.first().at(0).toBool());
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(length(Background)) FROM Backgrounds")), beforeBytes);
}

// The try-out shows the stored background at the preview's size: fine
// stripes stay stripes (a 64-pixel thumbnail stretched over the preview
// would be a grey blur).
TEST_F(BrowserWindow, TryingABackgroundShowsTheStoredPicture)
{
    addPictures(1, 1, 1, picture(QStringLiteral("p.png"), Qt::white, QSize(8, 8)));
    frmEdit &w = open(QStringLiteral("1"));
    const QSize size = w.previewDeviceSize();
    QImage stripes(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x)
        for (int y = 0; y < size.height(); ++y)
            stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    stripes.save(&buffer, "PNG");
    sql(QStringLiteral("INSERT INTO Backgrounds VALUES (1, x'%1')").arg(QString::fromLatin1(png.toHex())));
    frmBack back(ctx, help, &w);
    back.show();
    QTRY_COMPARE_WITH_TIMEOUT(back.pendingThumbnails(), 0, 5000);
    back.thumbDropped(0);
    QTest::qWait(3000); // the try-out comes in with the preview's background effect
    const QImage shot = control<FxImage>(w, "fxBack")->grab().toImage();
    int dark = 0, light = 0;
    for (int x = 4; x < 40; ++x) {
        const int g = qGray(shot.pixel(x * shot.width() / size.width(), 4 * shot.height() / size.height()));
        dark += g < 60;
        light += g > 195;
    }
    EXPECT_GT(dark, 10);
    EXPECT_GT(light, 10);
}

// Replace with no background picked opens the chooser all the same, then
// says that nothing was replaced.
TEST_F(BrowserWindow, ReplaceWithNothingPickedOpensTheChooser)
{
    storeBackgrounds(2);
    frmEdit &w = open(QStringLiteral("1"));
    frmBack back(ctx, help, &w);
    back.show();
    QTRY_COMPARE_WITH_TIMEOUT(back.pendingThumbnails(), 0, 5000);
    const QString before = query(QStringLiteral("SELECT group_concat(hex(Background)) FROM Backgrounds"));
    chooseFile(picture(QStringLiteral("new.png"), Qt::red));
    back.ReplaceBackground();
    ASSERT_EQ(prompter.boxes().size(), 1) << "the chooser ran, then the window said why nothing changed";
    EXPECT_TRUE(prompter.boxes().first().text.startsWith(QStringLiteral("No background was replaced")));
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(hex(Background)) FROM Backgrounds")), before);
}

// The busy pointer shows while the preview and the thumbnails load, and
// goes when they are there.
TEST_F(BrowserWindow, ThePointerIsBusyWhilePicturesLoad)
{
    addPictures(1, 1, 2, picture(QStringLiteral("p.png"), Qt::white, QSize(20, 20)));
    storeBackgrounds(8);
    frmEdit &w = open(QStringLiteral("1"));
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    control<QScrollBar>(w, "vsbEditor")->setValue(1);
    EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
    waitIdle();
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);

    frmBack back(ctx, help, &w);
    back.show();
    EXPECT_EQ(back.cursor().shape(), Qt::BusyCursor);
    QTRY_COMPARE_WITH_TIMEOUT(back.pendingThumbnails(), 0, 5000);
    EXPECT_EQ(back.cursor().shape(), Qt::ArrowCursor);
}

INSTANTIATE_TEST_SUITE_P(Stored, BrowserWindow, ::testing::Values(5, 10),
                         [](const auto &testCase) { return "backgrounds_" + std::to_string(testCase.param); });

namespace {
class RecordingHelp final : public config::HelpService
{
public:
    void help(config::HelpWindow window, int command, const QVariant &data) override
    {
        calls << QStringLiteral("%1 %2 %3")
                     .arg(window == config::HelpWindow::Main ? "Main" : "proc")
                     .arg(command)
                     .arg(data.toString());
    }
    QStringList calls;
};

QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : "(off)"));
    return out;
}
} // namespace

TEST_F(EditorWindows, MenusAndHelp)
{
    RecordingHelp recorder;
    config::WindowRegistry registry;
    help.help = &recorder;
    help.windows = &registry;
    QWidget *created = createCollectionEditor(ctx, help);
    edit = qobject_cast<frmEdit *>(created);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(registry.window(config::WindowId::Edit), edit);
    ASSERT_NE(registry.window(config::WindowId::Back), nullptr);

    auto *menu = edit->findChild<QMenu *>(QStringLiteral("MNU_EDIT"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList{"Edit Marquee", "-", "Windows", "-", "Help", "Test", "Close"}));
    auto *windows = menu->findChild<QMenu *>();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(menuTexts(windows),
              (QStringList{"Orvane - Main", "Collection Editor(off)", "Playlist Editor", "Background Browser",
                           "Timeline Editor"}));
    auto *backMenu = registry.window(config::WindowId::Back)->findChild<QMenu *>(QStringLiteral("MNU_BACK"));
    ASSERT_NE(backMenu, nullptr);
    EXPECT_EQ(menuTexts(backMenu), (QStringList{"Windows", "-", "Reset", "Apply", "Test", "Help", "Close"}));
    EXPECT_TRUE(menuTexts(backMenu->findChild<QMenu *>()).contains(QStringLiteral("Background Editor(off)")));

    // F1 anywhere in the editor: its own topic in the Main window.
    edit->show();
    edit->activateWindow();
    QTest::qWait(20);
    control<QComboBox>(edit, "cbEffects")->setFocus();
    QTest::keyClick(control<QComboBox>(edit, "cbEffects"), Qt::Key_F1);
    EXPECT_TRUE(recorder.calls.contains(QStringLiteral("Main 1 1026"))) << recorder.calls.join(", ").toStdString();
}

// Closing the Collection Editor closes its Background Browser too (it acts
// on the editor's picture), so the settings dialog comes back.
TEST_F(EditorWindows, ClosingTheEditorClosesItsBrowserAndBringsTheDialogBack)
{
    config::WindowRegistry registry;
    help.windows = &registry;
    QWidget dialog;
    registry.registerWindow(config::WindowId::Main, &dialog);
    dialog.show();
    edit = qobject_cast<frmEdit *>(createCollectionEditor(ctx, help));
    ASSERT_NE(edit, nullptr);
    registry.showOrFront(config::WindowId::Edit);
    registry.minimiseDialog();
    control<QPushButton>(edit, "cmdBackgrounds")->click();
    QWidget *back = registry.window(config::WindowId::Back);
    ASSERT_TRUE(back && back->isVisible());
    control<QPushButton>(edit, "cmdExit")->click();
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(registry.dialogMinimised());
    EXPECT_TRUE(dialog.isVisible());
}

// The preview's pace follows the settings as Apply leaves them, not as they
// were when the editor was loaded.
TEST_F(EditorWindows, ThePreviewTakesTheEffectSpeedOfTheLastApply)
{
    addPictures(1, 1, 2, picture(QStringLiteral("p.png"), Qt::white, QSize(20, 20)));
    ctx.settings.EffectFactor = 3;
    frmEdit &w = open(QStringLiteral("1"));
    ctx.settings.EffectFactor = 5; // what Apply writes into the shared settings
    control<QScrollBar>(w, "vsbEditor")->setValue(1);
    waitIdle();
    frmEdit fresh(ctx, help); // loaded with the new speed
    fresh.show();
    fresh.chooseCollection(QStringLiteral("1"));
    control<QScrollBar>(fresh, "vsbEditor")->setValue(1);
    QTRY_VERIFY_WITH_TIMEOUT(!fresh.previewRunning(), 10000);
    EXPECT_EQ(control<FxImage>(w, "fxPic")->mDelay(), control<FxImage>(fresh, "fxPic")->mDelay());
    EXPECT_EQ(control<FxImage>(w, "fxBack")->mDelay(), control<FxImage>(fresh, "fxBack")->mDelay());
}

// Unload (the dialog closes every window) keeps each window's place.
TEST_F(EditorWindows, ClosingKeepsThePlacement)
{
    frmEdit &w = open(QStringLiteral("65000"));
    w.move(300, 200);
    QTest::qWait(20);
    w.close();
    EXPECT_EQ(ReadINI(QStringLiteral("frmEdit"), QStringLiteral("X"), QString()).toString(),
              QString::number(w.x() * 15));
    EXPECT_EQ(ReadINI(QStringLiteral("frmEdit"), QStringLiteral("Y"), QString()).toString(),
              QString::number(w.y() * 15));
}
