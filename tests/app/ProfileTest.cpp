// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "app/Profile.h"
#include "app/SaverSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPoint>

TEST(ReadINI, EmptySectionOrKeyReadsAndWritesNothing)
{
    TestEnv env;
    // An empty section or key makes WriteINI write nothing, not even creating the store file.
    // ReadINI returns an invalid QVariant for them, with or without a profile file name.
    WriteINI("", "Key", "v");
    WriteINI("Settings", "", "v");
    EXPECT_FALSE(QFile::exists(env.configDir() + "/orvane/Orvane.ini"));
    EXPECT_FALSE(ReadINI("", "Key", "d").isValid());
    EXPECT_FALSE(ReadINI("Settings", "", "d").isValid());
    EXPECT_FALSE(ReadINI("", "DATABASE", QString(), "ORVANE.INI").isValid());
}

TEST(ReadINI, StoreGivesStoredTextOrTheDefaultAsText)
{
    TestEnv env;
    // Without a file name, ReadINI answers from the program's store as text, and a default is
    // turned into text too: true gives "True", qint16 60 gives "60".
    EXPECT_EQ(ReadINI("Settings", "Backgrounds", true), QVariant("True"));
    EXPECT_EQ(ReadINI("Settings", "Music", false), QVariant("False"));
    EXPECT_EQ(ReadINI("Settings", "Delay", QVariant::fromValue<qint16>(60)), QVariant("60"));
    EXPECT_EQ(ReadINI("Settings", "Playlist", -1), QVariant("-1"));
    WriteINI("Settings", "Delay", QVariant::fromValue<qint16>(45));
    WriteINI("Settings", "Music", true);
    WriteINI("Settings", "DATABASE", " /pics, \"mine\"\\ORV.MDB ");
    // Section and key names are matched without regard to case.
    EXPECT_EQ(ReadINI("settings", "delay", QVariant::fromValue<qint16>(60)), QVariant("45"));
    EXPECT_EQ(ReadINI("Settings", "MUSIC", false), QVariant("True"));
    // The stored value keeps its leading and trailing spaces, commas, quotes and backslash
    // unchanged.
    EXPECT_EQ(ReadINI("Settings", "DATABASE", QString()), QVariant(" /pics, \"mine\"\\ORV.MDB "));
}

TEST(ReadINI, ProfileFileFollowsTheDefaultsType)
{
    TestEnv env;
    // A named profile file is looked up in the test's Windows folder, and its values are converted
    // to the type of the default passed.
    writeFile(env.windowsDir() + "/ORVANE.INI",
              "[Settings]\n"
              "DATABASE=/data/ORV.MDB   \n"
              "B1=Yes\nB2=On\nB3=True\nB4=yes\nB5=1\nB6=Online\n"
              "N=42\nF=2.5\nBad=abc\n");
    const QString file = "ORVANE.INI";
    // The trailing spaces after the DATABASE value are trimmed when read from a profile file; a
    // missing key gives the default.
    EXPECT_EQ(ReadINI("Settings", "DATABASE", QString(), file), QVariant("/data/ORV.MDB"));
    EXPECT_EQ(ReadINI("Settings", "Missing", QString(), file), QVariant(QString()));
    // With a bool default, "Yes", "On", "True" and "Online" read as true, while lower-case "yes"
    // and "1" read as false.
    struct BoolCase
    {
        const char *key;
        bool expected;
    } bools[] = {{"B1", true}, {"B2", true}, {"B3", true}, {"B4", false}, {"B5", false}, {"B6", true}};
    for (const BoolCase &c : bools)
        EXPECT_EQ(ReadINI("Settings", c.key, false, file), QVariant(c.expected)) << c.key;
    EXPECT_EQ(ReadINI("Settings", "Missing", true, file), QVariant(true));
    // A qint16 or int default turns "42" into a number; a missing key returns the default's value.
    EXPECT_EQ(ReadINI("Settings", "N", QVariant::fromValue<qint16>(0), file), QVariant(42));
    EXPECT_EQ(ReadINI("Settings", "Missing", QVariant::fromValue<qint16>(7), file), QVariant(7));
    EXPECT_EQ(ReadINI("Settings", "F", 0.0, file), QVariant(2.5));
    EXPECT_EQ(ReadINI("Settings", "N", 0, file), QVariant(42));
    // Text that does not convert to the default's type, or a default type with no conversion
    // (QPoint), gives an invalid QVariant.
    EXPECT_FALSE(ReadINI("Settings", "Bad", 0, file).isValid());
    EXPECT_FALSE(ReadINI("Settings", "N", QVariant(QPoint()), file).isValid());
}

TEST(SaverSettings, EmptyStoreGivesTheDefaults)
{
    TestEnv env;
    // LoadSettings on an empty store must fill every field with the same values as
    // SaverSettings::defaults().
    SaverSettings s;
    LoadSettings(s);
    EXPECT_EQ(s, SaverSettings::defaults());
    EXPECT_TRUE(s.Backgrounds && !s.Music && s.Effects && s.ScreenFrame && s.Frames && s.Marquee && s.PlayOnce);
    EXPECT_EQ(s.BackEffect, 36);
    EXPECT_EQ(s.BackSequence, 1);
    EXPECT_EQ(s.EffectFactor, 2);
    EXPECT_FALSE(s.GreyScale || s.Flashing);
    EXPECT_EQ(s.DisplaySequence, 1);
    EXPECT_EQ(s.EffectSequence, 1);
    EXPECT_EQ(s.CornerDisable, 0);
    EXPECT_EQ(s.Delay, 60);
    EXPECT_EQ(s.Playlist, -1);
    EXPECT_EQ(s.PlayOrder, 0);
}

TEST(SaverSettings, SaveWritesAllKeysAsTextAndLoadsBackTheSameRecord)
{
    TestEnv env;
    // Desktop.ini with ScreenSaveUsePassword=1 is written first. The saved file is then expected
    // to hold Security=True, though no field here sets it.
    QDir().mkpath(env.configDir() + "/orvane");
    writeFile(env.configDir() + "/orvane/Desktop.ini", "[Desktop]\nScreenSaveUsePassword=1\n");
    SaverSettings s;
    s.Backgrounds = false;
    s.Music = true;
    s.Effects = false;
    s.ScreenFrame = false;
    s.Frames = false;
    s.BackEffect = 113;
    s.BackSequence = 0;
    s.EffectFactor = 4;
    s.Marquee = false;
    s.GreyScale = true;
    s.Flashing = true;
    s.DisplaySequence = 2;
    s.EffectSequence = 2;
    s.CornerDisable = 3;
    s.Delay = 300;
    // 70000 does not fit in 16 bits, so Playlist must hold at least 32; saving and loading must
    // keep it.
    s.Playlist = 70000;
    s.PlayOrder = 1;
    s.PlayOnce = false;
    SaveSettings(s);

    QFile f(env.configDir() + "/orvane/Orvane.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Every key is checked as a whole line ending in a newline, written as text ("True"/"False",
    // plain numbers).
    for (const char *line : {"Backgrounds=False", "Music=True", "Effects=False", "Security=True", "ScreenFrame=False",
                             "Flashing=True", "Frames=False", "BackEffect=113", "BackSequence=0", "EffectFactor=4",
                             "Marquee=False", "GreyScale=True", "DisplaySequence=2", "EffectSequence=2",
                             "CornerDisable=3", "Delay=300", "Playlist=70000", "PlayOrder=1", "PlayOnce=False"})
        EXPECT_TRUE(text.contains(QByteArray(line) + '\n')) << line;

    SaverSettings loaded;
    LoadSettings(loaded);
    EXPECT_EQ(loaded, s);
}

TEST(SaverSettings, TextThatDoesNotConvertKeepsTheFieldsValue)
{
    TestEnv env;
    // Values that fail conversion, out of range for qint16 (70000), or fractional.
    WriteINI("Settings", "Delay", "sixty");
    WriteINI("Settings", "Music", "maybe");
    WriteINI("Settings", "CornerDisable", "70000");
    WriteINI("Settings", "EffectFactor", "2.5");
    WriteINI("Settings", "Backgrounds", "0");
    SaverSettings atStart;
    LoadSettings(atStart);
    // Text that fails to convert keeps the field's current value, which for a default-constructed
    // record is 0/false.
    EXPECT_EQ(atStart.Delay, 0);
    EXPECT_FALSE(atStart.Music);
    EXPECT_EQ(atStart.CornerDisable, 0);
    // "2.5" rounds half to even, giving 2.
    EXPECT_EQ(atStart.EffectFactor, 2); // half to even
    EXPECT_FALSE(atStart.Backgrounds);
    // The loaded record's own Delay of 90 survives "sixty", confirming the fallback is the field's
    // value and not the default 60.
    SaverSettings later = SaverSettings::defaults();
    later.Delay = 90;
    LoadSettings(later);
    EXPECT_EQ(later.Delay, 90);
}

TEST(SaverSettings, GreyScaleAndFlashingDefaultToTheirCurrentValues)
{
    TestEnv env;
    // GreyScale and Flashing absent from the store stay as the record held them; once stored, the
    // stored value wins.
    SaverSettings s;
    s.GreyScale = true;
    s.Flashing = true;
    LoadSettings(s);
    EXPECT_TRUE(s.GreyScale);
    EXPECT_TRUE(s.Flashing);
    WriteINI("Settings", "GreyScale", false);
    LoadSettings(s);
    EXPECT_FALSE(s.GreyScale);
}

TEST(SaverSettings, Conversions)
{
    struct Case
    {
        // Each text is run through SettingToBool and SettingToInt16; nullopt means the text is
        // refused.
        const char *text;
        std::optional<bool> b;
        std::optional<qint16> i16;
    } cases[] = {
        {"True", true, std::nullopt},
        {"false", false, std::nullopt},
        {"-1", true, -1},
        {"0", false, 0},
        {" 60 ", true, 60},
        {"60.5", true, 60},
        {"61.5", true, 62},
        {"32767", true, 32767},
        {"32768", true, std::nullopt},
        {"-32768", true, -32768},
        {"yes", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1e3", true, 1000},
        {"nan", std::nullopt, std::nullopt},
    };
    // Bool: the words True/False in any case, or any number (non-zero is true); "yes", "" and
    // "nan" are refused. Int16: spaces are trimmed, halves round to even (60.5→60, 61.5→62), and
    // exponents are accepted (1e3). Out-of-range values like 32768 are refused while -32768 fits.
    for (const Case &c : cases) {
        EXPECT_EQ(SettingToBool(c.text), c.b) << c.text;
        EXPECT_EQ(SettingToInt16(c.text), c.i16) << c.text;
    }
    EXPECT_EQ(SettingToInt32("70000"), 70000);
    // 3000000000 exceeds the 32-bit signed maximum, so it is refused.
    EXPECT_EQ(SettingToInt32("3000000000"), std::nullopt);
}

// A settings file that is not ours is left alone: the run goes on with the
// value in memory, and the reason is told once.
TEST(WriteINI, ARefusedFileKeepsTheValueInMemoryAndIsToldOnce)
{
    TestEnv env;
    QStringList told;
    // The handler collects every refusal message so the test can count them.
    SetSettingsRefusedHandler([&told](const QString &text) { told << text; });
    const QString path = env.configDir() + "/orvane/Orvane.ini";
    const QByteArray notes = "These are my notes, not settings.\n";
    writeFile(path, notes);

    // WriteINI returns false for a file that holds no settings, yet ReadINI gives back the values
    // just written, from memory.
    EXPECT_FALSE(WriteINI("Settings", "Delay", 90));
    EXPECT_FALSE(WriteINI("Settings", "Music", true));
    EXPECT_EQ(ReadINI("Settings", "Delay", 60).toString(), "90");
    EXPECT_EQ(ReadINI("Settings", "Music", false).toString(), "True");
    // The settings dialog's Apply writes the whole record at once.
    SaverSettings applied = SaverSettings::defaults();
    // SaveSettings writing the whole record must also reach memory, so LoadSettings sees Delay 77.
    applied.Delay = 77;
    SaveSettings(applied);
    SaverSettings loaded;
    LoadSettings(loaded);
    EXPECT_EQ(loaded.Delay, 77);
    // Two refused writes plus a full save produce one message, naming the file's path.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(path));
    // The foreign file keeps its bytes unchanged.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), notes);
    // The handler is cleared before `told` goes out of scope, so no later refusal calls a lambda
    // holding a dangling reference.
    SetSettingsRefusedHandler(nullptr);
}
