// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogFixture.h"

#include "app/Profile.h"
#include "app/SaverSettings.h"
#include "dialogs/SettingsLauncher.h"
#include "dialogs/SettingsTabs.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QListView>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

QString stored(const char *key)
{
    return ReadINI(QStringLiteral("Settings"), QLatin1String(key), QStringLiteral("<none>")).toString();
}

// Every switch is on and most values sit at their upper ends: BackEffect 113 is the last of the
// 114 effect entries, EffectFactor 4 is the speed slider's maximum, and Delay 300 is the highest
// delay kept.
SaverSettings recordA()
{
    SaverSettings s;
    s.Backgrounds = true;
    s.Music = true;
    s.Effects = true;
    s.ScreenFrame = true;
    s.Frames = true;
    s.BackEffect = 113;
    s.BackSequence = 1;
    s.EffectFactor = 4;
    s.Marquee = true;
    s.Flashing = true;
    s.DisplaySequence = 2;
    s.EffectSequence = 2;
    s.CornerDisable = 3;
    s.Delay = 300;
    s.Playlist = 2;
    s.PlayOrder = 1;
    s.PlayOnce = true;
    return s;
}

SaverSettings recordB()
{
    // The lower ends: Delay 30 is the smallest delay kept, and Playlist 1 is the first seeded
    // playlist. The switches keep the values a default-constructed SaverSettings gives them.
    SaverSettings s;
    s.BackEffect = 0;
    s.DisplaySequence = 0;
    s.EffectSequence = 0;
    s.EffectFactor = 0;
    s.CornerDisable = 0;
    s.Delay = 30;
    s.Playlist = 1;
    s.PlayOrder = 0;
    return s;
}

SaverSettings recordC()
{
    // Built on recordB, with middle values that match neither end, such as Delay 91 and
    // CornerDisable 4.
    SaverSettings s = recordB();
    s.Music = true;
    s.BackEffect = 57;
    s.DisplaySequence = 1;
    s.EffectSequence = 1;
    s.EffectFactor = 2;
    s.CornerDisable = 4;
    s.Delay = 91;
    s.PlayOrder = 1;
    return s;
}

void focusOut(QWidget *w)
{
    // A synthetic FocusOut is sent straight to the widget, so its leave-the-box handling runs
    // without the real focus moving.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

} // namespace

TEST_F(DialogTest, ResetThenApplyStoresEveryFieldAsItWas)
{
    for (const SaverSettings &record : {recordA(), recordB(), recordC()}) {
        SaveSettings(record);
        // Each pass replaces the dialog, so Reset reads the record just saved.
        open();
        // Other values in the record first, so Reset has to change every control.
        dialog->setControls(record == recordA() ? recordB() : recordA());
        dialog->Reset();
        // Written after Reset, so the check only passes if Apply stores the Delay shown in the box
        // and not the 77 now in the profile.
        WriteINI(QStringLiteral("Settings"), QStringLiteral("Delay"), 77);
        dialog->Apply();
        // Starting from the defaults means any key that LoadSettings does not find keeps its
        // default value.
        SaverSettings back = SaverSettings::defaults();
        LoadSettings(back);
        // GreyScale is copied over so that it takes no part in the comparison.
        back.GreyScale = record.GreyScale;
        EXPECT_EQ(back, record) << "Delay " << record.Delay;
    }
}

TEST_F(DialogTest, CornerButtonsFollowTheStoredCornerAndApplyStoresTheFirstOneDown)
{
    // The stored value picks the button that is down. 7 puts button 1 down and -2 puts none down,
    // as 0 does. Apply then stores the number of the first button down, or 0 when none is.
    const struct
    {
        int stored;
        int down;
        const char *applied;
    } cases[] = {{7, 1, "1"}, {0, 0, "0"}, {-2, 0, "0"}, {3, 3, "3"}, {1, 1, "1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        WriteINI(QStringLiteral("Settings"), QStringLiteral("CornerDisable"), c.stored);
        open();
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(dialog->findChild<QAbstractButton *>(QStringLiteral("btnCorner(%1)").arg(i))->isChecked(),
                      i == c.down)
                << i;
        dialog->Apply();
        EXPECT_EQ(stored("CornerDisable"), c.applied);
    }
}

TEST_F(DialogTest, DelayBoundsOnLeavingTheBoxChangeDelayBeforeApply)
{
    // Delays are bounded to 30..300. Letters, an empty box and "nan" become 30, and an overflowing
    // number becomes 300. "45.5" stays as typed in the box, while the whole-number Delay rounds it
    // to 46.
    const struct
    {
        const char *typed;
        const char *shown;
        qint16 delay;
    } cases[] = {{"10", "30", 30},
                 {"1000", "300", 300},
                 {"letters", "30", 30},
                 {"", "30", 30},
                 {"99999999999", "300", 300},
                 {"nan", "30", 30},
                 {"45", "45", 45},
                 {"30", "30", 30},
                 {"300", "300", 300},
                 {"45.5", "45.5", 46}};
    // 60 is stored first, so the last check can see that leaving the box never wrote the profile.
    WriteINI(QStringLiteral("Settings"), QStringLiteral("Delay"), 60);
    open();
    QLineEdit *delay = control<QLineEdit>("txtDelay");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        delay->setText(QLatin1String(c.typed));
        focusOut(delay);
        EXPECT_EQ(delay->text(), QLatin1String(c.shown));
        // Leaving the box updates the context's settings at once; only Apply writes them to the
        // profile.
        EXPECT_EQ(ctx.settings.Delay, c.delay);
    }
    EXPECT_EQ(stored("Delay"), "60") << "nothing is stored before Apply";
}

TEST_F(DialogTest, ApplyBoundsADelayThatNeverLeftTheBox)
{
    open();
    // Without a focus-out, Apply itself bounds the text: 10 is stored as 30, and 70000 as 300.
    for (const char *typed : {"10", "70000"}) {
        control<QLineEdit>("txtDelay")->setText(QLatin1String(typed));
        dialog->Apply();
        EXPECT_EQ(stored("Delay"), QLatin1String(typed) == QLatin1String("10") ? "30" : "300");
    }
}

TEST_F(DialogTest, RandomPlayOrderGreysOutPlayOnceButKeepsItsTick)
{
    // A PlayOrder of 1 is " In Order" (optPlayOrder(1)), the only order in which chkLoop starts
    // enabled.
    WriteINI(QStringLiteral("Settings"), QStringLiteral("PlayOrder"), 1);
    WriteINI(QStringLiteral("Settings"), QStringLiteral("PlayOnce"), true);
    open();
    QCheckBox *loop = control<QCheckBox>("chkLoop");
    EXPECT_TRUE(loop->isEnabled());
    // Choosing Random greys the box out but keeps its tick. Apply still stores PlayOnce as True,
    // next to PlayOrder 0.
    control<QRadioButton>("optPlayOrder(0)")->click();
    EXPECT_FALSE(loop->isEnabled());
    EXPECT_TRUE(loop->isChecked());
    dialog->Apply();
    EXPECT_EQ(stored("PlayOnce"), "True");
    EXPECT_EQ(stored("PlayOrder"), "0");
    control<QRadioButton>("optPlayOrder(1)")->click();
    EXPECT_TRUE(loop->isEnabled());
}

TEST_F(DialogTest, NoPlaylistChosenKeepsThePlaylistAChosenOneIsStored)
{
    // Playlist 7 matches neither seeded row (1 and 2), so the combo shows no item and Apply leaves
    // 7 stored. Picking row 1 stores ID 2.
    WriteINI(QStringLiteral("Settings"), QStringLiteral("Playlist"), 7);
    open();
    QComboBox *combo = control<QComboBox>("dbcPlaylist");
    EXPECT_EQ(combo->currentIndex(), -1);
    dialog->Apply();
    EXPECT_EQ(stored("Playlist"), "7");
    combo->setCurrentIndex(1);
    dialog->Apply();
    EXPECT_EQ(stored("Playlist"), "2");
}

TEST_F(DialogTest, ExitAsksAndOnNoStoresOnlyThePlacement)
{
    WriteINI(QStringLiteral("Settings"), QStringLiteral("Effects"), false);
    open();
    control<QCheckBox>("chkOptions(0)")->setChecked(true);
    prompter.choose(false);
    dialog->Exit();
    // Exactly one yes/no box is shown. The answer No leaves Effects as it was stored.
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].kind, ScriptedPrompter::Kind::YesNo);
    EXPECT_EQ(prompter.boxes()[0].title, "Settings");
    EXPECT_EQ(prompter.boxes()[0].text, "Save Settings? [Y/N]");
    EXPECT_EQ(stored("Effects"), "False");
    // The placement keys in the frmORV95 section are written even when the answer is No.
    EXPECT_NE(ReadINI("frmORV95", "X", "<none>").toString(), "<none>");
    EXPECT_NE(ReadINI("frmORV95", "PATH", "<none>").toString(), "<none>");
    ASSERT_FALSE(help.calls.isEmpty());
    // Exit also sends Quit to the help service.
    EXPECT_EQ(help.calls.last().command, config::Quit);
}

TEST_F(DialogTest, ExitAnsweredYesApplies)
{
    WriteINI(QStringLiteral("Settings"), QStringLiteral("Effects"), false);
    open();
    control<QCheckBox>("chkOptions(0)")->setChecked(true);
    prompter.choose(true);
    dialog->Exit();
    EXPECT_EQ(stored("Effects"), "True");
}

TEST_F(DialogTest, TheCloseBoxAsksNothingAndStoresNoSettings)
{
    WriteINI(QStringLiteral("Settings"), QStringLiteral("Effects"), false);
    open();
    bool unloaded = false;
    QObject::connect(dialog.get(), &frmORV95::unloaded, [&] { unloaded = true; });
    QWidget editor;
    // The registered editor gives the unload another window to hide.
    registry.registerWindow(config::WindowId::Edit, &editor);
    editor.show();
    control<QCheckBox>("chkOptions(0)")->setChecked(true);
    dialog->show();
    // Closing through the close box skips the Save question. It still stores the dialog's
    // placement (key Y), hides the other windows and emits `unloaded`.
    dialog->close();
    EXPECT_TRUE(prompter.boxes().isEmpty());
    EXPECT_EQ(stored("Effects"), "False");
    EXPECT_NE(ReadINI("frmORV95", "Y", "<none>").toString(), "<none>");
    EXPECT_FALSE(editor.isVisible()) << "unloading the dialog unloads the others";
    EXPECT_TRUE(unloaded);
}

class PrivateCollectionTest : public DialogTest
{
protected:
    // Seeds only a playlist, so the Collections table starts empty.
    const char *collectionsSql() const override { return "INSERT INTO Playlists VALUES (1, 'Calm');"; }
};

TEST_F(PrivateCollectionTest, AnEmptyCollectionsTableGetsThePrivateCollectionChosen)
{
    open();
    // Opening the dialog inserts collection 65000, "Private Collection", and chooses it as row 0
    // of the list.
    EXPECT_EQ(column("SELECT ID || ':' || Name FROM Collections"), QStringList{"65000:Private Collection"});
    EXPECT_EQ(dialog->collections->boundValue(), "65000");
    EXPECT_EQ(control<QListView>("dblCollections")->currentIndex().row(), 0);
}

TEST_F(DialogTest, ATableWithRowsIsLeftAloneAndItsLastRowChosen)
{
    open();
    // The seeded rows are kept as they are, and the one with the highest ID (2) is chosen, at row
    // 1 of the list.
    EXPECT_EQ(column("SELECT ID FROM Collections ORDER BY ID"), (QStringList{"1", "2"}));
    EXPECT_EQ(dialog->collections->boundValue(), "2");
    EXPECT_EQ(control<QListView>("dblCollections")->currentIndex().row(), 1);
}

TEST_F(DialogTest, TestHidesEveryWindowAndTheEndBringsTheDialogBackNormalEditorsHidden)
{
    std::function<void()> ended;
    QList<bool> visibleDuringShow;
    QWidget editor;
    // This stands in for the show. It records which windows are visible when the show starts and
    // keeps the `done` callback. Returning true reports that the show started.
    factories.runTestShow = [&](AppContext &context, std::function<void()> done) {
        EXPECT_FALSE(context.showMode);
        visibleDuringShow = {dialog->isVisible(), editor.isVisible()};
        ended = std::move(done);
        return true;
    };
    open();
    dialog->show();
    registry.registerWindow(config::WindowId::Edit, &editor);
    // Opening an editor marks the dialog as minimised in the registry.
    dialog->OpenEditor(config::WindowId::Edit);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(registry.dialogMinimised());

    // Test hides the dialog and the editor and quits help before it starts the show.
    dialog->Test();
    EXPECT_EQ(visibleDuringShow, (QList<bool>{false, false}));
    ASSERT_FALSE(help.calls.isEmpty());
    EXPECT_EQ(help.calls.last().command, config::Quit) << "the help window closes for the show";
    ASSERT_TRUE(ended);
    // Calling `done` ends the show. The dialog comes back shown and not minimised, while the
    // editor stays hidden.
    ended();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isMinimized());
    EXPECT_FALSE(registry.dialogMinimised());
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(DialogTest, AShowThatCannotStartBringsTheDialogStraightBack)
{
    // Returning false reports that the show did not start, so the dialog is visible again right
    // after Test.
    factories.runTestShow = [](AppContext &, std::function<void()>) { return false; };
    open();
    dialog->show();
    dialog->Test();
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DialogTest, AMessageBoxClosedOverAnEditorWhileTheDialogIsHiddenDoesNotEndTheProgram)
{
    // The editors are tool windows; without a window manager the dialog
    // hides while one is open.
    std::unique_ptr<QWidget> editor;
    // The factory builds the editor as a parentless tool window and registers it itself.
    factories.makeEdit = [&](AppContext &, config::HelpContext &h) {
        editor = std::make_unique<QWidget>(nullptr, Qt::Tool);
        h.windows->registerWindow(config::WindowId::Edit, editor.get());
        return editor.get();
    };
    // The ASSERT below shows that starting the dialog already calls `makeEdit`. The unique_ptr
    // owns the started dialog.
    std::unique_ptr<frmORV95> started(startSettingsDialog(ctx, helpCtx, factories));
    ASSERT_TRUE(editor);
    // Queued with a zero timer, so it runs inside the `exec()` below.
    QTimer::singleShot(0, [&] {
        started->OpenEditor(config::WindowId::Edit);
        started->hide();
        // As the prompter shows its boxes: without a parent.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("It may not be a valid image"),
                        QMessageBox::Ok);
        // Accept is queued, so `box.exec()` returns on its first pass through the loop.
        QTimer::singleShot(0, &box, &QMessageBox::accept);
        box.exec();
        // If closing the box had ended the program, `exec()` would return before this timer and
        // give a code other than 7.
        QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    });
    const int code = QApplication::exec();
    // Put back to Qt's default of true after each loop, so later tests start from it.
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_EQ(code, 7) << "the program ended when the box closed";
    EXPECT_TRUE(editor->isVisible());

    // Unloading the dialog still ends it.
    QTimer::singleShot(0, [&] { started->close(); });
    // This is the fallback if nothing ends the loop. The expected 0 shows that closing the dialog
    // ended the loop before this timer fired.
    QTimer::singleShot(2000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    QApplication::setQuitOnLastWindowClosed(true);
}

TEST_F(DialogTest, EditorButtonsWithoutEditorsDoNothingVisible)
{
    open();
    dialog->show();
    // The fixture's factories make no editors, so each click must leave the dialog shown and not
    // minimised.
    for (const char *name : {"cmdEditCollection", "cmdEditEffects", "cmdEditSequence", "cmdEditPlaylist"})
        control<QPushButton>(name)->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(registry.dialogMinimised());
}

TEST_F(DialogTest, WebPageOpensThroughTheDesktopOrSaysWhatWentWrong)
{
    open();
    dialog->show();
    QList<QUrl> opened;
    bool handler = false;
    // Stands in for the desktop opener. It records each URL and returns `handler`; false means
    // that no program took the file.
    dialog->openDocument = [&](const QUrl &url) {
        opened << url;
        return handler;
    };

    // No page: a message that says so, not the browser message.
    dialog->OpenWebPage();
    // With no page present, an ErrorHelp box titled ERROR is shown and nothing is opened.
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].kind, ScriptedPrompter::Kind::ErrorHelp);
    EXPECT_EQ(prompter.boxes()[0].title, "ERROR");
    EXPECT_TRUE(prompter.boxes()[0].text.contains("is missing"));
    EXPECT_TRUE(opened.isEmpty());

    // The page is looked for under the working path, at web/Orvane.htm.
    writeFile(env.path("work/web/Orvane.htm"), "<html></html>");
    prompter.choose(true); // Help
    dialog->OpenWebPage();
    ASSERT_EQ(prompter.boxes().size(), 2);
    // The text breaks its lines with "\r". Answering Help opens topic 1025, the same topic as
    // cmdWeb.
    EXPECT_EQ(prompter.boxes()[1].text, "You do not have a browser associated with HTML files\r\rPress [F1] for Help");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(env.path("work/web/Orvane.htm")));
    ASSERT_FALSE(help.calls.isEmpty());
    EXPECT_EQ(help.calls.last().data.toInt(), 1025);
    // A failed opening leaves the dialog unminimised.
    EXPECT_FALSE(registry.dialogMinimised());

    handler = true;
    dialog->OpenWebPage();
    // When opening succeeds, no box is added and the dialog is minimised.
    EXPECT_EQ(prompter.boxes().size(), 2);
    EXPECT_TRUE(registry.dialogMinimised());
}

TEST_F(DialogTest, EveryControlTheTableNamesExistsWithItsCaption)
{
    open();
    const struct
    {
        const char *name;
        const char *text;
    } captions[] = {{"cmdEditCollection", "Edit Collection ..."},
                    {"chkOptions(0)", " Effects"},
                    {"chkOptions(1)", " Music"},
                    {"lblMisc(2)", "Corner Disable"},
                    {"lblMisc(0)", "Wait"},
                    {"lblMisc(1)", "Seconds Between Pictures"},
                    {"chkDisplay(0)", " Backgrounds"},
                    {"chkDisplay(1)", " Marquee"},
                    {"chkDisplay(2)", "Image Frames"},
                    {"chkDisplay(3)", "Screen Frame"},
                    {"optSequence(0)", " In Order"},
                    {"optSequence(1)", " Random"},
                    {"optSequence(2)", " Custom"},
                    {"cmdEditSequence", "Edit ..."},
                    {"optBackEffect(0)", " Selected"},
                    {"optBackEffect(1)", " Random"},
                    {"optImageEffect(0)", " Random"},
                    {"optImageEffect(1)", " Custom"},
                    {"optImageEffect(2)", "Same as Background"},
                    {"cmdEditEffects", "Edit ..."},
                    {"FXLabel1", "Slow"},
                    {"FXLabel2", "Fast"},
                    {"chkFLASHING", "   Use Dithering"},
                    {"cmdEditPlaylist", "Edit ..."},
                    {"optPlayOrder(0)", " Random"},
                    {"optPlayOrder(1)", " In Order"},
                    {"chkLoop", "Play only one time"},
                    {"lblMisc(3)", "Orvane Version 2.0"},
                    {"lblMisc(4)", "32 bit version for Windows 95"},
                    {"cmdSystem", "System Info"},
                    {"cmdThemePack", "Theme Packs"},
                    {"cmdWeb", "Visit us on the Web"},
                    {"cmdTest", "&Test"},
                    {"cmdHelp", "&Help"},
                    {"cmdReset", "&Reset"},
                    {"cmdApply", "&Apply"},
                    {"cmdExit", "E&xit"}};
    for (const auto &c : captions) {
        // Read through the generic "text" property, so buttons, labels and check boxes are all
        // checked the same way.
        QObject *o = dialog->findChild<QObject *>(QLatin1String(c.name));
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->property("text").toString(), QLatin1String(c.text)) << c.name;
    }
    const struct
    {
        const char *name;
        const char *title;
    } frames[] = {{"SSFrame1", "Options"},         {"SSFrame2", "Options"},
                  {"SSFrame3", "Sequence"},        {"SSFrame4", "Background Effects"},
                  {"SSFrame5", "Image Effects"},   {"SSPanel1", "Speed"},
                  {"SSFrame6", "Select Playlist"}, {"SSFrame7", "Play Order"}};
    // Frames and the speed panel carry their captions in a "title" property.
    for (const auto &f : frames)
        EXPECT_EQ(dialog->findChild<QObject *>(QLatin1String(f.name))->property("title").toString(),
                  QLatin1String(f.title))
            << f.name;
    QTabWidget *tabs = control<QTabWidget>("tabORV95");
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    EXPECT_EQ(tabTexts, (QStringList{"&General", "&Display", "&Effects", "&Music", "A&bout"}));
    EXPECT_EQ(dialog->windowTitle(), "  Orvane 2.0");
    QComboBox *effects = control<QComboBox>("cbBackEffect");
    // 114 entries, with "No Effect" at index 0, so 113 in recordA is the last one.
    EXPECT_EQ(effects->count(), 114);
    EXPECT_EQ(effects->itemText(0), "No Effect");
    EXPECT_FALSE(effects->isEditable());
    // The maximum of 4 is the EffectFactor that recordA stores.
    EXPECT_EQ(control<QSlider>("hsbSpeed")->maximum(), 4);
}

// On Wayland the show's password locks nothing: with the flag on, the
// dialog says so once per user, and never on X11 or with the flag off.
TEST_F(DialogTest, TheWaylandLockNoticeComesOnceAndOnlyWhereItIsTrue)
{
    // The cases run in order on one profile. The fourth repeats the third and expects no box,
    // because the notice was already given once. An empty flags file stands for the flag being
    // off.
    const struct
    {
        const char *name;
        bool wayland;
        bool flag;
        int boxes;
    } cases[] = {{"X11, flag on", false, true, 0},
                 {"Wayland, flag off", true, false, 0},
                 {"Wayland, flag on", true, true, 1},
                 {"Wayland, flag on, again", true, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(Paths::desktopFlagsFile(), c.flag ? "[Desktop]\nScreenSaveUsePassword=1\n" : "");
        // Counting from here checks only the boxes that this call adds.
        const qsizetype before = prompter.boxes().size();
        tellWaylandLockOnce(ctx, c.wayland);
        ASSERT_EQ(prompter.boxes().size() - before, c.boxes);
        if (c.boxes) {
            EXPECT_EQ(prompter.boxes().last().kind, ScriptedPrompter::Kind::Info);
            EXPECT_TRUE(prompter.boxes().last().text.contains(QStringLiteral("cannot lock your screen")));
        }
    }
}
