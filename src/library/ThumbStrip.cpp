// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThumbStrip.h"

#include "store/RecordSet.h"

#include <algorithm>

namespace library {

namespace {
qint64 idAtPosition(const store::RecordSet &rs, int position)
{
    // 0 marks an empty thumbnail, for any position outside the set.
    if (position < 0 || position >= rs.recordCount())
        return 0;
    return rs.valueAt(position, QStringLiteral("ID")).toLongLong();
}
} // namespace

int ThumbStrip::sliderMaximumFor(int backgroundCount)
{
    // Worked numbers: 10 backgrounds give 4, 6 give 0, 3 give 1.
    return backgroundCount > Count - 1 ? backgroundCount - Count : 1;
}

QList<int> ThumbStrip::fill(const store::RecordSet &backgrounds, int first)
{
    // first is clamped to 0 .. count − 1, and to 0 for an empty set; thumbnails past the last
    // record stay empty.
    m_first = std::clamp(first, 0, std::max(0, backgrounds.recordCount() - 1));
    m_selected = -1;
    QList<int> fetch;
    for (int i = 0; i < Count; ++i) {
        m_ids[i] = idAtPosition(backgrounds, m_first + i);
        if (m_ids[i] != 0)
            fetch << i;
    }
    return fetch;
}

QList<int> ThumbStrip::step(const store::RecordSet &backgrounds, int delta)
{
    if (delta == -1) {
        if (m_first == 0)
            return {};
        --m_first;
        // Everything moves one place right, the last ID drops out, and only thumbnail 0 needs a
        // new picture.
        std::move_backward(m_ids.begin(), m_ids.end() - 1, m_ids.end());
        m_ids[0] = idAtPosition(backgrounds, m_first);
        m_selected = -1;
        return {0};
    }
    if (delta == 1) {
        // The strip may scroll until first is the last record, leaving trailing thumbnails empty.
        if (m_first + 1 >= backgrounds.recordCount())
            return {};
        ++m_first;
        std::move(m_ids.begin() + 1, m_ids.end(), m_ids.begin());
        m_ids[Count - 1] = idAtPosition(backgrounds, m_first + Count - 1);
        m_selected = -1;
        // The incoming thumbnail is fetched only when it shows a record.
        return m_ids[Count - 1] != 0 ? QList<int>{Count - 1} : QList<int>{};
    }
    return fill(backgrounds, m_first + delta);
}

qint64 ThumbStrip::idAt(int thumb) const
{
    return thumb >= 0 && thumb < Count ? m_ids[thumb] : 0;
}

bool ThumbStrip::select(int thumb)
{
    if (thumb == m_selected || isEmpty(thumb))
        return false;
    m_selected = thumb;
    return true;
}

std::optional<qint64> ThumbStrip::selectedId() const
{
    if (m_selected < 0 || isEmpty(m_selected))
        return std::nullopt;
    return m_ids[m_selected];
}

} // namespace library
