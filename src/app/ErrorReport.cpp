// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorReport.h"

#include "platform/Prompter.h"

#include <QCoreApplication>

namespace {
const QLatin1String kLineBreak("\r\n");
}

QString ReportError(const QString &procedure, int number, qint32 line, const QString &description)
{
    return QLatin1String("Error occured in ") + procedure + kLineBreak + kLineBreak + QLatin1String("Error number is ")
        + QString::number(number) + kLineBreak + QLatin1String("Error line is ") + QString::number(line) + kLineBreak
        + QLatin1String("Error text is ") + description;
}

QString ErrorDescription(int number)
{
    struct Entry
    {
        int number;
        const char *text;
    };
    // The lookup is a linear search over this fixed table. Any number not listed, 0 included,
    // falls through to the generic text below.
    static const Entry kTexts[] = {
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable or With block variable not set"},
        {3020, "Update or CancelUpdate without AddNew or Edit."},
        {3021, "No current record."},
        {32755, "Cancel was selected."},
    };
    for (const Entry &e : kTexts) {
        if (e.number == number)
            return QString::fromLatin1(e.text);
    }
    return QStringLiteral("Application-defined or object-defined error");
}

bool IsPassedOverByMain(int number)
{
    // These three (6, 3020, 3021) are the only numbers Main lets pass without a box.
    return number == ErrorNumber::Overflow || number == ErrorNumber::UpdateWithoutAddOrEdit
        || number == ErrorNumber::NoCurrentRecord;
}

void HandleMainError(Prompter &prompter, int number, const QString &description, qint32 line)
{
    if (IsPassedOverByMain(number))
        return;
    // Number 0 gets a different title from a numbered failure.
    const QString title = number == 0 ? QStringLiteral("Error Occured") : QStringLiteral("Unhandled Error");
    // The caller's own text wins; only an empty description falls back to the table, e.g. number
    // 61 with no text reports "Disk full".
    const QString text = description.isEmpty() ? ErrorDescription(number) : description;
    prompter.criticalBox(title, ReportError(QStringLiteral("Sub Main"), number, line, text));
}
