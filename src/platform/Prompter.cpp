// SPDX-License-Identifier: GPL-3.0-or-later
#include "Prompter.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

std::optional<QString> QtPrompter::inputBox(const QString &title, const QString &prompt, const QString &defaultText,
                                            bool password)
{
    // A fresh dialog is made for each call and shown modally by exec(). A rejected or closed
    // dialog gives no value; an accepted one gives its text, which may be empty.
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(boxText(prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(defaultText);
    if (password) {
        dialog.setTextEchoMode(QLineEdit::Password);
        // The style would pick a bullet; the box shows '*' (42) as promised.
        dialog.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void QtPrompter::criticalBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, boxText(text), QMessageBox::Ok);
    box.exec();
}

void QtPrompter::infoBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, boxText(text), QMessageBox::Ok);
    box.exec();
}

bool QtPrompter::yesNoBox(const QString &title, const QString &text)
{
    // With Yes as default, Enter answers Yes. Escape and closing the box both map to No.
    QMessageBox box(QMessageBox::NoIcon, title, boxText(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompter::questionBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, boxText(text), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompter::errorHelpBox(const QString &title, const QString &text)
{
    // Enter and Escape both give OK, so only Help, clicked or pressed with F1, makes the result
    // true.
    QMessageBox box(QMessageBox::Critical, title, boxText(text), QMessageBox::Ok | QMessageBox::Help);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // The Help button gives its role back; F1 presses it as it says in the
    // box's text.
    if (QAbstractButton *help = box.button(QMessageBox::Help))
        help->setShortcut(QKeySequence(Qt::Key_F1));
    box.exec();
    // The result comes from which button was clicked, compared with the Help button itself.
    return box.clickedButton() == box.button(QMessageBox::Help);
}

QString QtPrompter::displayText(const QString &text)
{
    QString out = text;
    // CR LF must be replaced first; replacing lone CRs first would turn each CR LF into two line
    // breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QString QtPrompter::boxText(const QString &text)
{
    // Labels wrap only at blanks, so a long path would run off the box's
    // edge: a zero-width space after each '/' (or every kMaxRun characters)
    // lets such a run wrap, and the text reads the same.
    constexpr int kMaxRun = 40;
    const QString lines = displayText(text);
    QString out;
    // One extra character in eight is reserved for the inserted zero-width spaces.
    out.reserve(lines.size() + lines.size() / 8);
    int run = 0;
    for (const QChar c : lines) {
        out.append(c);
        // Any whitespace, including the line breaks displayText made, ends a run, since the label
        // can already wrap there.
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        ++run;
        // For example, /usr/share/orvane gains a break chance after each slash, and a 100-letter
        // word without slashes gets one after its 40th and 80th letters.
        if (c == QLatin1Char('/') || run >= kMaxRun) {
            out.append(QChar(0x200B));
            run = 0;
        }
    }
    return out;
}

std::optional<QString> ScriptedPrompter::inputBox(const QString &title, const QString &prompt,
                                                  const QString &defaultText, bool password)
{
    // Every box is recorded before it is answered, so boxes() lists boxes even after the answers
    // run out.
    m_boxes.append({Kind::Input, title, prompt, defaultText, password});
    // An empty answer queue counts as a cancelled box.
    if (m_answers.empty())
        return std::nullopt;
    // A queued cancel() is an empty optional, while an answer of empty text still counts as
    // entered.
    const bool given = m_answers.front().has_value();
    const QString text = m_answers.front().value_or(QString());
    m_answers.pop_front();
    return given ? std::optional<QString>(text) : std::nullopt;
}

void ScriptedPrompter::criticalBox(const QString &title, const QString &text)
{
    m_boxes.append({Kind::Critical, title, text, {}, false});
}

void ScriptedPrompter::infoBox(const QString &title, const QString &text)
{
    m_boxes.append({Kind::Info, title, text, {}, false});
}

bool ScriptedPrompter::nextChoice()
{
    // With no queued choice the answer is false: No for the Yes/No boxes, OK for the error box.
    if (m_choices.empty())
        return false;
    const bool choice = m_choices.front();
    m_choices.pop_front();
    return choice;
}

bool ScriptedPrompter::yesNoBox(const QString &title, const QString &text)
{
    m_boxes.append({Kind::YesNo, title, text, {}, false});
    return nextChoice();
}

bool ScriptedPrompter::questionBox(const QString &title, const QString &text)
{
    m_boxes.append({Kind::Question, title, text, {}, false});
    return nextChoice();
}

bool ScriptedPrompter::errorHelpBox(const QString &title, const QString &text)
{
    m_boxes.append({Kind::ErrorHelp, title, text, {}, false});
    return nextChoice();
}
