// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class RandomSource;

namespace folders {

// The random order of the show as a deck of cards: every picture of the
// show's query comes once before any comes again, and a new round never
// starts with the picture the last one ended on. The deck and its position
// are kept in the user's data folder, so short daily shows walk through the
// whole library instead of showing the same few pictures.
class FairShuffle
{
public:
    // Brings the deck in step with the pictures the query holds now: those
    // gone leave, new ones join the part of the round still to come, in
    // random places. An empty deck deals a first round.
    void sync(std::vector<qint64> ids, RandomSource &random);

    // The next picture, passing over those `skip` says cannot be shown now;
    // nothing when no picture can. Used-up rounds are dealt again.
    std::optional<qint64> next(RandomSource &random, const std::function<bool(qint64)> &skip = {});

    size_t size() const { return m_deck.size(); }
    // Pictures still to come in this round.
    size_t remaining() const { return m_deck.size() - m_next; }
    qint64 last() const { return m_last; }
    bool operator==(const FairShuffle &other) const = default;

    // A damaged or foreign file loads as nothing (false), and the deck stays
    // as it was.
    bool load(const QString &path);
    bool save(const QString &path) const;
    // Where the deck of a database is kept: $XDG_DATA_HOME/orvane/shuffle/.
    static QString fileFor(const QString &databasePath);

private:
    void deal(RandomSource &random);

    std::vector<qint64> m_deck;
    size_t m_next = 0;
    qint64 m_last = 0;
    // Tells the set of pictures apart without sorting it, so a show that
    // starts on an unchanged library does not compare 100,000 IDs.
    quint64 m_fingerprint = 0;
};

} // namespace folders
