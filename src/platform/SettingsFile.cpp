// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include "IniDocument.h"

#include <algorithm>
#include <utility>

namespace {

// This covers the C0 controls (NUL, tab, CR and LF among them) and DEL; any of them forces
// quoting.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

} // namespace

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{ }

std::optional<QString> SettingsFile::value(const QString &section, const QString &key) const
{
    // Empty names give no value without reading the file. Each call parses the file anew, so
    // another process's write shows up at the next read.
    if (section.isEmpty() || key.isEmpty())
        return std::nullopt;
    const auto raw = IniDocument::fromFile(m_path).rawValue(section, key);
    if (!raw)
        return std::nullopt;
    // A value that was found can still come back empty when its quoting is broken.
    return decodeValue(*raw);
}

bool SettingsFile::setValue(const QString &section, const QString &key, const QString &value, IniWrite *result)
{
    IniWrite written = IniWrite::Failed;
    // An invalid name leaves written at Failed, and that result still reaches `result`.
    if (IniDocument::isValidSectionName(section) && IniDocument::isValidKeyName(key)) {
        const QString raw = encodeValue(value);
        written = updateIniFile(m_path, [&](IniDocument &doc) {
            doc.setRawValue(section, key, raw);
            return true;
        });
    }
    if (result)
        *result = written;
    return written == IniWrite::Ok;
}

bool SettingsFile::setValues(const QString &section, const QList<QPair<QString, QString>> &values, IniWrite *result)
{
    IniWrite written = IniWrite::Failed;
    // All key names are checked before anything is written, so one bad name aborts the whole
    // batch.
    bool valid = IniDocument::isValidSectionName(section);
    for (const auto &kv : values)
        valid = valid && IniDocument::isValidKeyName(kv.first);
    if (valid) {
        written = updateIniFile(m_path, [&](IniDocument &doc) {
            for (const auto &kv : values)
                doc.setRawValue(section, kv.first, encodeValue(kv.second));
            return true;
        });
    }
    if (result)
        *result = written;
    return written == IniWrite::Ok;
}

QString SettingsFile::encodeValue(const QString &value)
{
    const bool quote = value.startsWith(QLatin1Char('"')) || std::any_of(value.begin(), value.end(), isControl);
    if (!quote)
        return value;
    QString out;
    out.reserve(value.size() + 8);
    out += QLatin1Char('"');
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (isControl(c))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

std::optional<QString> SettingsFile::decodeValue(const QString &raw)
{
    // Unquoted text is taken literally, backslashes included.
    if (!raw.startsWith(QLatin1Char('"')))
        return raw;
    QString out;
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // The first unescaped quote must be the last character; any text after it makes the value
        // broken.
        if (c == QLatin1Char('"'))
            return i == raw.size() - 1 ? std::optional<QString>(out) : std::nullopt;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= raw.size())
            return std::nullopt;
        switch (raw[i].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            bool ok = false;
            const uint code = raw.mid(i + 1, 4).toUInt(&ok, 16);
            if (!ok || i + 4 >= raw.size())
                return std::nullopt;
            out += QChar(char16_t(code));
            i += 4;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt; // no closing quote
}
