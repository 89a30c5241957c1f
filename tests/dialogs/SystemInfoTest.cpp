// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "TestEnv.h"

#include "dialogs/SystemInfo.h"
#include "dialogs/frmSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>

using sysinfo::FormatSize;

namespace {

// Scoped guard that makes the C locale the default QLocale for its lifetime, so the expected texts
// below can rely on ',' as the group separator whatever locale the test machine runs in.
class CLocale
{
public:
    CLocale()
        : m_saved(QLocale())
    {
        // QLocale::setDefault only affects QLocale objects made after this call, so the guard must
        // be built before the code under test formats anything.
        QLocale::setDefault(QLocale::c());
    }
    // Puts back the default that was in force when the guard was built, so later tests see the
    // machine's locale again.
    ~CLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

// Up to 1024 bytes the count is shown in full; 1025 becomes "1K"; 1048576 is still "1,024K" and
// one byte more is "1M". 1572864 (1.5 MiB) gives "2M", so halves round up. Sizes stay in M however
// large (5 TiB is "5,242,880M"), and zero or negative sizes give an empty string.
TEST(FormatSize, BytesKilobytesAndMegabytes)
{
    // Must live through the whole loop, because every expected text with a comma depends on the C
    // locale.
    CLocale c;
    const struct
    {
        qint64 n;
        const char *text;
    } cases[] = {{0, ""},
                 {-1, ""},
                 {1, "1"},
                 {256, "256"},
                 {1000, "1,000"},
                 {1024, "1,024"},
                 {1025, "1K"},
                 {65536, "64K"},
                 {655360, "640K"},
                 {1048576, "1,024K"},
                 {1048577, "1M"},
                 {16777216, "16M"},
                 {1572864, "2M"},
                 {qint64(3) << 30, "3,072M"},
                 {qint64(1) << 32, "4,096M"},
                 {qint64(5) << 40, "5,242,880M"}};
    // The streamed byte count names the failing case in the test output.
    for (const auto &c2 : cases)
        EXPECT_EQ(FormatSize(c2.n), QLatin1String(c2.text)) << c2.n;
}

TEST(SystemReport, LinesInOrderWithTheirLabels)
{
    // Needed for grouped figures such as "6,144M" and "3,072M" in the expected report.
    CLocale c;
    sysinfo::Facts f;
    f.platform = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0";
    // The three values appear in the report as the Present, Buttons and ButtonsSwapped lines, in
    // that order.
    f.pointer = {true, 3, false};
    f.width = 1920;
    f.height = 1080;
    // 8 bits gives "Colors - 256", that is 2 to the power of the bit count.
    f.bits = 8;
    f.version = "2.0.3";
    // 16777216 bytes prints as "16M" and 655360 as "640K", following the FormatSize cases above.
    f.memory.physTotal = 16777216;
    f.memory.physAvail = 655360;
    // 6 << 30 prints as "6,144M"; the -1 leaves "Avail - " with nothing after it.
    f.memory.virtTotal = qint64(6) << 30;
    f.memory.virtAvail = -1;
    // Zero swap leaves both PageSys values empty, yet the heading and labels are still written.
    f.memory.swapTotal = 0;
    f.memory.swapAvail = 0;
    f.currentDir = "/home/u";
    f.workingDir = "/data";
    f.systemDir = "/usr/bin";
    f.windowsDir = "/w";
    f.tempDir = "/tmp/";
    // The volume with size 0 keeps its name line, with an empty value after the tab.
    f.volumes = {{"/", qint64(3) << 30}, {"/full", 0}};
    // The expected report stops at LANG=C: the empty entry and every entry after it, HIDDEN=1
    // included, are left out.
    f.environment = {"HOME=/home/u", "LANG=C", "", "HIDDEN=1"};
    // Headings start in column one, the memory sub-headings are indented by two spaces, values by
    // a tab, and lines are joined with CRLF.
    const QString expected
        = QStringList{"Platform",
                      "\tDebian GNU/Linux 12 (bookworm), Linux 6.1.0",
                      "Mouse",
                      "\tPresent -Yes",
                      "\tButtons -3",
                      "\tButtonsSwapped - No",
                      "Screen/Color Resolution",
                      "\tPixels - 1920x1080",
                      "\tBits - 8",
                      "\tColors - 256",
                      "Orvane Version",
                      "\t2.0.3",
                      "Memory",
                      "  Physical",
                      "\tTotal - 16M",
                      "\tAvail - 640K",
                      "  Virtual",
                      "\tTotal - 6,144M",
                      "\tAvail - ",
                      "  PageSys",
                      "\tTotal - ",
                      "\tAvail - ",
                      "Current Directory",
                      "\t/home/u",
                      "Working Directory",
                      "\t/data",
                      "System Directory",
                      "\t/usr/bin",
                      "Windows Directory",
                      "\t/w",
                      "Temp Directory",
                      "\t/tmp/",
                      "Drives",
                      "\t/: \t3,072M",
                      "\t/full: \t",
                      "Environment",
                      "\t(the values of variables whose names speak of secrets - token, secret, password, passwd, key, "
                      "credential, auth, cookie, session - are hidden)",
                      "\tHOME=/home/u",
                      "\tLANG=C"}
              .join("\r\n");
    EXPECT_EQ(sysinfo::Report(f), expected);
}

// The window people copy into bug reports never shows a secret: a variable
// whose name speaks of one keeps its name and loses its value.
TEST(SystemReport, SecretsShowTheirNameOnly)
{
    // The names are matched without regard to case (API_Key) and as parts of longer names
    // (SSH_AUTH_SOCK). Only the text after the first '=' is hidden, so "a=b" goes as a whole. A
    // name with no secret word keeps even an empty value.
    const struct
    {
        const char *entry;
        const char *shown;
    } cases[] = {
        {"GITHUB_TOKEN=ghp_0123456789abcdef", "GITHUB_TOKEN=(hidden)"},
        {"AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI", "AWS_SECRET_ACCESS_KEY=(hidden)"},
        {"PGPASSWORD=hunter2", "PGPASSWORD=(hidden)"},
        {"FTP_PASSWD=x", "FTP_PASSWD=(hidden)"},
        {"API_Key=1", "API_Key=(hidden)"},
        {"GOOGLE_APPLICATION_CREDENTIALS=/k.json", "GOOGLE_APPLICATION_CREDENTIALS=(hidden)"},
        {"SSH_AUTH_SOCK=/run/agent", "SSH_AUTH_SOCK=(hidden)"},
        {"BROWSER_COOKIE=a=b", "BROWSER_COOKIE=(hidden)"},
        {"DBUS_SESSION_BUS_ADDRESS=unix:path", "DBUS_SESSION_BUS_ADDRESS=(hidden)"},
        {"HOME=/home/u", "HOME=/home/u"},
        {"LANG=C.UTF-8", "LANG=C.UTF-8"},
        {"EMPTY_VALUE=", "EMPTY_VALUE="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sysinfo::shownEnvironmentEntry(QLatin1String(c.entry)), QLatin1String(c.shown)) << c.entry;

    // Set on the process environment so the window's own gathering picks it up, which checks the
    // whole path and not just shownEnvironmentEntry.
    qputenv("GITHUB_TOKEN", "ghp_TopSecretValue42");
    frmSystem window(QDir::tempPath());
    // Mode 0 is the full system report; mode 1 shows the catalogue (see the window test below).
    window.FillSystemInfo(0);
    const QString shown = control<QPlainTextEdit>(window, "txtSystem")->toPlainText();
    // Removed right after reading, so the variable does not reach later tests.
    qunsetenv("GITHUB_TOKEN");
    EXPECT_FALSE(shown.contains(QStringLiteral("ghp_TopSecretValue42")));
    // Split on '\n' alone because the text box shows the report's CRLF breaks as '\n'.
    EXPECT_TRUE(shown.split(QLatin1Char('\n')).contains(QStringLiteral("\tGITHUB_TOKEN=(hidden)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("are hidden)")));
}

TEST(SystemReport, GatheringNeverChangesTheCurrentFolder)
{
    const QString before = QDir::currentPath();
    // gatherFacts is given a working directory that differs from the current one, yet the current
    // path must come back unchanged.
    const sysinfo::Facts f = sysinfo::gatherFacts("/data");
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_FALSE(f.volumes.isEmpty()) << "the root file system at least";
    EXPECT_GT(f.memory.physTotal, 0);
}

TEST(Catalogue, MissingEmptyThreeLinesAndTooLong)
{
    TestEnv env;
    const QString work = env.path("work");
    QDir().mkpath(work);
    // With no catalogue file in the folder the result is empty, not an error.
    EXPECT_EQ(sysinfo::Catalogue(work), "");

    writeFile(env.path("work/themepk.txt"), "Pack one\r\nPack two\nPack three\n");
    // Mixed CRLF and LF endings come out as CRLF. The result starts with a CRLF, and the final
    // newline is dropped.
    EXPECT_EQ(sysinfo::Catalogue(work), "\r\nPack one\r\nPack two\r\nPack three");

    QByteArray big;
    // Repeats the line until the file is just over the limit, which forces the cut.
    while (big.size() <= sysinfo::kCatalogueLimit)
        big += "A line of the add-on catalogue that goes on and on\n";
    writeFile(env.path("work/themepk.txt"), big);
    const QString text = sysinfo::Catalogue(work);
    // The limit plus a 1/40 margin, so the text may run a little past the limit to end on a whole
    // line.
    EXPECT_LE(text.size(), sysinfo::kCatalogueLimit + sysinfo::kCatalogueLimit / 40);
    EXPECT_TRUE(text.endsWith("goes on and on")) << "cut at a whole line";
}

TEST(Catalogue, APipeInItsPlaceIsNotReadAndNothingHangs)
{
    TestEnv env;
    QDir().mkpath(env.path("work"));
    // The FIFO has the upper-case name, and Catalogue must neither block on opening it nor read
    // it; the window test shows the upper-case name is found.
    ASSERT_EQ(::mkfifo(QFile::encodeName(env.path("work/THEMEPK.TXT")).constData(), 0600), 0);
    EXPECT_EQ(sysinfo::Catalogue(env.path("work")), "");
}

TEST(SystemWindow, ModesFillTheTextAndOkCloses)
{
    TestEnv env;
    writeFile(env.path("work/THEMEPK.TXT"), "Seasons\n");
    auto *w = new frmSystem(env.path("work"));
    w->FillSystemInfo(1);
    // text() keeps the CRLF breaks while the text box shows "\n".
    EXPECT_EQ(w->text(), "\r\nSeasons");
    EXPECT_EQ(control<QPlainTextEdit>(w, "txtSystem")->toPlainText(), "\nSeasons");
    w->FillSystemInfo(0);
    EXPECT_TRUE(w->text().startsWith("Platform\r\n\t"));
    EXPECT_TRUE(w->text().contains("\r\nWorking Directory\r\n\t" + env.path("work") + "\r\n"));
    EXPECT_EQ(w->mode(), 0);
    QPointer<frmSystem> guard(w);
    w->show();
    // Clicking OK must hide the window.
    control<QPushButton>(w, "cmdOk")->click();
    EXPECT_FALSE(w->isVisible());
}
