// SPDX-License-Identifier: GPL-3.0-or-later
#include "Password.h"

#include "Profile.h"

#include "platform/DesktopFlags.h"

#include <sodium.h>

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kKey = QStringLiteral("Password");

bool sodiumReady()
{
    // sodium_init runs once, on first use. A failure is remembered, and every later hash or check
    // then fails.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::optional<QString> ScramblePassword(const QString &password)
{
    // The empty password skips hashing and is stored as empty text, which LoadPassword reads back
    // as no password set.
    if (password.isEmpty())
        return QString();
    if (!sodiumReady())
        return std::nullopt;
    // Upper-casing before hashing is what makes letter case not count; the hash is taken over the
    // UTF-8 bytes.
    const QByteArray upper = password.toUpper().toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The result is a NUL-terminated text carrying its own salt and limits, so the same password
    // hashes differently each time.
    if (crypto_pwhash_str(hash, upper.constData(), static_cast<unsigned long long>(upper.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    return QString::fromLatin1(hash);
}

bool SavePassword(const QString &scrambled)
{
    return WriteINI(kSection, kKey, scrambled);
}

QString LoadPassword()
{
    return ReadINI(kSection, kKey, QString()).toString();
}

bool GetUsePassword()
{
    return screenSaveUsePassword();
}

bool PasswordMatches(const QString &entry)
{
    return PasswordMatchesStored(LoadPassword(), entry);
}

bool PasswordMatchesStored(const QString &storedForm, const QString &entry)
{
    if (entry.isEmpty() || !sodiumReady())
        return false;
    const QByteArray stored = storedForm.toLatin1();
    // A text too long to be a hash string is refused before libsodium reads it.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    // Only hashes made with our own limits are checked: a store edited to
    // demand huge memory or time must not hang the unlock prompt.
    if (crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return false;
    // The entry goes through the same upper-casing and UTF-8 step as when the hash was made.
    const QByteArray upper = entry.toUpper().toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), upper.constData(),
                                    static_cast<unsigned long long>(upper.size()))
        == 0;
}

bool ApplyNewPassword(const QString &entry, const QString &confirmation)
{
    // This comparison is exact and case counts, even though the stored check later ignores case.
    if (entry != confirmation)
        return false;
    const auto scrambled = ScramblePassword(entry);
    // A failed hash stores nothing, so the old password stays in place.
    if (!scrambled)
        return false;
    return SavePassword(*scrambled);
}
