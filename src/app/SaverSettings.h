// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The show's settings, one field per key of section "Settings" of the
// per-user store. Every field is false or 0 until LoadSettings runs.
struct SaverSettings
{
    bool Backgrounds = false;
    bool Music = false;
    bool Effects = false;
    bool ScreenFrame = false;
    bool Frames = false;
    qint32 BackEffect = 0;
    qint16 BackSequence = 0;
    qint16 EffectFactor = 0;
    bool Marquee = false;
    bool GreyScale = false;
    bool Flashing = false;
    qint16 DisplaySequence = 0;
    qint16 EffectSequence = 0;
    qint16 CornerDisable = 0;
    qint16 Delay = 0;
    qint32 Playlist = 0;
    qint16 PlayOrder = 0;
    bool PlayOnce = false;

    // The values a key takes when the store does not hold it (GreyScale and
    // Flashing default to their current values instead).
    static SaverSettings defaults();

    bool operator==(const SaverSettings &) const = default;
};

// Fills the record from the store. A key that is missing takes its default;
// a stored text that does not convert leaves the field as it was.
void LoadSettings(SaverSettings &settings);

// Writes every field and "Security" (the desktop password flag of the
// moment) to the store, as "True"/"False" and decimal text.
void SaveSettings(const SaverSettings &settings);

// The conversions LoadSettings applies: "True"/"False" in any case or a
// number (0 is false); decimal text rounded half to even and range-checked.
std::optional<bool> SettingToBool(const QString &text);
std::optional<qint16> SettingToInt16(const QString &text);
std::optional<qint32> SettingToInt32(const QString &text);
