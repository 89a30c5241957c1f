// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/StoreWriter.h"
#include "store/DataSource.h"
#include "store/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace sequence {

// Row 0 is the timeline (six slots), row 1 the available pictures (three).
inline constexpr int TimelineRow = 0;
inline constexpr int AvailableRow = 1;
inline constexpr std::array<int, 2> LastSlot{5, 2};

// What the Timeline Editor's logic asks of its window: the slot pictures, the
// two sliders and the busy pointer. A slider setter may report a change of
// position back through Timeline::sliderChanged before it returns, as a real
// slider does.
class TimelineView
{
public:
    virtual ~TimelineView() = default;
    virtual void showSlotFile(int row, int slot, const QString &path) = 0;
    virtual void showSlotBytes(int row, int slot, const QByteArray &bytes) = 0;
    virtual void clearSlot(int row, int slot) = 0;
    // Slot `to` takes the picture slot `from` shows (or is still loading).
    virtual void copySlot(int row, int from, int to) = 0;
    virtual int sliderPosition(int row) const = 0;
    virtual void setSliderMaximum(int row, int maximum) = 0;
    virtual void setSliderPosition(int row, int position) = 0;
    virtual void setBusy(bool busy) = 0;
};

// The Timeline Editor without its widgets: which picture each slot shows, the
// drop rules and the statements that write the show order. Only `Order` and
// `Show` of `Images` are ever written.
class Timeline
{
public:
    explicit Timeline(TimelineView &view);

    // How writes meet a busy database; by default one plain try. The window
    // hands in its patient writer (it must outlive the timeline's use).
    void setWriter(config::StoreWriter *writer) { m_writer = writer ? writer : &m_immediate; }

    // Binds the four data sources to the database and opens them; makes sure
    // the show order is indexed. Gives the first failure, after trying all.
    store::Status load(const QString &databaseName);
    // The window became active: counts, sliders, then both rows from where
    // their sliders stand.
    void activate();

    // `step` absent: from the first picture when the row has any; 0: every
    // slot from the slider position; -1 / +1: one picture back / forward.
    void fillRow(int row, std::optional<int> step = std::nullopt);
    void sliderChanged(int row);

    // Puts picture `sourceID` before (or after) picture `targetID` on the
    // timeline; `targetID` 0 takes it off, -1 stands for an empty slot.
    // `then` runs once the write has ended (stored or not).
    void moveImage(qint32 sourceID, qint32 targetID, bool after = false, std::function<void()> then = {});

    // Drops of a picture control (its objectName and index). `x` is the drop
    // point in the target slot, `width` that slot's width.
    void dropOnTimeline(int slot, const QString &sourceName, int sourceIndex, int x, int width);
    void dropOnAvailable(const QString &sourceName, int sourceIndex);
    void dropOnCollections(const QString &sourceName, int sourceIndex);

    // The keyboard's move on the timeline (Ctrl+Left, Ctrl+Right): the
    // picture in timeline slot `slot` goes one place earlier (direction -1)
    // or later (+1), the same move as a drop on the near half of its
    // neighbour in the show order. Both rows are filled again, the row
    // scrolled by one when the picture left the view; `landed` gets the slot
    // it stands in then (-1 when it is not in view).
    void stepPicture(int slot, int direction, std::function<void(int slot)> landed = {});
    // The slot of `row` that shows picture `id`, -1 for none.
    int slotOf(int row, qint32 id) const;

    // "Add All" / "Remove All" for the collection chosen in the list (its
    // bound value; empty does nothing).
    void addAll(const QString &collection);
    void removeAll(const QString &collection);
    // A collection was chosen in the list: the available strip shows only it.
    void chooseCollection(const QString &collection);

    store::DataSource &collections() { return m_sources[2]; }
    qint32 slotImageID(int slot, int row) const { return m_slotImageID[row][slot]; }
    qint32 firstImageID(int row) const { return m_firstImageID[row]; }
    int rowLastIndex(int row) const { return m_rowLastIndex[row]; }
    static int sliderMaximum(int rowLastIndex, int lastSlot);

    static QString availableQuery(const QString &collection);

private:
    store::Status moveAttempt(qint32 sourceID, qint32 targetID, bool after, int busyTimeoutMs);
    void refillBoth();
    enum class WholeCollection { Add, Remove };
    void wholeCollection(WholeCollection what, const QString &collection);
    void showCurrent(int row, int slot);
    void countRow(int row, bool requery);
    void requeryRow(int row);
    struct RefillOnce
    {
        explicit RefillOnce(Timeline &t);
        ~RefillOnce();
        Timeline &m_t;
    };
    qint32 currentId(int row) const;
    static qint32 sourceSlotRow(const QString &sourceName);
    // About how many pictures a drop on `targetID` moves up.
    qint64 shiftedEstimate(qint32 targetID) const;

    TimelineView &m_view;
    config::ImmediateWriter m_immediate;
    config::StoreWriter *m_writer = &m_immediate;
    std::array<store::DataSource, 4> m_sources;
    std::array<std::array<qint32, 6>, 2> m_slotImageID{};
    std::array<qint32, 2> m_firstImageID{};
    std::array<int, 2> m_rowLastIndex{};
    std::array<qint16, 2> m_prevSliderPos{};
    bool m_filling = false;
    std::array<bool, 2> m_sliding{};
    bool m_refillOnce = false;
    std::array<bool, 2> m_fresh{};
};

} // namespace sequence
