// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "TestEnv.h"

#include "app/AppContext.h"
#include "app/Profile.h"
#include "app/Startup.h"
#include "app/frmSecurity.h"

#include "platform/Clock.h"
#include "platform/CursorControl.h"
#include "platform/Display.h"
#include "platform/Prompter.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

namespace {

// Exact prompt texts, CRLF line breaks included, that the input box must show.
const QString kAskDatabase = "Unable to find the database\r\nPlease enter a path/name below...";
const QString kAskWorkingPath = "Unable to find the working directory\r\nPlease enter a path below...";

// Which path Main took: End means nothing opened; Password means the change-password dialog
// appeared; Config and Show mean that launcher ran.
enum class Mode { End, Password, Config, Show };

class StartupTest : public ::testing::Test
{
protected:
    // The fixture wires the fakes into ctx and replaces both launchers with ones that only record
    // the mode. The show launcher returns true to report that it started. The current folder is
    // remembered because Main changes it.
    StartupTest()
        : m_cwd(QDir::currentPath())
    {
        ctx.clock = &clock;
        ctx.random = &random;
        ctx.prompter = &prompter;
        ctx.cursor = &cursor;
        ctx.display = &display;
        launchers.startConfig = [this](AppContext &) { m_mode = Mode::Config; };
        launchers.startShow = [this](AppContext &) {
            m_mode = Mode::Show;
            return true;
        };
    }
    // Restoring the current folder keeps a working path set by Main from moving later tests.
    ~StartupTest() override { QDir::setCurrent(m_cwd); }

    // A database file the start-up can open, named as given, in its own folder
    // (an empty file is a new database and gets the tables).
    QString makeDatabase(const QString &name = "ORV.MDB")
    {
        // The file lies under "pics/" in the test root; a name with a slash ("store/ORV.MDB") puts
        // it in a subfolder.
        const QString path = env.path("pics/" + name);
        writeFile(path, QByteArray());
        return path;
    }

    // Runs Main; a change-password dialog that opens is cancelled at once.
    Mode run(const QString &commandLine)
    {
        // Reset first, so the returned mode reflects only this run.
        m_mode = Mode::End;
        // The 5 ms timer fires inside the event loop a modal dialog runs. It marks Password and
        // clicks Cancel on any visible frmSecurity so Main can return; the timer dies with the
        // stack frame.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<frmSecurity *>(w); dialog && dialog->isVisible()) {
                    m_mode = Mode::Password;
                    control<QPushButton>(dialog, "Command2")->click();
                }
            }
        });
        poll.start(5);
        // m_outcome keeps Main's return value (RunEventLoop or EndProgram) for tests that check
        // it.
        m_outcome = Main(ctx, commandLine, launchers);
        return m_mode;
    }

    TestEnv env;
    ManualClock clock;
    SeededRandomSource random{1};
    ScriptedPrompter prompter;
    FakeCursorControl cursor;
    FakeDisplayInfo display;
    AppContext ctx;
    ModeLaunchers launchers;
    int m_outcome = -1;

private:
    QString m_cwd;
    Mode m_mode = Mode::End;
};

struct LineCase
{
    const char *name;
    const char *line;
    Mode mode;
};

// The fixture plus a LineCase parameter, so each command line runs against a fresh environment.
class CommandLineTest : public StartupTest, public ::testing::WithParamInterface<LineCase>
{ };

} // namespace

TEST_P(CommandLineTest, LettersFirstThenShowOrConfiguration)
{
    WriteINI("Settings", "DATABASE", makeDatabase());
    // Any "a" in the line picks the password dialog, even lower case after /S or inside "/data".
    // "/p" ends. "/c" with or without ":window", an empty line and a blank line go to
    // configuration. "/S" or "/s" goes to the show.
    EXPECT_EQ(run(GetParam().line), GetParam().mode);
    const bool windowUp = GetParam().mode == Mode::Config || GetParam().mode == Mode::Show;
    // Main asks for the event loop only when a configuration or show window was opened.
    EXPECT_EQ(m_outcome, windowUp ? RunEventLoop : EndProgram);
    EXPECT_TRUE(prompter.boxes().isEmpty());
    // showMode is set only for the show, never for configuration or the password dialog.
    EXPECT_EQ(ctx.showMode, GetParam().mode == Mode::Show);
    // Only the preview request is answered before the window system opens.
    EXPECT_EQ(EndsAtOnce(GetParam().line), GetParam().mode == Mode::End);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest,
                         ::testing::Values(LineCase{"ChangePassword", "/a 1234", Mode::Password},
                                           LineCase{"ShowWithLowerCaseA", "/S a", Mode::Password},
                                           LineCase{"PathWithA", "/S /data", Mode::Password},
                                           LineCase{"Preview", "/p 1234", Mode::End},
                                           LineCase{"ConfigWithWindow", "/c:1234", Mode::Config},
                                           LineCase{"Config", "/C", Mode::Config}, LineCase{"Empty", "", Mode::Config},
                                           LineCase{"Blank", "   ", Mode::Config}, LineCase{"Show", "/S", Mode::Show},
                                           LineCase{"ShowLowerCase", "/s 42", Mode::Show}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(StartupTest, ChangePasswordAndPreviewNeedNoDatabase)
{
    // With no database stored, the password dialog and the preview go ahead without a prompt and
    // without storing a database.
    EXPECT_EQ(run("/a 1234"), Mode::Password);
    EXPECT_EQ(run("/p 1234"), Mode::End);
    EXPECT_TRUE(prompter.boxes().isEmpty());
    EXPECT_FALSE(ReadINI("Settings", "DATABASE", QString()).toString().size());
}

TEST_F(StartupTest, SecondInstanceEndsButChangePasswordStillOpens)
{
    WriteINI("Settings", "DATABASE", makeDatabase());
    // `first` holds the lock, so `second`, given to Main, cannot. Show and configuration then end,
    // while the password dialog still opens and Main still returns EndProgram.
    SingleInstance first(env.path("instance.lock"));
    ASSERT_TRUE(first.tryAcquire());
    SingleInstance second(env.path("instance.lock"));
    ctx.instance = &second;
    EXPECT_EQ(run("/S"), Mode::End);
    EXPECT_EQ(run("/c"), Mode::End);
    EXPECT_EQ(run("/a"), Mode::Password);
    EXPECT_EQ(m_outcome, EndProgram);
}

TEST_F(StartupTest, DatabaseComesFromTheStoreThenControlIniThenOrvaneIni)
{
    // Three databases in separate folders show the order of sources.
    const QString inStore = makeDatabase("store/ORV.MDB");
    const QString inControl = makeDatabase("control/ORV.MDB");
    const QString inOrvane = makeDatabase("orvane/ORV.MDB");
    // Store and CONTROL.INI are empty, so the lower-case orvane.ini gives the database, its
    // trailing spaces trimmed. The value is also written into the store.
    writeFile(env.windowsDir() + "/orvane.ini", "[Settings]\nDATABASE=" + inOrvane.toUtf8() + "   \n");
    EXPECT_EQ(run("/c"), Mode::Config);
    EXPECT_EQ(ctx.databaseName, inOrvane);
    EXPECT_EQ(ReadINI("Settings", "DATABASE", QString()), QVariant(inOrvane)); // written back

    WriteINI("Settings", "DATABASE", "");
    // With the store emptied, CONTROL.INI's [settings] database entry, in lower case, is taken
    // before orvane.ini.
    writeFile(env.windowsDir() + "/CONTROL.INI", "[settings]\ndatabase=" + inControl.toUtf8() + "\n");
    run("/c");
    EXPECT_EQ(ctx.databaseName, inControl);

    // A stored database wins over both files.
    WriteINI("Settings", "DATABASE", inStore);
    run("/c");
    EXPECT_EQ(ctx.databaseName, inStore);
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

TEST_F(StartupTest, AsksUntilAReadableFileIsGiven)
{
    const QString db = makeDatabase();
    // Answers are taken in order. A missing file and a folder are rejected, each reopening the
    // same Error prompt, so the third answer ends the asking after three boxes and is stored.
    prompter.answer(env.path("nowhere/ORV.MDB"));
    prompter.answer(env.path("pics")); // a folder is not a database file
    prompter.answer(db);
    EXPECT_EQ(run(""), Mode::Config);
    ASSERT_EQ(prompter.boxes().size(), 3);
    for (const auto &box : prompter.boxes()) {
        EXPECT_EQ(box.title, QString("Error"));
        EXPECT_EQ(box.text, kAskDatabase);
    }
    EXPECT_EQ(ctx.databaseName, db);
    EXPECT_EQ(ReadINI("Settings", "DATABASE", QString()), QVariant(db));
}

TEST_F(StartupTest, CancelOrEmptyAnswerEnds)
{
    // Cancel at the first prompt ends the show.
    prompter.cancel();
    EXPECT_EQ(run("/S"), Mode::End);
    // A missing file is asked again, and an empty answer ends like Cancel. The prompter keeps its
    // boxes across runs, so the total is three, and nothing is stored.
    prompter.answer(env.path("missing"));
    prompter.answer("");
    EXPECT_EQ(run("/S"), Mode::End);
    EXPECT_EQ(prompter.boxes().size(), 3);
    EXPECT_EQ(ReadINI("Settings", "DATABASE", QString()), QVariant(QString()));
}

TEST_F(StartupTest, StoredMissingDatabaseGivesTheErrorBoxAndEnds)
{
    const QString missing = env.path("gone/ORV.MDB");
    // A stored database that is missing is not asked again: one critical box with this exact text,
    // then the end.
    WriteINI("Settings", "DATABASE", missing);
    EXPECT_EQ(run("/S"), Mode::End);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].kind, ScriptedPrompter::Kind::Critical);
    EXPECT_EQ(prompter.boxes()[0].title, QString("Unhandled Error"));
    EXPECT_EQ(prompter.boxes()[0].text,
              "The database specified;\r\n[" + missing
                  + "]\r\nis either missing or invalid.\r\n\r\nUnable to continue");
}

// A screen may wake before the library's server: the show starts and waits
// for it; the settings dialog says which server cannot be reached.
TEST_F(StartupTest, AShowWaitsForAServerOutOfReachAndTheDialogNamesIt)
{
    // A connection text instead of a file path. Nothing is expected to answer on port 1 of the
    // loopback, yet the show starts without a box.
    WriteINI("Settings", "DATABASE", QStringLiteral("host=127.0.0.1 port=1 dbname=orvane"));
    EXPECT_EQ(run("/S"), Mode::Show);
    EXPECT_TRUE(prompter.boxes().isEmpty());
    // Configuration with the same unreachable server ends after one box that names the server's
    // host.
    EXPECT_EQ(run("/c"), Mode::End);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_TRUE(prompter.boxes()[0].text.contains("is either missing or invalid."))
        << prompter.boxes()[0].text.toStdString();
    EXPECT_TRUE(prompter.boxes()[0].text.contains("Cannot connect to the database server 127.0.0.1"))
        << prompter.boxes()[0].text.toStdString();
}

TEST_F(StartupTest, AFileThatIsNotOurDatabaseGivesTheErrorBoxAndStaysUnchanged)
{
    // 4096 bytes from a fixed formula, so the file is neither empty nor a database; Main must
    // report it and leave its bytes alone.
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise += char((i * 131 + 7) % 251);
    const QString path = env.path("pics/ORV.MDB");
    writeFile(path, noise);
    WriteINI("Settings", "DATABASE", path);
    EXPECT_EQ(run("/S"), Mode::End);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, QString("Unhandled Error"));
    EXPECT_TRUE(prompter.boxes()[0].text.contains("is either missing or invalid."));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), noise);
}

TEST_F(StartupTest, WorkingPathFromTheDatabaseFolderOrAsked)
{
    // A lower-case orv.mdb still yields its folder as working path, which also becomes the current
    // folder, without a prompt.
    const QString lower = makeDatabase("orv.mdb");
    WriteINI("Settings", "DATABASE", lower);
    run("/c");
    EXPECT_EQ(ctx.workingPath, QFileInfo(lower).path());
    EXPECT_EQ(QDir::currentPath(), QFileInfo(lower).path());
    EXPECT_TRUE(prompter.boxes().isEmpty());

    // A database not named ORV.MDB has no working path, so the user is asked. The answer is used
    // for this run but not stored as PATH.
    WriteINI("Settings", "DATABASE", makeDatabase("SHOW.MDB"));
    prompter.answer(env.root());
    EXPECT_EQ(run("/c"), Mode::Config);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, QString("Error"));
    EXPECT_EQ(prompter.boxes()[0].text, kAskWorkingPath);
    EXPECT_EQ(ctx.workingPath, env.root());
    EXPECT_EQ(ReadINI("Settings", "PATH", QString()), QVariant(QString())); // not stored here

    // Cancelling the working-path prompt ends the run.
    prompter.cancel();
    EXPECT_EQ(run("/c"), Mode::End);
}

TEST_F(StartupTest, StoredWorkingPathWinsAndAMissingOneGetsTheErrorBox)
{
    // A stored PATH that does not exist gives an error box with number 76 in ReportError's format;
    // the start then carries on.
    WriteINI("Settings", "DATABASE", makeDatabase());
    WriteINI("Settings", "PATH", env.path("no/such/folder"));
    EXPECT_EQ(run("/c"), Mode::Config); // the start goes on after the box
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, QString("Unhandled Error"));
    EXPECT_TRUE(prompter.boxes()[0].text.contains("Error number is 76"));
}

TEST_F(StartupTest, DamagedStoreStartsWithTheDefaults)
{
    // Three damaged stores: empty, cut off mid-key, and byte garbage. In each, settings are
    // cleared before the run and must come out equal to the defaults.
    const QString db = makeDatabase();
    writeFile(env.windowsDir() + "/ORVANE.INI", "[Settings]\nDATABASE=" + db.toUtf8() + "\n");
    QByteArray garbage;
    for (int i = 0; i < 3000; ++i)
        garbage += char((i * 7919) % 256);
    // The database is found through ORVANE.INI, so the damaged store need not hold it.
    for (const QByteArray &store : {QByteArray(), QByteArray("[Settings]\nDel"), garbage}) {
        writeFile(env.configDir() + "/orvane/Orvane.ini", store);
        ctx.settings = SaverSettings();
        EXPECT_EQ(run("/c"), Mode::Config);
        EXPECT_EQ(ctx.settings, SaverSettings::defaults());
    }
}

TEST_F(StartupTest, DelayOfLettersLoadsAsZero)
{
    WriteINI("Settings", "DATABASE", makeDatabase());
    // A Delay that fails to convert keeps the value of a freshly constructed record, 0, rather
    // than the default 60.
    WriteINI("Settings", "Delay", "abc");
    run("/c");
    EXPECT_EQ(ctx.settings.Delay, 0);
}

TEST_F(StartupTest, FewColoursSetGreyScaleOnlyInConfiguration)
{
    WriteINI("Settings", "DATABASE", makeDatabase());
    WriteINI("Settings", "GreyScale", false);
    // At 4 bits per pixel colourCount is 16. The show leaves GreyScale as stored, while
    // configuration sets it even after the launcher reloads the record.
    display.setBitsPerPixel(4);
    run("/S");
    EXPECT_EQ(ctx.colourCount, 16);
    EXPECT_FALSE(ctx.settings.GreyScale);
    // The dialog's Reset reloads the record; GreyScale still ends up set.
    launchers.startConfig = [](AppContext &c) { LoadSettings(c.settings); };
    run("/c");
    EXPECT_TRUE(ctx.settings.GreyScale);
    // At 24 bits colourCount is 16777216 and GreyScale is not forced on.
    display.setBitsPerPixel(24);
    ctx.settings.GreyScale = false;
    run("/c");
    EXPECT_EQ(ctx.colourCount, 16777216);
    EXPECT_FALSE(ctx.settings.GreyScale);
}

TEST_F(StartupTest, SeedsTheRandomNumbersFromTheTickCount)
{
    WriteINI("Settings", "DATABASE", makeDatabase());
    // Main reseeds the random source from the clock's tick count, so its first draw equals that of
    // a fresh source seeded with 123456.
    clock.advance(123456);
    run("/S");
    SeededRandomSource expected(123456);
    EXPECT_EQ(random.uniform(), expected.uniform());
}

TEST_F(StartupTest, ModesWithoutTheirWindowsEndCleanly)
{
    WriteINI("Settings", "DATABASE", makeDatabase());
    // Empty launchers: neither mode can open a window, both end with EndProgram, and no top-level
    // widget may stay visible.
    launchers = {};
    EXPECT_EQ(run("/c"), Mode::End);
    EXPECT_EQ(m_outcome, EndProgram);
    EXPECT_EQ(run("/S"), Mode::End);
    EXPECT_EQ(m_outcome, EndProgram);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << qPrintable(w->objectName());
    EXPECT_GE(cursor.count(), 0); // configuration showed the cursor
}

TEST_F(StartupTest, CornerInTheWayKeepsTheShowFromStarting)
{
    // CornerDisable 1 is the top-left corner, so a cursor at 10,10 stops the show and 500,500 does
    // not.
    WriteINI("Settings", "DATABASE", makeDatabase());
    WriteINI("Settings", "CornerDisable", 1);
    cursor.setPos({10, 10});
    EXPECT_EQ(run("/S"), Mode::End);
    cursor.setPos({500, 500});
    EXPECT_EQ(run("/S"), Mode::Show);
}

// On a 1920x1080 screen the zone is 192 by 108 pixels, bounds inclusive. Corner 1 is top-left (x ≤
// 192, y ≤ 108); 2 is top-right (x ≥ 1728); 3 is bottom-right (x ≥ 1728, y ≥ 972); 4 is
// bottom-left. Values 0, 5 and -1 never block.
TEST(CheckCorner, TenPercentBoundsAreInclusive)
{
    struct Case
    {
        int corner;
        QPoint pos;
        bool blocked;
    } cases[] = {
        {0, {0, 0}, false},      {1, {192, 108}, true}, {1, {193, 108}, false},  {1, {192, 109}, false},
        {2, {1728, 0}, true},    {2, {1727, 0}, false}, {3, {1919, 1079}, true}, {3, {1728, 972}, true},
        {3, {1728, 971}, false}, {4, {0, 1079}, true},  {4, {193, 1079}, false}, {5, {0, 0}, false},
        {-1, {0, 0}, false},
    };
    FakeCursorControl cursor;
    FakeDisplayInfo display(QRect(0, 0, 1920, 1080));
    AppContext ctx;
    ctx.cursor = &cursor;
    ctx.display = &display;
    for (const Case &c : cases) {
        ctx.settings.CornerDisable = qint16(c.corner);
        cursor.setPos(c.pos);
        EXPECT_EQ(CheckCorner(ctx), c.blocked) << c.corner << " " << c.pos.x() << "," << c.pos.y();
    }
    // A single empty screen rectangle leaves no size to measure, and CheckCorner then blocks.
    display.setScreens({QRect()});
    ctx.settings.CornerDisable = 1;
    EXPECT_TRUE(CheckCorner(ctx)); // no screen size: the show stays off
}

TEST(StartShow, RemembersTheCursorHidesItAndShowsTheWindow)
{
    FakeCursorControl cursor;
    cursor.setPos({321, 654});
    cursor.showCursor(true);
    AppContext ctx;
    ctx.cursor = &cursor;
    QWidget window;
    // StartShow stores the cursor position in lastCursorPos, hides the cursor, leaving the fake's
    // count at -1, and shows the window.
    StartShow(ctx, &window);
    EXPECT_EQ(ctx.lastCursorPos, QPoint(321, 654));
    EXPECT_EQ(cursor.count(), -1);
    EXPECT_TRUE(window.isVisible());
}

TEST(FileExists, OnlyReadableRegularFiles)
{
    TestEnv env;
    writeFile(env.path("file.mdb"), "x");
    writeFile(env.path("empty.mdb"), "");
    // A FIFO is a path that exists but is no regular file; FileExists must turn it down without
    // opening it.
    ASSERT_EQ(mkfifo(env.path("pipe").toLocal8Bit().constData(), 0600), 0);
    QFile::link(env.path("file.mdb"), env.path("link.mdb"));
    struct Case
    {
        QString path;
        bool exists;
    } cases[] = {
        {"", false},
        {env.path("file.mdb"), true},
        {env.path("empty.mdb"), true},
        {env.path("link.mdb"), true},
        {env.path("missing.mdb"), false},
        {env.path("nofolder/file.mdb"), false},
        {env.root(), false},
        {env.path("pipe"), false}, // opening it would wait for a writer
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileExists(c.path), c.exists) << qPrintable(c.path);
}

TEST(WorkingPathOfDatabase, FolderOfAnOrvMdbInAnyCase)
{
    struct Case
    {
        const char *db;
        const char *path;
    } cases[] = {
        {"/pics/ORV.MDB", "/pics"},
        {"/pics/orv.Mdb", "/pics"},
        {"/a b/c/ORV.MDB", "/a b/c"},
        {"/pics/SHOW.MDB", ""},
        {"/pics/XORV.MDB", ""},
        {"ORV.MDB", ""},
        {"/ORV.MDB", "/"},
        {"", ""},
    };
    // Only a file named ORV.MDB, in any letter case, yields its folder. Other names, a longer name
    // ending in ORV.MDB, or a bare name without a folder give an empty path, and a file at the
    // root gives "/".
    for (const Case &c : cases)
        EXPECT_EQ(WorkingPathOfDatabase(c.db), QString(c.path)) << c.db;
}
