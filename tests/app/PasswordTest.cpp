// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "TestEnv.h"

#include "app/Password.h"
#include "app/Profile.h"
#include "app/frmSecurity.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEST(Password, StoredFormIsAHashThatMatchesAnyCaseButNoPrefix)
{
    TestEnv env;
    // ScramblePassword returns an optional; a non-empty password must yield an argon2id-encoded
    // string that does not contain the plain text in any case.
    const auto stored = ScramblePassword("secret");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith("$argon2id$"));
    EXPECT_FALSE(stored->contains("secret", Qt::CaseInsensitive));
    // Two scrambles of the same text must differ, which shows a random salt goes into each one.
    EXPECT_NE(ScramblePassword("secret"), stored); // salted: no table lookup
    SavePassword(*stored);
    EXPECT_EQ(LoadPassword(), *stored);
    struct Case
    {
        const char *entry;
        bool matches;
    } cases[] = {{"secret", true}, {"SECRET", true}, {"secre", false}, {"secrets", false}, {"", false}};
    // Matching ignores letter case ("SECRET" matches "secret") but needs the whole text: the
    // prefix "secre", the longer "secrets" and the empty entry all fail.
    for (const Case &c : cases)
        EXPECT_EQ(PasswordMatches(c.entry), c.matches) << c.entry;
}

TEST(Password, EmptyStaysEmptyAndNothingMatchesIt)
{
    TestEnv env;
    // An empty password scrambles to an empty string rather than a hash. With nothing saved,
    // LoadPassword gives a null string and no entry matches.
    EXPECT_EQ(ScramblePassword(""), QString(""));
    EXPECT_EQ(LoadPassword(), QString());
    EXPECT_FALSE(PasswordMatches("anything"));
}

TEST(Password, ForeignStoredTextsNeverUnlockNorHang)
{
    TestEnv env;
    // Stored texts that cannot verify "secret": plain text, an argon2id text asking for very large
    // memory and time costs, a truncated argon2id text, and 500 characters of junk.
    const QString foreign[] = {
        "SECRET", // an old same-length scramble
        "$argon2id$v=19$m=4194304,t=4000,p=1$c29tZXNhbHQ$aGFzaA",
        "$argon2id$v=19$m=65536,t=2,p=1$broken",
        QString(500, 'x'),
    };
    for (const QString &text : foreign) {
        SavePassword(text);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(PasswordMatches("secret")) << qPrintable(text.left(40));
        // The 2000 ms bound means a stored text with oversized costs must be turned down without
        // running the costly hash.
        EXPECT_LT(t.elapsed(), 2000);
    }
}

TEST(frmSecurity, LaidOutWithTheProgramsTexts)
{
    frmSecurity dialog;
    EXPECT_EQ(dialog.windowTitle(), QString(" Change Password"));
    const QString labels[] = {"&New password:", "Con&firm new password:", "Change password for Windows Screen Saver"};
    // Labels are found by the object names "FXLabel2(0)" to "FXLabel2(2)", in the order of
    // `labels`.
    for (int i = 0; i < 3; ++i) {
        auto *label = dialog.findChild<QLabel *>(QString("FXLabel2(%1)").arg(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), labels[i]);
    }
    // Each password box "txtPASSWORD(i)" is the buddy of the label with the same index, so that
    // label's mnemonic moves focus to it.
    for (int i = 0; i < 2; ++i) {
        auto *box = dialog.findChild<QLineEdit *>(QString("txtPASSWORD(%1)").arg(i));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(box->font().bold());
        EXPECT_EQ(control<QLabel>(dialog, QString("FXLabel2(%1)").arg(i))->buddy(), box);
    }
    EXPECT_EQ(control<QPushButton>(dialog, "Command1")->text(), QString("OK"));
    EXPECT_TRUE(control<QPushButton>(dialog, "Command1")->isDefault());
    EXPECT_EQ(control<QPushButton>(dialog, "Command2")->text(), QString("Cancel"));
    // The title bar must offer neither a close button nor minimise/maximise buttons.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST(frmSecurity, OkStoresOnlyIdenticalEntriesAndAlwaysCloses)
{
    // OK stores a password only when both entries are identical, letter case included. A stored
    // password then matches in any case, which is why "TULIP" is checked. Cancel stores nothing,
    // and the dialog is hidden in every case.
    struct Case
    {
        const char *first;
        const char *second;
        bool clickOk;
        const char *stored; // the password that matches afterwards; "" none
    } cases[] = {
        {"Tulip", "Tulip", true, "TULIP"},
        {"Tulip", "tulip", true, ""}, // letter case counts here
        {"Tulip", "Tulips", true, ""},
        {"Tulip", "Tulip", false, ""}, // Cancel
    };
    for (const Case &c : cases) {
        // A fresh TestEnv and dialog for each case, so a password stored by one case cannot
        // satisfy the next.
        TestEnv env;
        frmSecurity dialog;
        dialog.show();
        control<QLineEdit>(dialog, "txtPASSWORD(0)")->setText(c.first);
        control<QLineEdit>(dialog, "txtPASSWORD(1)")->setText(c.second);
        (c.clickOk ? control<QPushButton>(dialog, "Command1") : control<QPushButton>(dialog, "Command2"))->click();
        EXPECT_FALSE(dialog.isVisible()) << c.first << "/" << c.second;
        // Compares only whether a password is stored; the match check below says which one.
        EXPECT_EQ(LoadPassword().isEmpty(), QString(c.stored).isEmpty()) << c.first << "/" << c.second;
        if (*c.stored) {
            EXPECT_TRUE(PasswordMatches(c.stored));
        }
    }
}

TEST(frmSecurity, TwoEmptyEntriesRemoveThePassword)
{
    TestEnv env;
    SavePassword(*ScramblePassword("old"));
    frmSecurity dialog;
    dialog.show();
    control<QPushButton>(dialog, "Command1")->click();
    // With both boxes empty, OK writes an empty Password value rather than dropping the key: a
    // missing key would read back as the default "unset".
    EXPECT_EQ(ReadINI("Settings", "Password", QString("unset")), QVariant(QString("")));
    EXPECT_FALSE(PasswordMatches("old"));
}
