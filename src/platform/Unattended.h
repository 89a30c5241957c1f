// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CursorControl.h"
#include "Prompter.h"

// Stand-ins for a run that nobody can answer: the show inside another
// program's window (XScreenSaver holds the keyboard and the mouse and
// decides itself when the show ends).

// Input boxes are cancelled; message boxes go to stderr, prefixed "orvane: ".
class StderrPrompter final : public Prompter
{
public:
    std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &defaultText,
                                    bool password = false) override;
    void criticalBox(const QString &title, const QString &text) override;
    void infoBox(const QString &title, const QString &text) override;
    // No (false); Help is not pressed (false).
    bool yesNoBox(const QString &title, const QString &text) override;
    bool errorHelpBox(const QString &title, const QString &text) override;
};

// A cursor that never moves and is never hidden: the host owns the pointer.
class StillCursor final : public CursorControl
{
public:
    QPoint pos() const override { return {1, 1}; }
    int showCursor(bool show) override { return m_count += show ? 1 : -1; }

private:
    int m_count = 0;
};
