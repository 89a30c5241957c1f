// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

// One value from or to the per-user store (no file) or a profile file.
// Neither ever fails to its caller: a failing step leaves what was built
// before it, an invalid QVariant when nothing was.
//
// ReadINI with an empty section or key gives an invalid QVariant and reads
// nothing. From the store the result is always text: the stored text, or
// the default as text ("True"/"False", decimal numbers). From a profile
// file the default's type decides:
//   short (16-bit)        -> getPrivateProfileInt, an int
//   int, qint64, float, double, QDate, QDateTime -> the text converted to
//                            that type; invalid QVariant if it does not convert
//   QString               -> trimmed text (see ReadINI in Profile.cpp)
//   bool                  -> true when the text contains "True", "Yes" or "On"
//   anything else         -> invalid QVariant
QVariant ReadINI(const QString &section, const QString &key, const QVariant &def, const QString &file = {});

// Writes the value as text: "True"/"False", decimal numbers, dates in ISO
// 8601, text unchanged. Empty section or key writes nothing. True when the
// value reached the file. A value the per-user file could not take is kept
// in memory, and ReadINI gives it back for the rest of the run.
bool WriteINI(const QString &section, const QString &key, const QVariant &value, const QString &file = {});

// Several keys of one section of the per-user store in one write, with the
// same keeping in memory and telling as WriteINI.
bool WriteINIValues(const QString &section, const QList<QPair<QString, QString>> &values);

// Told once per run and reason when the per-user settings file is not ours
// to write (a link out of the home folder or to another user's file, a file
// that holds other things than settings); the file is left as it is.
void SetSettingsRefusedHandler(std::function<void(const QString &message)> handler);

// The text form WriteINI stores and ReadINI gives for a default.
QString ProfileText(const QVariant &value);
