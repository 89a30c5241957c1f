// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The program's own screen-saver password, kept in the per-user store
// (section "Settings", key "Password").
//
// The stored form is an Argon2id hash (libsodium crypto_pwhash_str,
// interactive limits) of the upper-cased password, so "secret" and
// "SECRET" match while the store never holds the password or anything
// that turns back into it. An empty password is stored as the empty text,
// which means no password is set.

// The stored form of a password; "" for "". No value when hashing failed
// (for example out of memory): the caller must then store nothing, rather
// than an empty text that would remove the password.
std::optional<QString> ScramblePassword(const QString &password);

// True when the password reached the settings file.
bool SavePassword(const QString &scrambled);
// The stored form; empty when no password is set.
QString LoadPassword();

// The desktop's screen-saver password flag (DesktopFlags).
bool GetUsePassword();

// True when the whole entry, upper-cased, matches the stored password. An
// empty entry, no stored password, a leading part of the password, or a
// stored text that is not a hash of our own kind never match.
bool PasswordMatches(const QString &entry);
// The same check against a stored form the caller holds (the show keeps the
// one that held when it started).
bool PasswordMatchesStored(const QString &stored, const QString &entry);

// The OK of the change-password dialog: when both entries are exactly the
// same (letter case counting) the password becomes the first one. Returns
// true when something was stored.
bool ApplyNewPassword(const QString &entry, const QString &confirmation);
