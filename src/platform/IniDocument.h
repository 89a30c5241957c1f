// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The sectioned text format shared by the per-user store and the profile
// files: "[Section]" lines, then "Key=value" lines. Section and key names
// compare without regard to case; the first match wins. A line is read as
// UTF-8, or as Latin-1 when it is not valid UTF-8. Every line the program
// does not change is written back byte for byte, with its own line end; new
// and changed lines take the file's line end (CR LF or LF) and a byte-order
// mark stays. Values are handled raw here; what a value means (escaping,
// trimming) is up to the caller.
class IniDocument
{
public:
    static IniDocument fromBytes(const QByteArray &bytes);
    // A missing or unreadable file reads as an empty document.
    static IniDocument fromFile(const QString &path);
    QByteArray toBytes() const;

    // True when every line is a blank line, a comment (';' or '#'), a
    // "[Section]" line or a "Key=value" line. Any other file (a binary file,
    // a text that is not settings) is not ours to rewrite.
    bool holdsOnlySettings() const { return m_onlySettings; }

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
    struct Line
    {
        QByteArray raw; // the line's bytes without its line end
        QByteArray end; // "\n", "\r\n", or "" for a last line without one
        QString text;   // raw decoded, for reading
        Kind kind = Kind::Other;
        QString name; // section or key name, trimmed
        qsizetype valueStart = 0;
    };
    static Line parseLine(const QString &text);
    // A line the program writes: UTF-8 with the file's line end.
    Line newLine(const QString &text) const;
    void endLastLine();
    qsizetype findSection(const QString &section) const; // -1 if none

    QList<Line> m_lines;
    QByteArray m_bom;
    QByteArray m_lineEnd = "\n";
    bool m_onlySettings = true;
};

enum class IniWrite {
    Ok,
    Failed,      // the lock, the read or the write failed
    Unchanged,   // `change` asked to write nothing
    NotSettings, // the file holds lines that are not settings lines
    NotOurs,     // a link that leaves the home folder or names a file of
                 // another user, or something that is not a regular file
};

// Re-reads the current file under a cross-process lock (path + ".lock"),
// lets `change` edit it, and writes it back atomically (temporary file and
// rename), so a crash never leaves a half-written file and two processes
// writing different keys lose neither. `change` returns false to write
// nothing. A symbolic link is followed only to a regular file of the user's
// inside the home folder (people keep their settings in a dotfiles folder);
// a file that is not ours or not a settings file is never written.
IniWrite updateIniFile(const QString &path, const std::function<bool(IniDocument &)> &change);

// Where a write to `path` would go, or no value when it is not ours to write
// (see updateIniFile). A missing file is ours.
std::optional<QString> writableIniTarget(const QString &path);
