// SPDX-License-Identifier: GPL-3.0-or-later
#include "Profile.h"

#include "platform/ProfileFile.h"
#include "platform/SettingsFile.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

QString trimSpaces(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// A profile text with the trimming the start-up relies on: blanks off both
// ends, then one trailing CR, LF, blank or NUL, then blanks again.
QString profileText(const QString &raw)
{
    if (raw.isEmpty())
        return {};
    QString v = trimSpaces(raw);
    if (!v.isEmpty()) {
        const char16_t last = v.back().unicode();
        if (last == 13 || last == 10 || last == 32 || last == 0) {
            v.chop(1);
            v = trimSpaces(v);
        }
    }
    return v;
}

QVariant convertTo(const QString &text, const QVariant &def)
{
    const QLocale c = QLocale::c();
    const QString t = text.trimmed();
    bool ok = false;
    switch (def.metaType().id()) {
    case QMetaType::Int: {
        const int v = c.toInt(t, &ok);
        return ok ? QVariant(v) : QVariant();
    }
    case QMetaType::LongLong: {
        const qint64 v = c.toLongLong(t, &ok);
        return ok ? QVariant(v) : QVariant();
    }
    case QMetaType::Float: {
        const float v = c.toFloat(t, &ok);
        return ok ? QVariant(v) : QVariant();
    }
    case QMetaType::Double: {
        const double v = c.toDouble(t, &ok);
        return ok ? QVariant(v) : QVariant();
    }
    case QMetaType::QDate: {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime d = QDateTime::fromString(t, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    default:
        return {};
    }
}

} // namespace

QString ProfileText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

QVariant ReadINI(const QString &section, const QString &key, const QVariant &def, const QString &file)
{
    if (section.isEmpty() || key.isEmpty())
        return {};
    if (file.isEmpty()) {
        const auto stored = SettingsFile().value(section, key);
        return stored ? *stored : ProfileText(def);
    }
    switch (def.metaType().id()) {
    case QMetaType::Short:
        return getPrivateProfileInt(section, key, def.toInt(), file);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return convertTo(getPrivateProfileString(section, key, ProfileText(def), file), def);
    case QMetaType::QString:
        return profileText(getPrivateProfileString(section, key, def.toString(), file));
    case QMetaType::Bool: {
        const QString t = getPrivateProfileString(section, key, ProfileText(def), file);
        return t.contains(QLatin1String("True")) || t.contains(QLatin1String("Yes"))
            || t.contains(QLatin1String("On"));
    }
    default:
        return {};
    }
}

void WriteINI(const QString &section, const QString &key, const QVariant &value, const QString &file)
{
    if (section.isEmpty() || key.isEmpty())
        return;
    if (file.isEmpty())
        SettingsFile().setValue(section, key, ProfileText(value));
    else
        writePrivateProfileString(section, key, ProfileText(value), file);
}
