// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileFile.h"

#include "IniDocument.h"
#include "Paths.h"

#include <QDir>

#include <limits>
#include <optional>

namespace {

// Only space and tab count as blanks here, unlike QString::trimmed, which would also strip line
// breaks and other whitespace.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Both readers share this. There is no value for an empty section or key, an unusable file name or
// a missing key, so each caller falls back to its own default.
std::optional<QString> readValue(const QString &section, const QString &key, const QString &file)
{
    if (section.isEmpty() || key.isEmpty())
        return std::nullopt;
    const QString path = resolveProfilePath(file);
    if (path.isEmpty())
        return std::nullopt;
    const auto raw = IniDocument::fromFile(path).rawValue(section, key);
    if (!raw)
        return std::nullopt;
    QString v = trimBlanks(*raw);
    // One pair of matching quotes is dropped after trimming: "a b" in quotes gives a b, while a
    // value that opens with a double quote and closes with a single one keeps both, and a lone
    // quote stays.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

QString resolveProfilePath(const QString &file)
{
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        return {};
    if (file.contains(QLatin1Char('/')))
        return file;
    // A case-insensitive match lets orvane.ini find ORVANE.INI on a case-sensitive file system.
    // With no match, the name as given under the folder is returned, which is where a write
    // creates it.
    const QDir dir(Paths::windowsDir());
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries) {
        if (QString::compare(e, file, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    }
    return dir.filePath(file);
}

QString getPrivateProfileString(const QString &section, const QString &key, const QString &defaultValue,
                                const QString &file)
{
    QString v;
    if (const auto found = readValue(section, key, file)) {
        v = *found;
    } else {
        v = defaultValue;
        // Only spaces are chopped from the default, not tabs; a found value was already trimmed by
        // readValue.
        while (v.endsWith(QLatin1Char(' ')))
            v.chop(1);
    }
    return v.left(kProfileReadLimit);
}

int getPrivateProfileInt(const QString &section, const QString &key, int defaultValue, const QString &file)
{
    const auto found = readValue(section, key, file);
    if (!found)
        return defaultValue;
    const QString &s = *found;
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    qint64 n = 0;
    // The unicode() < 128 test keeps to ASCII digits, since isDigit also accepts other scripts'
    // digits. Parsing stops at the first non-digit: -12abc gives -12, and abc gives 0.
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        n = n * 10 + (s[i].unicode() - '0');
        // n is 64-bit, so this check runs before any overflow: 99999999999 gives INT_MAX, and
        // -99999999999 gives INT_MIN.
        if (n > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -n : n);
}

bool writePrivateProfileString(const QString &section, const QString &key, const QString &value, const QString &file)
{
    if (!IniDocument::isValidSectionName(section) || !IniDocument::isValidKeyName(key))
        return false;
    // Values are stored raw with no escaping, so any of these characters would split the one-line
    // entry.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || value.contains(QChar(u'\0')))
        return false;
    const QString path = resolveProfilePath(file);
    if (path.isEmpty())
        return false;
    return updateIniFile(path,
                         [&](IniDocument &doc) {
                             doc.setRawValue(section, key, value);
                             return true;
                         })
        == IniWrite::Ok;
}
