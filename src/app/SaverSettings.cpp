// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaverSettings.h"

#include "platform/SettingsFile.h"

#include "Password.h"
#include "Profile.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <variant>

namespace {

const QString kSection = QStringLiteral("Settings");

using Field = std::variant<bool SaverSettings::*, qint16 SaverSettings::*, qint32 SaverSettings::*>;
// Pairs a key name with a pointer to the member it fills. The member's type picks the conversion
// and the QVariant type of its default.
struct Key
{
    const char *name;
    Field field;
};

// The order LoadSettings reads in.
const Key kLoadOrder[] = {
    {"Backgrounds", &SaverSettings::Backgrounds},
    {"Music", &SaverSettings::Music},
    {"Effects", &SaverSettings::Effects},
    {"ScreenFrame", &SaverSettings::ScreenFrame},
    {"Frames", &SaverSettings::Frames},
    {"BackEffect", &SaverSettings::BackEffect},
    {"BackSequence", &SaverSettings::BackSequence},
    {"EffectFactor", &SaverSettings::EffectFactor},
    {"Marquee", &SaverSettings::Marquee},
    {"GreyScale", &SaverSettings::GreyScale},
    {"Flashing", &SaverSettings::Flashing},
    {"DisplaySequence", &SaverSettings::DisplaySequence},
    {"EffectSequence", &SaverSettings::EffectSequence},
    {"CornerDisable", &SaverSettings::CornerDisable},
    {"Delay", &SaverSettings::Delay},
    {"Playlist", &SaverSettings::Playlist},
    {"PlayOrder", &SaverSettings::PlayOrder},
    {"PlayOnce", &SaverSettings::PlayOnce},
};

// The order SaveSettings writes in; "Security" goes after Effects.
const Key kSaveOrder[] = {
    {"Backgrounds", &SaverSettings::Backgrounds},
    {"Music", &SaverSettings::Music},
    {"Effects", &SaverSettings::Effects},
    {"ScreenFrame", &SaverSettings::ScreenFrame},
    {"Flashing", &SaverSettings::Flashing},
    {"Frames", &SaverSettings::Frames},
    {"BackEffect", &SaverSettings::BackEffect},
    {"BackSequence", &SaverSettings::BackSequence},
    {"EffectFactor", &SaverSettings::EffectFactor},
    {"Marquee", &SaverSettings::Marquee},
    {"GreyScale", &SaverSettings::GreyScale},
    {"DisplaySequence", &SaverSettings::DisplaySequence},
    {"EffectSequence", &SaverSettings::EffectSequence},
    {"CornerDisable", &SaverSettings::CornerDisable},
    {"Delay", &SaverSettings::Delay},
    {"Playlist", &SaverSettings::Playlist},
    {"PlayOrder", &SaverSettings::PlayOrder},
    {"PlayOnce", &SaverSettings::PlayOnce},
};

// The C locale parses "2.5" the same way whatever the user's locale is. NaN and infinity are
// rejected.
std::optional<double> toNumber(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

template<typename T>
std::optional<T> toWhole(const QString &text)
{
    const auto v = toNumber(text);
    if (!v)
        return std::nullopt;
    // In the default rounding mode, halves go to even: "2.5" gives 2 and "3.5" gives 4. The range
    // is checked after rounding, so "32767.6" rounds to 32768 and is refused for qint16.
    const double r = std::nearbyint(*v);
    if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(r);
}

QVariant asVariant(const SaverSettings &s, const Field &field)
{
    // Yields a QVariant of type bool, qint16 or qint32, depending on which member the field points
    // at.
    return std::visit([&](auto member) { return QVariant::fromValue(s.*member); }, field);
}

} // namespace

SaverSettings SaverSettings::defaults()
{
    SaverSettings d;
    d.Backgrounds = true;
    d.Music = false;
    d.Effects = true;
    d.ScreenFrame = true;
    d.Frames = true;
    d.BackEffect = 36;
    d.BackSequence = 1;
    d.EffectFactor = 2;
    d.Marquee = true;
    d.DisplaySequence = 1;
    d.EffectSequence = 1;
    d.CornerDisable = 0;
    d.Delay = 60;
    d.Playlist = -1;
    d.PlayOrder = 0;
    d.PlayOnce = true;
    return d;
}

std::optional<bool> SettingToBool(const QString &text)
{
    const QString t = text.trimmed();
    // The comparison ignores case. Text such as "yes" is neither a word nor a number, so it gives
    // nullopt. Any non-zero number counts as true, so "0.4" is true because no rounding happens
    // here.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const auto v = toNumber(t);
    if (!v)
        return std::nullopt;
    return *v != 0.0;
}

std::optional<qint16> SettingToInt16(const QString &text)
{
    return toWhole<qint16>(text);
}
std::optional<qint32> SettingToInt32(const QString &text)
{
    return toWhole<qint32>(text);
}

void LoadSettings(SaverSettings &settings)
{
    // GreyScale and Flashing take their defaults from the record itself, so a missing key leaves
    // those two as they were.
    SaverSettings defaults = SaverSettings::defaults();
    defaults.GreyScale = settings.GreyScale;
    defaults.Flashing = settings.Flashing;
    for (const Key &k : kLoadOrder) {
        // The store returns text in every case: either the stored value or the default rendered as
        // text. That lets one conversion path handle both.
        const QString text = ReadINI(kSection, QLatin1String(k.name), asVariant(defaults, k.field)).toString();
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(settings.*member)>;
                std::optional<T> v;
                if constexpr (std::is_same_v<T, bool>)
                    v = SettingToBool(text);
                else if constexpr (std::is_same_v<T, qint16>)
                    v = SettingToInt16(text);
                else
                    v = SettingToInt32(text);
                // A failed conversion leaves the field untouched.
                if (v)
                    settings.*member = *v;
            },
            k.field);
    }
}

void SaveSettings(const SaverSettings &settings)
{
    // One write for the whole record: each separate write would take the
    // lock and sync the file again (about 14 ms each here).
    QList<QPair<QString, QString>> values;
    for (const Key &k : kSaveOrder) {
        values.append({QLatin1String(k.name), ProfileText(asVariant(settings, k.field))});
        // "Security" is not a field of the record; its value comes from GetUsePassword at the
        // moment of saving.
        if (qstrcmp(k.name, "Effects") == 0)
            values.append({QStringLiteral("Security"), ProfileText(GetUsePassword())});
    }
    // The result is not checked. Per WriteINIValues, a value the file refuses is still kept in
    // memory for this run.
    WriteINIValues(kSection, values);
}
