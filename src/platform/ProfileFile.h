// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Profile files ("CONTROL.INI", "ORVANE.INI") with the behaviour of the
// Win32 profile functions, over the sectioned format of IniDocument. Values
// are raw text (no escaping): a read trims blanks and tabs around the value
// and drops one pair of matching surrounding quotes. A bare file name (no
// '/') is looked up in Paths::windowsDir(), matching the name on disk
// without regard to case; any other name is used as the path it is.

// The longest text a read gives: a 256-character buffer with its NUL.
constexpr int kProfileReadLimit = 255;

// The path a profile-file name stands for; empty for an unusable name.
QString resolveProfilePath(const QString &file);

// The value, or `defaultValue` (trailing blanks removed) when the section,
// the key or the file is missing; at most kProfileReadLimit characters.
QString getPrivateProfileString(const QString &section, const QString &key, const QString &defaultValue,
                                const QString &file);

// The leading decimal number of the value (optional sign; 0 when there are
// no digits), or `defaultValue` when the key is missing.
int getPrivateProfileInt(const QString &section, const QString &key, int defaultValue, const QString &file);

// Writes "key=value" into the file, creating it. False for an empty or
// unstorable section or key, a value holding a line break or NUL (it would
// split the line), or a failed write.
bool writePrivateProfileString(const QString &section, const QString &key, const QString &value, const QString &file);
