// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "IniDocument.h"
#include "Paths.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The per-user settings store: one sectioned text file (see IniDocument).
// Values come back exactly as written. A value is written as it is after
// "Key=" unless it starts with a double quote or holds a control character
// (line breaks, tabs, NUL); then it is written as a double-quoted text with
// the escapes \\ \" \n \r \t and \uXXXX for other control characters. So
// Windows paths, commas, '=' and ';' stay readable in the file.
// Every call reads or writes the file's current content; writes are atomic
// and merged under a lock (updateIniFile).
class SettingsFile
{
public:
    explicit SettingsFile(QString path = Paths::userStoreFile());

    QString path() const { return m_path; }
    std::optional<QString> value(const QString &section, const QString &key) const;
    // False when a name cannot be stored or the write failed; `result` tells
    // why (a file that is not ours is never written).
    bool setValue(const QString &section, const QString &key, const QString &value, IniWrite *result = nullptr);
    // Several keys of one section in one locked, atomic write; nothing is
    // written when a name cannot be stored.
    bool setValues(const QString &section, const QList<QPair<QString, QString>> &values, IniWrite *result = nullptr);

    static QString encodeValue(const QString &value);
    // No value when a quoted text is broken (for example a truncated line).
    static std::optional<QString> decodeValue(const QString &raw);

private:
    QString m_path;
};
