// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The sectioned text format shared by the per-user store and the profile
// files: "[Section]" lines, then "Key=value" lines. Section and key names
// compare without regard to case; the first match wins. Lines that are not
// understood (comments, garbage, keys before any section) are kept as they
// are when the file is written back. Values are handled raw here; what a
// value means (escaping, trimming) is up to the caller.
class IniDocument
{
public:
    static IniDocument fromBytes(const QByteArray &bytes);
    // A missing or unreadable file reads as an empty document.
    static IniDocument fromFile(const QString &path);
    QByteArray toBytes() const;

    // The text after the first '=' of the key's line, without a trailing CR.
    std::optional<QString> rawValue(const QString &section, const QString &key) const;
    // Replaces the value of the first matching key, or adds the key at the
    // end of the first matching section, or adds the section at the end.
    void setRawValue(const QString &section, const QString &key, const QString &raw);

    // Names that survive a write and read back as the same name.
    static bool isValidSectionName(const QString &name);
    static bool isValidKeyName(const QString &name);

    // Files larger than this are not ours to rewrite; reads see only this much.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QString text;
        Kind kind = Kind::Other;
        QString name;  // section or key name, trimmed
        qsizetype valueStart = 0;
    };
    static Line parseLine(const QString &text);
    qsizetype findSection(const QString &section) const;  // -1 if none

    QList<Line> m_lines;
};

// Re-reads the current file under a cross-process lock (path + ".lock"),
// lets `change` edit it, and writes it back atomically (temporary file and
// rename), so a crash never leaves a half-written file and two processes
// writing different keys lose neither. `change` returns false to write
// nothing. Returns false when the lock, the read or the write fails.
bool updateIniFile(const QString &path, const std::function<bool(IniDocument &)> &change);
