// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <optional>

// Message and input boxes. Texts are passed exactly as the program composes
// them (line breaks as CR LF, or CR alone where a prompt says so); only the
// Qt implementation turns them into Qt's line breaks for display.
class Prompter
{
public:
    virtual ~Prompter() = default;
    // The entered text; no value when the box was cancelled. With `password`
    // the box shows '*' for each typed character.
    virtual std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &defaultText,
                                            bool password = false)
        = 0;
    // Critical icon, OK only.
    virtual void criticalBox(const QString &title, const QString &text) = 0;
    // Information icon, OK only.
    virtual void infoBox(const QString &title, const QString &text) = 0;
    // A question with Yes and No and no icon; true for Yes. Closing the box
    // counts as No.
    virtual bool yesNoBox(const QString &title, const QString &text) = 0;
    // The same with the question icon (the delete questions).
    virtual bool questionBox(const QString &title, const QString &text) { return yesNoBox(title, text); }
    // Critical icon with OK and Help; true when Help was pressed.
    virtual bool errorHelpBox(const QString &title, const QString &text) = 0;
    // True when the boxes are windows on the screen, which a show that holds
    // the keyboard and mouse must let through; false when they are answered
    // elsewhere (a script, the terminal).
    virtual bool showsOnScreen() const { return false; }
};

class QtPrompter final : public Prompter
{
public:
    std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &defaultText,
                                    bool password = false) override;
    void criticalBox(const QString &title, const QString &text) override;
    void infoBox(const QString &title, const QString &text) override;
    bool yesNoBox(const QString &title, const QString &text) override;
    bool questionBox(const QString &title, const QString &text) override;
    bool errorHelpBox(const QString &title, const QString &text) override;
    bool showsOnScreen() const override { return true; }

    // CR LF and lone CR become '\n', which Qt's labels break on.
    static QString displayText(const QString &text);
    // displayText with break chances in long runs without blanks (paths).
    static QString boxText(const QString &text);
};

// Answers input boxes from a script (then cancels) and records every box.
class ScriptedPrompter final : public Prompter
{
public:
    enum class Kind { Input, Critical, Info, YesNo, Question, ErrorHelp };
    struct Box
    {
        Kind kind;
        QString title;
        QString text; // the prompt of an input box
        QString defaultText;
        bool password = false;
    };

    void answer(const QString &text) { m_answers.emplace_back(text); }
    void cancel() { m_answers.emplace_back(std::nullopt); }
    // The next Yes/No or OK/Help box answers Yes (Help) when true; with no
    // choice queued a box answers No (OK).
    void choose(bool yesOrHelp) { m_choices.push_back(yesOrHelp); }

    std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &defaultText,
                                    bool password = false) override;
    void criticalBox(const QString &title, const QString &text) override;
    void infoBox(const QString &title, const QString &text) override;
    bool yesNoBox(const QString &title, const QString &text) override;
    bool questionBox(const QString &title, const QString &text) override;
    bool errorHelpBox(const QString &title, const QString &text) override;

    const QList<Box> &boxes() const { return m_boxes; }

private:
    bool nextChoice();

    std::deque<std::optional<QString>> m_answers;
    std::deque<bool> m_choices;
    QList<Box> m_boxes;
};
