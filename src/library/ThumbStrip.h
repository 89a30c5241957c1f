// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QtGlobal>

#include <array>
#include <optional>

namespace store {
class RecordSet;
}

namespace library {

// Which background records the Background Browser's six thumbnails show.
// Each thumbnail keeps the ID of its own record, so Apply, Replace and the
// try-out always name the background the user sees, also after an Add has
// changed the table under the strip.
class ThumbStrip
{
public:
    static constexpr int Count = 6;

    // The slider: 1 for five backgrounds or fewer, else count − 6.
    static int sliderMaximumFor(int backgroundCount);

    // Shows the records at positions first .. first+5 of `backgrounds`
    // (ascending ID); removes the selection. Gives the thumbnails whose
    // picture must be fetched (all that show a record).
    QList<int> fill(const store::RecordSet &backgrounds, int first);
    // Scrolls by one (delta ±1): the pictures move one place, only the
    // thumbnail that comes into view is fetched. Removes the selection when
    // the strip moves. Any other delta refills from the new position.
    QList<int> step(const store::RecordSet &backgrounds, int delta);

    int first() const { return m_first; }
    // 0 for an empty thumbnail.
    qint64 idAt(int thumb) const;
    bool isEmpty(int thumb) const { return idAt(thumb) == 0; }

    int selected() const { return m_selected; }
    // Selecting an empty thumbnail selects nothing; false when nothing changed.
    bool select(int thumb);
    void clearSelection() { m_selected = -1; }
    std::optional<qint64> selectedId() const;

private:
    std::array<qint64, Count> m_ids{};
    int m_first = 0;
    int m_selected = -1;
};

} // namespace library
