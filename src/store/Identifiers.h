// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Status.h"

#include <QtGlobal>

#include <optional>

namespace store {

class RecordSet;

// First identifier tried for a new picture: the collection's ID when it holds
// no picture yet, else the ID plus the picture slider's maximum.
qint64 firstImageCandidate(qint64 collectionId, bool collectionEmpty, int sliderMaximum);

// Writes the record being added with `ID` = candidate; while the store
// refuses it as a duplicate key, raises the candidate by 1 and writes again.
// Ends on success (the ID used goes to *written), on any other refusal, or
// with Overflow when the candidate would leave the 32-bit range.
Status updateWithFreeId(RecordSet &rs, qint64 candidate, qint64 *written = nullptr);

// Backgrounds, playlists, songs: moves to the last record and gives its ID
// plus 1; 1 when the set is empty or the last ID is null. nullopt when the
// next ID would leave the 32-bit range.
std::optional<qint64> nextIdentifier(RecordSet &rs);

} // namespace store
