// SPDX-License-Identifier: GPL-3.0-or-later
#include "FairShuffle.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace folders {

namespace {

// Every deck file starts with these eight bytes, and load rejects any file that does not.
constexpr char kMagic[8] = {'O', 'R', 'V', 'D', 'E', 'C', 'K', '2'};
// The header is 40 bytes. The cards follow at 8 bytes each, so a deck of 3 cards makes a 64-byte
// file.
constexpr qint64 kHeader = 8 + 8 + 8 + 8 + 8; // magic, count, next, last, fingerprint
// Caps the number of cards a file may declare, so a damaged size cannot make load build a huge
// deck.
constexpr qint64 kMaxCards = 50'000'000;

// Picks an index in [0, n) by scaling uniform() by n and truncating. The min keeps the result at n
// - 1 should the product reach n.
size_t below(RandomSource &random, size_t n)
{
    return std::min(n - 1, size_t(random.uniform() * double(n)));
}

// Fisher-Yates over [from, end).
void shuffleRange(std::vector<qint64> &v, size_t from, RandomSource &random)
{
    // i runs down from the end to from + 2, and each step swaps the card at i - 1 with one picked
    // from [from, i). A range of fewer than two cards is left as it is.
    for (size_t i = v.size(); i > from + 1; --i)
        std::swap(v[i - 1], v[from + below(random, i - from)]);
}

// The same for the same IDs in any order (a sum of mixed IDs).
quint64 fingerprintOf(const std::vector<qint64> &ids)
{
    // The sum starts at the count and adds one mixed value per ID. Addition ignores order, so any
    // order of the same IDs gives the same fingerprint.
    quint64 sum = ids.size();
    for (qint64 id : ids) {
        quint64 x = quint64(id) + 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        sum += x ^ (x >> 31);
    }
    return sum;
}

} // namespace

void FairShuffle::deal(RandomSource &random)
{
    // Example: a shuffled deck [7, 3, 9] with m_last 7 swaps the 7 with the 3 or the 9. A deck of
    // one card keeps its card.
    shuffleRange(m_deck, 0, random);
    // Never the same picture twice in a row, also across rounds.
    if (m_deck.size() > 1 && m_deck.front() == m_last)
        std::swap(m_deck.front(), m_deck[1 + below(random, m_deck.size() - 1)]);
    m_next = 0;
}

void FairShuffle::sync(std::vector<qint64> ids, RandomSource &random)
{
    // If the fingerprint is unchanged and there are as many IDs as cards, the deck and its
    // position stay as they are. The fingerprint is taken before duplicates are dropped.
    const quint64 fingerprint = fingerprintOf(ids);
    if (!m_deck.empty() && fingerprint == m_fingerprint && ids.size() == m_deck.size())
        return;
    m_fingerprint = fingerprint;
    // The binary searches below need the IDs sorted and unique.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (m_deck.empty()) {
        m_deck = std::move(ids);
        deal(random);
        return;
    }
    auto present = [&ids](qint64 id) { return std::binary_search(ids.begin(), ids.end(), id); };
    // Pictures gone leave; the position keeps pointing at the same next card.
    size_t kept = 0, nextAfter = 0;
    // Compacts the deck in place. kept counts the survivors so far, and when i reaches m_next,
    // nextAfter records how many survivors come before it. Example: deck [5, 8, 2, 6] with m_next
    // 2 and picture 8 gone becomes [5, 2, 6] with m_next 1, still at picture 2.
    for (size_t i = 0; i < m_deck.size(); ++i) {
        if (i == m_next)
            nextAfter = kept;
        if (present(m_deck[i]))
            m_deck[kept++] = m_deck[i];
    }
    // A round that was used up, with m_next at the end, stays used up after compaction.
    if (m_next >= m_deck.size())
        nextAfter = kept;
    m_deck.resize(kept);
    m_next = nextAfter;

    // Each query ID is looked up in a sorted copy of the surviving cards, and those not found are
    // appended. The shuffle below also mixes the old cards still to come.
    std::vector<qint64> known = m_deck;
    std::sort(known.begin(), known.end());
    const size_t before = m_deck.size();
    for (qint64 id : ids) {
        if (!std::binary_search(known.begin(), known.end(), id))
            m_deck.push_back(id);
    }
    // New pictures are still to come in this round, anywhere in what is left.
    if (m_deck.size() != before)
        shuffleRange(m_deck, m_next, random);
}

std::optional<qint64> FairShuffle::next(RandomSource &random, const std::function<bool(qint64)> &skip)
{
    if (m_deck.empty())
        return std::nullopt;
    // Two rounds at most: enough to find any picture that can be shown.
    for (size_t tries = 0; tries < 2 * m_deck.size() + 1; ++tries) {
        // Reaching the end deals a new round. Skipped cards still use up their place in the round.
        if (m_next >= m_deck.size())
            deal(random);
        const qint64 id = m_deck[m_next++];
        if (skip && skip(id))
            continue;
        // Only a returned picture becomes m_last, which deal checks so the next round does not
        // open on it.
        m_last = id;
        return id;
    }
    return std::nullopt;
}

QString FairShuffle::fileFor(const QString &databasePath)
{
    // The key is the first 16 hex digits of the SHA-1 of the database's absolute path, so each
    // database file gets its own deck file.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(QFileInfo(databasePath).absoluteFilePath()),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return Paths::dataDir() + QStringLiteral("/shuffle/") + QString::fromLatin1(key) + QStringLiteral(".deck");
}

bool FairShuffle::load(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    // The size is checked before reading: at least a full header, whole 8-byte cards and at most
    // kMaxCards cards.
    if (size < kHeader || size > kHeader + kMaxCards * 8 || (size - kHeader) % 8 != 0)
        return false;
    const QByteArray bytes = f.readAll();
    if (bytes.size() != size || !bytes.startsWith(QByteArray(kMagic, 8)))
        return false;
    const char *p = bytes.constData();
    const qint64 count = qFromLittleEndian<qint64>(p + 8);
    const qint64 next = qFromLittleEndian<qint64>(p + 16);
    // count must match the file size, and next must lie in [0, count], where count means the round
    // is used up. No member changes until every check has passed.
    if (count != (size - kHeader) / 8 || next < 0 || next > count)
        return false;
    m_deck.resize(size_t(count));
    for (qint64 i = 0; i < count; ++i)
        m_deck[size_t(i)] = qFromLittleEndian<qint64>(p + kHeader + 8 * i);
    m_next = size_t(next);
    m_last = qFromLittleEndian<qint64>(p + 24);
    m_fingerprint = qFromLittleEndian<quint64>(p + 32);
    return true;
}

bool FairShuffle::save(const QString &path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file holds magic, card count, next position, last picture and fingerprint, then the
    // cards, all little-endian.
    QByteArray bytes(kHeader + qint64(m_deck.size()) * 8, Qt::Uninitialized);
    char *p = bytes.data();
    std::copy(kMagic, kMagic + 8, p);
    qToLittleEndian<qint64>(qint64(m_deck.size()), p + 8);
    qToLittleEndian<qint64>(qint64(m_next), p + 16);
    qToLittleEndian<qint64>(m_last, p + 24);
    qToLittleEndian<quint64>(m_fingerprint, p + 32);
    for (size_t i = 0; i < m_deck.size(); ++i)
        qToLittleEndian<qint64>(m_deck[i], p + kHeader + 8 * qint64(i));
    // Written whole or not at all: a half-written deck would lose the round.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

} // namespace folders
