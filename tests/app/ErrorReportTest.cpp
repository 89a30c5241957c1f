// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorReport.h"

#include "platform/Prompter.h"

#include <gtest/gtest.h>

TEST(ReportError, ComposesTheFiveLines)
{
    // Expected layout: "Error occured in" plus the procedure name, then a blank line, then number,
    // line and text, each joined by CRLF. The spelling "occured" is part of the expected text.
    EXPECT_EQ(ReportError("Sub Main", 13, 0, "Type mismatch"),
              QString("Error occured in Sub Main\r\n\r\nError number is 13\r\n"
                      "Error line is 0\r\nError text is Type mismatch"));
    // Boundary values (-1 and the largest int) and an empty description are printed as they are,
    // so the text ends in "Error text is " with nothing after it.
    EXPECT_EQ(ReportError("Sub ReadINI", -1, 2147483647, ""),
              QString("Error occured in Sub ReadINI\r\n\r\nError number is -1\r\n"
                      "Error line is 2147483647\r\nError text is "));
}

TEST(HandleMainError, PassesOverSomeNumbersAndBoxesTheRest)
{
    struct Case
    {
        int number;
        const char *title; // nullptr: no box
        const char *description;
    } cases[] = {
        {6, nullptr, ""},
        {3020, nullptr, ""},
        {3021, nullptr, ""},
        {13, "Unhandled Error", "Type mismatch"},
        {76, "Unhandled Error", "Path not found"},
        {0, "Error Occured", "Application-defined or object-defined error"},
    };
    for (const Case &c : cases) {
        ScriptedPrompter prompter;
        HandleMainError(prompter, c.number);
        if (!c.title) {
            EXPECT_TRUE(prompter.boxes().isEmpty()) << c.number;
            continue;
        }
        ASSERT_EQ(prompter.boxes().size(), 1) << c.number;
        const auto &box = prompter.boxes().first();
        EXPECT_EQ(box.kind, ScriptedPrompter::Kind::Critical);
        EXPECT_EQ(box.title, QString(c.title));
        EXPECT_EQ(box.text, ReportError("Sub Main", c.number, 0, c.description));
    }
}
