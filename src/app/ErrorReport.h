// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Prompter;

// Error numbers the program's handlers tell apart.
namespace ErrorNumber {
constexpr int Overflow = 6;
constexpr int TypeMismatch = 13;
constexpr int PathNotFound = 76;
constexpr int UpdateWithoutAddOrEdit = 3020;
constexpr int NoCurrentRecord = 3021;
constexpr int DialogCancelled = 32755;
} // namespace ErrorNumber

// The text of an error report: "Error occured in <procedure>", an empty
// line, then the number, the line and the description, joined by CR LF.
QString ReportError(const QString &procedure, int number, qint32 line, const QString &description);

// The standard description of an error number.
QString ErrorDescription(int number);

// Whether Main's handler passes the error over without a box.
bool IsPassedOverByMain(int number);

// Main's handler: passes over 6, 3020 and 3021; anything else gets a
// critical box titled "Unhandled Error" ("Error Occured" for number 0) with
// the report for "Sub Main". The caller then goes on with its next step.
// An empty description takes the standard one.
void HandleMainError(Prompter &prompter, int number, const QString &description = {}, qint32 line = 0);
