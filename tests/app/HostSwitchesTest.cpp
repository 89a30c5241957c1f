// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HostSwitches.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the words and the environment value fed to ParseHostSwitches, and the
// HostRequest fields expected back. `error` only says whether the error text should be non-empty.
struct Case
{
    const char *name;
    QStringList words;
    QString environment; // $XSCREENSAVER_WINDOW
    bool requested;
    quint64 window;
    bool useRoot;
    bool preview;
    bool error;
};

class HostSwitchesTest : public ::testing::TestWithParam<Case>
{ };

TEST_P(HostSwitchesTest, ReadsWhatXScreenSaverPasses)
{
    const Case &c = GetParam();
    const HostRequest r = ParseHostSwitches(c.words, c.environment);
    EXPECT_EQ(r.requested, c.requested);
    EXPECT_EQ(r.window, c.window);
    EXPECT_EQ(r.useRoot, c.useRoot);
    EXPECT_EQ(r.preview, c.preview);
    // Only the emptiness of the error text is compared; the text is streamed so a failing case
    // shows it.
    EXPECT_EQ(!r.error.isEmpty(), c.error) << r.error.toStdString();
}

// Slash switches give requested=false with every field zero, even when the environment is set.
// --root takes the window from the environment in hex or decimal; with an empty environment it
// sets useRoot instead, and unparsable text is an error. --window-id beats the environment and
// sets preview. It takes a separate word, or the "=" form with a 0X prefix. A missing, zero,
// negative or over-32-bit value (0x100000000) is an error and leaves window at 0.
const Case kCases[] = {
    // The table's own command lines are not ours: "/S", "/a 1234", "/p 1234".
    {"Show", {"/S"}, "0x400008", false, 0, false, false, false},
    {"Password", {"/a", "1234"}, "", false, 0, false, false, false},
    {"Preview", {"/p", "1234"}, "", false, 0, false, false, false},
    {"Empty", {}, "0x400008", false, 0, false, false, false},
    // The saver window of one monitor.
    {"RootWithWindow", {"--root"}, "0x400008", true, 0x400008, false, false, false},
    {"OldStyleRoot", {"-root"}, "4194312", true, 4194312, false, false, false},
    {"RootWithoutWindow", {"--root"}, "", true, 0, true, false, false},
    {"RootWithJunk", {"--root"}, "apple", true, 0, false, false, true},
    // The preview pane: the number given wins over the environment.
    {"WindowId", {"--window-id", "0x2a00007"}, "0x400008", true, 0x2a00007, false, true, false},
    {"OldStyleWindowId", {"-window-id", "44040199"}, "", true, 44040199, false, true, false},
    {"WindowIdEquals", {"--window-id=0X2A00007"}, "", true, 0x2a00007, false, true, false},
    {"WindowIdWithRoot", {"--root", "--window-id", "0x10"}, "", true, 0x10, false, true, false},
    {"WindowIdMissing", {"--window-id"}, "", true, 0, false, false, true},
    {"WindowIdZero", {"--window-id", "0"}, "", true, 0, false, false, true},
    {"WindowIdNegative", {"--window-id", "-5"}, "", true, 0, false, false, true},
    {"WindowIdTooLarge", {"--window-id", "0x100000000"}, "", true, 0, false, false, true},
    // Holds an "a" and a "p", yet is ours, not the password request.
    {"NotThePasswordRequest", {"--root", "/apple"}, "0x400008", true, 0x400008, false, false, false},
};

// The name generator uses each case's name as the test's suffix, so names must be unique and
// contain only identifier characters.
INSTANTIATE_TEST_SUITE_P(Cases, HostSwitchesTest, ::testing::ValuesIn(kCases),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
