// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include "platform/DesktopFlags.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(ProfileFile, ReadsValuesAsTheProfileFunctionsDo)
{
    TestEnv env;
    // The file is spelled Orvane.ini and its section [settings], while the lookups use ORVANE.INI
    // and SETTINGS.
    writeFile(env.windowsDir() + "/Orvane.ini",
              "[settings]\r\n"
              "DATABASE =  /pics/ORV.MDB   \r\n"
              "Quoted=\"  inner  \"\r\n"
              "Single='x'\r\n"
              "Half=\"open\r\n"
              "Long="
                  + QByteArray(300, 'L')
                  + "\r\n"
                    "[Other]\r\nDATABASE=elsewhere\r\n");
    struct Case
    {
        const char *key;
        QString expected;
    } cases[] = {
        {"database", "/pics/ORV.MDB"}, {"Quoted", "  inner  "}, {"Single", "x"}, {"Half", "\"open"},
        {"Long", QString(255, 'L')},   {"Missing", "fallback"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getPrivateProfileString("SETTINGS", c.key, "fallback  ", "ORVANE.INI"), c.expected) << c.key;
    // A file that does not exist gives the empty default.
    EXPECT_EQ(getPrivateProfileString("Settings", "DATABASE", "", "NOSUCH.INI"), QString());
    // An empty section name never matches and gives the default.
    EXPECT_EQ(getPrivateProfileString("", "DATABASE", "d", "ORVANE.INI"), QString("d"));
}

TEST(ProfileFile, BareNamesLiveInTheWindowsFolderAnyCase)
{
    TestEnv env;
    writeFile(env.windowsDir() + "/control.ini", "[Settings]\nDATABASE=/x\n");
    // An existing file is found whatever its case; a new name keeps its spelling; an absolute path
    // is left as is; ".." is refused with an empty string.
    EXPECT_EQ(resolveProfilePath("CONTROL.INI"), env.windowsDir() + "/control.ini");
    EXPECT_EQ(resolveProfilePath("NEW.INI"), env.windowsDir() + "/NEW.INI");
    EXPECT_EQ(resolveProfilePath("/abs/path.ini"), QString("/abs/path.ini"));
    EXPECT_EQ(resolveProfilePath(".."), QString());
}

TEST(ProfileFile, ReadsLeadingNumbers)
{
    TestEnv env;
    writeFile(env.windowsDir() + "/n.ini", "[N]\na=42\nb= -7 \nc=12abc\nd=abc\ne=\nf=99999999999\n");
    struct Case
    {
        const char *key;
        int expected;
    } cases[] = {{"a", 42}, {"b", -7}, {"c", 12}, {"d", 0}, {"e", 0}, {"f", 2147483647}, {"missing", 5}};
    for (const Case &c : cases)
        EXPECT_EQ(getPrivateProfileInt("N", c.key, 5, "n.ini"), c.expected) << c.key;
}

TEST(ProfileFile, WritesRawValuesAndRefusesWhatWouldBreakTheFile)
{
    TestEnv env;
    // Backslashes and blanks go into the file raw, without quotes.
    EXPECT_TRUE(writePrivateProfileString("Settings", "DATABASE", "C:\\A B\\ORV.MDB", "ORVANE.INI"));
    EXPECT_EQ(getPrivateProfileString("Settings", "DATABASE", "", "orvane.ini"), QString("C:\\A B\\ORV.MDB"));
    // An empty section, an empty key or a value with a line break is refused, so the file holds
    // only the first write.
    EXPECT_FALSE(writePrivateProfileString("", "Key", "v", "ORVANE.INI"));
    EXPECT_FALSE(writePrivateProfileString("Settings", "", "v", "ORVANE.INI"));
    EXPECT_FALSE(writePrivateProfileString("Settings", "Key", "two\nlines", "ORVANE.INI"));
    QFile f(env.windowsDir() + "/ORVANE.INI");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A new file is written with bare line feeds.
    EXPECT_EQ(f.readAll(), QByteArray("[Settings]\nDATABASE=C:\\A B\\ORV.MDB\n"));
}

TEST(DesktopFlags, PasswordFlagIsOnOnlyForANonZeroNumber)
{
    TestEnv env;
    // Without a desktop flags file the flag is off.
    EXPECT_FALSE(screenSaveUsePassword()); // no file
    struct Case
    {
        QByteArray text;
        bool on;
    } cases[] = {
        {"[Desktop]\nScreenSaveUsePassword=1\n", true},  {"[desktop]\nscreensaveusepassword=-1\n", true},
        {"[Desktop]\nScreenSaveUsePassword=0\n", false}, {"[Desktop]\nScreenSaveUsePassword=yes\n", false},
        {"[Other]\nScreenSaveUsePassword=1\n", false},   {QByteArray("\x00\xff\x13", 3), false},
    };
    for (const Case &c : cases) {
        writeFile(Paths::desktopFlagsFile(), c.text);
        EXPECT_EQ(screenSaveUsePassword(), c.on) << c.text.constData();
    }
}
