// SPDX-License-Identifier: GPL-3.0-or-later
#include "Profile.h"

#include "platform/ProfileFile.h"
#include "platform/SettingsFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <cstdio>

namespace {

// Values the per-user file refused, by file, section and key, so the run
// goes on with them.
struct Unsaved
{
    // Keyed by unsavedKey; each value is the profile text the store refused, which ReadINI serves
    // back until a write of that key succeeds.
    QHash<QString, QString> values;
    // Each flag makes its kind of refusal be told only once per handler.
    bool toldNotOurs = false;
    bool toldNotSettings = false;
    std::function<void(const QString &)> handler;
};

Unsaved &unsaved()
{
    // One table for the whole run, created on first use.
    static Unsaved u;
    return u;
}

QString unsavedKey(const QString &path, const QString &section, const QString &key)
{
    // Section and key are lower-cased, so "Settings"/"Password" and "settings"/"PASSWORD" share
    // one entry; the path keeps its case.
    return path + QLatin1Char('\n') + section.toLower() + QLatin1Char('\n') + key.toLower();
}

void tellRefusal(IniWrite why, const QString &path)
{
    Unsaved &u = unsaved();
    // Each refusal kind has its own flag. Other results, Failed among them, are never told.
    bool &told = why == IniWrite::NotOurs ? u.toldNotOurs : u.toldNotSettings;
    if (told || (why != IniWrite::NotOurs && why != IniWrite::NotSettings))
        return;
    told = true;
    const QString text = why == IniWrite::NotOurs
        ? QCoreApplication::translate("Profile",
                                      "Orvane did not save its settings: %1 leads to a file that is "
                                      "not a file of yours inside your home folder, and Orvane does not "
                                      "write there. Changed settings last until Orvane ends.")
              .arg(path)
        : QCoreApplication::translate("Profile",
                                      "Orvane did not save its settings: %1 holds lines that are not "
                                      "settings, so Orvane leaves the file as it is. Changed settings "
                                      "last until Orvane ends.")
              .arg(path);
    // Without a handler the message goes to stderr instead.
    if (u.handler)
        u.handler(text);
    else
        std::fprintf(stderr, "orvane: %s\n", qPrintable(text));
}

QString trimSpaces(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    // Only the space character is trimmed, not tabs or other whitespace.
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
        // Only one trailing character is removed: " 12 \r" becomes "12 \r", then "12 ", then "12";
        // "ab\r\n" ends as "ab\r".
        if (last == 13 || last == 10 || last == 32 || last == 0) {
            v.chop(1);
            v = trimSpaces(v);
        }
    }
    return v;
}

QVariant convertTo(const QString &text, const QVariant &def)
{
    // The C locale reads digits and decimal points the same whatever the user's locale.
    const QLocale c = QLocale::c();
    const QString t = text.trimmed();
    bool ok = false;
    // The default's type picks the conversion. Text that does not parse gives an invalid QVariant,
    // not the default.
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
    default: return {};
    }
}

} // namespace

QString ProfileText(const QVariant &value)
{
    switch (value.metaType().id()) {
    // Booleans are written as True/False, which ReadINI's substring test reads back.
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
    // Written with up to 15 significant digits in the shorter of fixed or exponent form.
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate: return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return value.toDateTime().toString(Qt::ISODate);
    default: return value.toString();
    }
}

QVariant ReadINI(const QString &section, const QString &key, const QVariant &def, const QString &file)
{
    // An empty section or key gives an invalid QVariant.
    if (section.isEmpty() || key.isEmpty())
        return {};
    // No file name means the per-user store. A value refused earlier in this run wins over the
    // stored one, and a missing key gives the default's text as a QString, not in the default's
    // type.
    if (file.isEmpty()) {
        const SettingsFile store;
        const auto kept = unsaved().values.constFind(unsavedKey(store.path(), section, key));
        if (kept != unsaved().values.constEnd())
            return *kept;
        const auto stored = store.value(section, key);
        return stored ? *stored : ProfileText(def);
    }
    switch (def.metaType().id()) {
    // Short goes through the integer profile call; the other number and date types parse the text
    // themselves.
    case QMetaType::Short: return getPrivateProfileInt(section, key, def.toInt(), file);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QDateTime: return convertTo(getPrivateProfileString(section, key, ProfileText(def), file), def);
    // Strings get the start-up trimming of profileText.
    case QMetaType::QString: return profileText(getPrivateProfileString(section, key, def.toString(), file));
    case QMetaType::Bool: {
        const QString t = getPrivateProfileString(section, key, ProfileText(def), file);
        // The test is a case-sensitive substring match: "On" or "Yes please" read true, lower-case
        // "true" reads false.
        return t.contains(QLatin1String("True")) || t.contains(QLatin1String("Yes")) || t.contains(QLatin1String("On"));
    }
    // Any other default type gives an invalid QVariant.
    default: return {};
    }
}

bool WriteINI(const QString &section, const QString &key, const QVariant &value, const QString &file)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    // A named file is written directly; its refusals are neither kept nor told.
    if (!file.isEmpty())
        return writePrivateProfileString(section, key, ProfileText(value), file);
    SettingsFile store;
    const QString text = ProfileText(value);
    const QString kept = unsavedKey(store.path(), section, key);
    IniWrite result = IniWrite::Failed;
    if (store.setValue(section, key, text, &result)) {
        // On success the kept value is dropped, so later reads see the stored one.
        unsaved().values.remove(kept);
        return true;
    }
    // Only names the file format accepts are kept, so a name that could never be stored is not
    // served back.
    if (IniDocument::isValidSectionName(section) && IniDocument::isValidKeyName(key))
        unsaved().values.insert(kept, text);
    tellRefusal(result, store.path());
    return false;
}

bool WriteINIValues(const QString &section, const QList<QPair<QString, QString>> &values)
{
    SettingsFile store;
    IniWrite result = IniWrite::Failed;
    // All pairs go in one write, and success or failure applies to every pair together.
    const bool written = store.setValues(section, values, &result);
    for (const auto &kv : values) {
        const QString kept = unsavedKey(store.path(), section, kv.first);
        if (written)
            unsaved().values.remove(kept);
        else if (IniDocument::isValidSectionName(section) && IniDocument::isValidKeyName(kv.first))
            unsaved().values.insert(kept, kv.second);
    }
    if (!written)
        tellRefusal(result, store.path());
    return written;
}

void SetSettingsRefusedHandler(std::function<void(const QString &message)> handler)
{
    // A new handler clears the told flags, so it hears each kind of refusal once.
    unsaved().handler = std::move(handler);
    unsaved().toldNotOurs = false;
    unsaved().toldNotSettings = false;
}
