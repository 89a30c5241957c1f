// SPDX-License-Identifier: GPL-3.0-or-later
#include "Identifiers.h"

#include "RecordSet.h"

#include <limits>

namespace store {

namespace {
constexpr qint64 MaxId = std::numeric_limits<qint32>::max();
}

qint64 firstImageCandidate(qint64 collectionId, bool collectionEmpty, int sliderMaximum)
{
    return collectionEmpty ? collectionId : collectionId + sliderMaximum;
}

Status updateWithFreeId(RecordSet &rs, qint64 candidate, qint64 *written)
{
    for (;; ++candidate) {
        if (candidate > MaxId)
            return Status::Overflow;
        Status s = rs.setField(QStringLiteral("ID"), qlonglong(candidate));
        if (!ok(s))
            return s;
        s = rs.update();
        if (s == Status::DuplicateKey)
            continue;
        if (ok(s) && written)
            *written = candidate;
        return s;
    }
}

std::optional<qint64> nextIdentifier(RecordSet &rs)
{
    if (!ok(rs.moveLast()))
        return 1;
    const QVariant last = rs.field(QStringLiteral("ID"));
    if (last.isNull())
        return 1;
    const qint64 next = last.toLongLong() + 1;
    if (next > MaxId)
        return std::nullopt;
    return next;
}

} // namespace store
