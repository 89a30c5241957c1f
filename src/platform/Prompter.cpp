// SPDX-License-Identifier: GPL-3.0-or-later
#include "Prompter.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

std::optional<QString> QtPrompter::inputBox(const QString &title, const QString &prompt,
                                            const QString &defaultText, bool password)
{
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(displayText(prompt));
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
    QMessageBox box(QMessageBox::Critical, title, displayText(text), QMessageBox::Ok);
    box.exec();
}

void QtPrompter::infoBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, displayText(text), QMessageBox::Ok);
    box.exec();
}

QString QtPrompter::displayText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

std::optional<QString> ScriptedPrompter::inputBox(const QString &title, const QString &prompt,
                                                  const QString &defaultText, bool password)
{
    m_boxes.append({Kind::Input, title, prompt, defaultText, password});
    if (m_answers.empty())
        return std::nullopt;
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
