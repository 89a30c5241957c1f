// SPDX-License-Identifier: GPL-3.0-or-later
#include "Timeline.h"

#include "store/Database.h"

#include <cstdlib>

namespace sequence {

namespace {

const QString kShownQuery = QStringLiteral("SELECT * From Images WHERE [Order]>0  ORDER BY [Order]");
const QString kAvailableQuery = QStringLiteral("SELECT * from Images WHERE [Order]<=0");
const QString kID = QStringLiteral("ID");
const QString kCreateOrderIndex = QStringLiteral("CREATE INDEX IF NOT EXISTS ImagesOrder ON Images ([Order])");
constexpr qint64 kRebuildIndexAbove = 20000;

QString byId(const char *criteria, qint64 id)
{
    return QString::fromLatin1(criteria) + QString::number(id);
}

qint64 wholeField(const store::RecordSet &rs, const QString &name)
{
    store::Status s = store::Status::Ok;
    const QVariant v = rs.field(name, &s);
    bool good = false;
    const qint64 n = v.toLongLong(&good);
    return store::ok(s) && good ? n : 0;
}

} // namespace

// The pointer shows the hourglass while any fill or update runs; nested
// fills keep it until the outermost one ends.
class BusyPointer
{
public:
    explicit BusyPointer(TimelineView &view)
        : m_view(view)
    {
        m_view.setBusy(true);
    }
    ~BusyPointer() { m_view.setBusy(false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    TimelineView &m_view;
};

Timeline::Timeline(TimelineView &view)
    : m_view(view)
{ }

int Timeline::sliderMaximum(int rowLastIndex, int lastSlot)
{
    return rowLastIndex > lastSlot ? rowLastIndex - lastSlot : 1;
}

QString Timeline::availableQuery(const QString &collection)
{
    if (collection.isEmpty())
        return kAvailableQuery;
    // The bound value is an ID; anything else never joins the SQL text.
    return store::SqlText(kAvailableQuery)
        .append(QStringLiteral(" AND [Collection]="))
        .number(collection)
        .text()
        .value_or(kAvailableQuery);
}

store::Status Timeline::load(const QString &databaseName)
{
    // The show order is read sorted by every fill and shifted by every drop;
    // an index keeps both quick on large collections. Adding it changes
    // nothing any reader sees. A file we may not write simply goes without.
    store::executeDirect(databaseName, kCreateOrderIndex);

    const QString sources[]
        = {kShownQuery, availableQuery({}), QStringLiteral("Collections"), QStringLiteral("Images")};
    store::Status first = store::Status::Ok;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        m_sources[i].setDatabaseName(databaseName);
        m_sources[i].setRecordSource(sources[i]);
        const store::Status s = m_sources[i].refresh();
        if (store::ok(first))
            first = s;
    }
    return first;
}

void Timeline::activate()
{
    countRow(TimelineRow, true);
    countRow(AvailableRow, true);
    fillRow(TimelineRow);
    fillRow(AvailableRow);
}

qint32 Timeline::currentId(int row) const
{
    return qint32(wholeField(m_sources[size_t(row)].recordset(), kID));
}

void Timeline::countRow(int row, bool requery)
{
    if (requery)
        requeryRow(row);
    store::RecordSet &rs = m_sources[size_t(row)].recordset();
    rs.moveLast();
    m_rowLastIndex[row] = rs.recordCount() - 1;
    m_view.setSliderMaximum(row, sliderMaximum(m_rowLastIndex[row], LastSlot[size_t(row)]));
}

void Timeline::requeryRow(int row)
{
    if (m_refillOnce && m_fresh[size_t(row)])
        return;
    m_sources[size_t(row)].requery();
    m_fresh[size_t(row)] = true;
}

// The fills that follow one write run each row's query once: nothing can
// change the file between them.
Timeline::RefillOnce::RefillOnce(Timeline &t)
    : m_t(t)
{
    m_t.m_refillOnce = true;
    m_t.m_fresh = {false, false};
}

Timeline::RefillOnce::~RefillOnce()
{
    m_t.m_refillOnce = false;
}

void Timeline::showCurrent(int row, int slot)
{
    const store::RecordSet &rs = m_sources[size_t(row)].recordset();
    m_slotImageID[row][slot] = currentId(row);
    const QString fileName = rs.field(QStringLiteral("FileName")).toString();
    if (!fileName.isEmpty()) {
        m_view.showSlotFile(row, slot, fileName);
        return;
    }
    const QByteArray bytes = rs.blob(QStringLiteral("Image"));
    if (bytes.isEmpty())
        m_view.clearSlot(row, slot);
    else
        m_view.showSlotBytes(row, slot, bytes);
}

void Timeline::fillRow(int row, std::optional<int> step)
{
    if (row != TimelineRow && row != AvailableRow)
        return;
    if (m_filling)
        return;
    m_filling = true;
    BusyPointer busy(m_view);
    const int last = LastSlot[size_t(row)];
    store::RecordSet &rs = m_sources[size_t(row)].recordset();
    requeryRow(row);

    if (!step) {
        if (!store::ok(rs.moveFirst())) {
            // An empty row keeps what its slots showed.
            m_filling = false;
            return;
        }
        m_firstImageID[row] = currentId(row);
        step = 0;
    }

    switch (*step) {
    case 0: {
        // The row may have shrunk since its slider was last set: bring the
        // slider within the row first, so slots and slider agree.
        countRow(row, false);
        for (int n = 0; n <= last; ++n)
            m_slotImageID[row][n] = 0;
        rs.moveFirst();
        rs.move(m_view.sliderPosition(row));
        m_firstImageID[row] = currentId(row);
        for (int n = 0; n <= last; ++n) {
            m_view.clearSlot(row, n);
            if (rs.eof() || rs.bof())
                continue;
            showCurrent(row, n);
            rs.moveNext();
        }
        countRow(TimelineRow, row != TimelineRow);
        countRow(AvailableRow, row != AvailableRow);
        break;
    }
    case -1: {
        rs.findFirst(byId("ID = ", m_firstImageID[row]));
        rs.movePrevious();
        if (rs.bof())
            break;
        m_firstImageID[row] = currentId(row);
        for (int u = last; u >= 1; --u) {
            m_slotImageID[row][u] = m_slotImageID[row][u - 1];
            m_view.copySlot(row, u - 1, u);
        }
        rs.findFirst(byId("ID = ", m_firstImageID[row]));
        showCurrent(row, 0);
        break;
    }
    case 1: {
        int k = 0;
        const store::Status found = rs.findFirst(byId("ID = ", m_firstImageID[row]));
        if (store::ok(found) && !rs.noMatch()) {
            do {
                rs.moveNext();
                ++k;
            } while (k < last && !rs.eof());
            // Nothing beyond the last slot: the row stays as it is.
            if (rs.eof())
                break;
            rs.moveNext();
            if (rs.eof())
                break;
        } else {
            rs.moveFirst();
        }
        for (int j = 0; j < k; ++j) {
            m_slotImageID[row][j] = m_slotImageID[row][j + 1];
            m_view.copySlot(row, j + 1, j);
        }
        m_firstImageID[row] = m_slotImageID[row][0];
        if (rs.eof() || rs.bof()) {
            m_slotImageID[row][k] = 0;
            m_view.clearSlot(row, k);
            break;
        }
        showCurrent(row, k);
        m_firstImageID[row] = m_slotImageID[row][0];
        break;
    }
    default: break;
    }
    m_filling = false;
}

void Timeline::sliderChanged(int row)
{
    if (row != TimelineRow && row != AvailableRow)
        return;
    // One guard per slider: a change of the other slider raised meanwhile
    // is still recorded.
    if (m_sliding[row])
        return;
    m_sliding[row] = true;
    const int position = m_view.sliderPosition(row);
    const int moved = position - m_prevSliderPos[row];
    if (moved == 1 || moved == -1)
        fillRow(row, moved);
    else if (moved != 0)
        fillRow(row, 0);
    m_prevSliderPos[row] = qint16(position);
    m_sliding[row] = false;
}

void Timeline::moveImage(qint32 sourceID, qint32 targetID, bool after, std::function<void()> then)
{
    m_writer->write(
        [this, sourceID, targetID, after](int wait) { return moveAttempt(sourceID, targetID, after, wait); },
        [then](store::Status) {
            if (then)
                then();
        });
}

// One try of a move: the positions are read afresh each time, so a try after
// a wait works from what the database holds then. A source or target that
// is gone writes nothing and reports Ok (the refill shows what is there).
store::Status Timeline::moveAttempt(qint32 sourceID, qint32 targetID, bool after, int busyTimeoutMs)
{
    BusyPointer busy(m_view);
    store::DataSource &all = m_sources[3];
    store::BusyTimeoutScope quick(all.recordset(), busyTimeoutMs);
    if (const store::Status s = all.refresh(); !store::ok(s))
        return s;
    store::RecordSet &rs = all.recordset();
    rs.moveFirst();

    qint64 position = 0;
    if (targetID < 0) {
        position = -1;
    } else if (targetID > 0) {
        rs.findFirst(byId("ID = ", targetID));
        if (rs.noMatch() || rs.eof() || rs.bof())
            return store::Status::Ok; // the target is gone: the caller's refill shows what is there
        position = wholeField(rs, QStringLiteral("Order"));
        if (position <= 0)
            return store::Status::Ok; // the target left the timeline meanwhile
    }

    rs.findFirst(byId("ID = ", sourceID));
    if (rs.noMatch() || rs.eof() || rs.bof())
        return store::Status::Ok;
    const qint64 id = wholeField(rs, kID);

    QStringList statements;
    if (position != 0) {
        const qint64 p = std::llabs(position);
        // Shifting most of a long timeline costs less with the show-order
        // index built afresh than kept up row by row; inside the transaction
        // no other reader ever sees it missing.
        const bool rebuild = shiftedEstimate(targetID) > kRebuildIndexAbove;
        if (rebuild)
            statements << QStringLiteral("DROP INDEX IF EXISTS ImagesOrder");
        statements << store::SqlText(QStringLiteral("UPDATE Images SET [Order]=[Order]+1, [Show]=TRUE WHERE [Order]")
                                     + (after ? QStringLiteral(">") : QStringLiteral(">=")))
                          .number(p)
                          .text()
                          .value_or(QString())
                   << store::SqlText(QStringLiteral("UPDATE Images SET [Order]="))
                          .number(after ? p + 1 : p)
                          .append(QStringLiteral(", [Show]=TRUE WHERE [ID]="))
                          .number(id)
                          .text()
                          .value_or(QString());
        if (rebuild)
            statements << kCreateOrderIndex;
    } else {
        statements << store::SqlText(QStringLiteral("UPDATE Images SET [Order]=0, [Show]=FALSE WHERE [ID]="))
                          .number(id)
                          .text()
                          .value_or(QString());
    }
    // All or nothing: a failure half way would leave a shifted timeline.
    // Every caller refills both rows next, and each fill runs its query.
    return store::executeDirectAll(all.databaseName(), statements, nullptr, busyTimeoutMs);
}

qint64 Timeline::shiftedEstimate(qint32 targetID) const
{
    // The pictures from the target's slot on; an empty slot shifts them all.
    const qint64 count = m_rowLastIndex[TimelineRow] + 1;
    for (int n = 0; n <= LastSlot[0]; ++n)
        if (targetID > 0 && m_slotImageID[TimelineRow][n] == targetID)
            return count - (qint64(m_view.sliderPosition(TimelineRow)) + n);
    return count;
}

qint32 Timeline::sourceSlotRow(const QString &sourceName)
{
    const QString name = sourceName.toUpper();
    if (name == QLatin1String("FXPIC"))
        return TimelineRow;
    if (name == QLatin1String("FXAVAIL"))
        return AvailableRow;
    return -1;
}

void Timeline::dropOnTimeline(int slot, const QString &sourceName, int sourceIndex, int x, int width)
{
    const int from = sourceSlotRow(sourceName);
    if (from < 0 || slot < 0 || slot > LastSlot[0] || sourceIndex < 0 || sourceIndex > LastSlot[size_t(from)])
        return;
    const qint32 onSlot = m_slotImageID[TimelineRow][slot];
    const qint32 target = onSlot <= 0 ? -1 : onSlot;
    const bool after = qint64(x) * 2 > width; // the right half of the slot
    moveImage(m_slotImageID[from][sourceIndex], target, after, [this] { refillBoth(); });
}

void Timeline::refillBoth()
{
    RefillOnce once(*this);
    fillRow(TimelineRow, 0);
    fillRow(AvailableRow, 0);
}

int Timeline::slotOf(int row, qint32 id) const
{
    for (int n = 0; n <= LastSlot[size_t(row)]; ++n) {
        if (id > 0 && m_slotImageID[row][n] == id)
            return n;
    }
    return -1;
}

void Timeline::stepPicture(int slot, int direction, std::function<void(int)> landed)
{
    if (slot < 0 || slot > LastSlot[0] || (direction != 1 && direction != -1))
        return;
    const qint32 source = m_slotImageID[TimelineRow][slot];
    if (source <= 0)
        return;
    // The neighbour in the show order, also one outside the view.
    store::RecordSet &rs = m_sources[TimelineRow].recordset();
    m_sources[TimelineRow].requery();
    rs.findFirst(byId("ID = ", source));
    if (rs.noMatch() || rs.eof() || rs.bof())
        return;
    if (direction > 0)
        rs.moveNext();
    else
        rs.movePrevious();
    if (rs.eof() || rs.bof())
        return; // already the first or the last
    const qint32 neighbour = currentId(TimelineRow);
    moveImage(source, neighbour, direction > 0, [this, source, direction, landed] {
        refillBoth();
        if (slotOf(TimelineRow, source) < 0) {
            const int position = m_view.sliderPosition(TimelineRow);
            m_view.setSliderPosition(TimelineRow, position + direction);
        }
        if (landed)
            landed(slotOf(TimelineRow, source));
    });
}

void Timeline::dropOnAvailable(const QString &sourceName, int sourceIndex)
{
    if (sourceSlotRow(sourceName) != TimelineRow || sourceIndex < 0 || sourceIndex > LastSlot[0])
        return;
    moveImage(m_slotImageID[TimelineRow][sourceIndex], 0, false, [this] { refillBoth(); });
}

void Timeline::dropOnCollections(const QString &sourceName, int sourceIndex)
{
    const int from = sourceSlotRow(sourceName);
    if (from < 0 || sourceIndex < 0 || sourceIndex > LastSlot[size_t(from)])
        return;
    const qint32 id = m_slotImageID[from][sourceIndex];
    if (id <= 0)
        return;
    store::DataSource &all = m_sources[3];
    all.refresh();
    store::RecordSet &rs = all.recordset();
    rs.findFirst(byId("ID=", id));
    if (rs.noMatch() || rs.eof() || rs.bof())
        return;
    const QVariant collection = rs.field(QStringLiteral("Collection"));
    if (collection.isNull())
        return;
    wholeCollection(from == TimelineRow ? WholeCollection::Remove : WholeCollection::Add, collection.toString());
}

void Timeline::addAll(const QString &collection)
{
    if (!collection.isEmpty())
        wholeCollection(WholeCollection::Add, collection);
}

void Timeline::removeAll(const QString &collection)
{
    if (!collection.isEmpty())
        wholeCollection(WholeCollection::Remove, collection);
}

void Timeline::wholeCollection(WholeCollection what, const QString &collection)
{
    const auto sql
        = store::SqlText(what == WholeCollection::Add
                             ? QStringLiteral("UPDATE Images SET [Order]=[ID], [Show]=TRUE WHERE [Collection]=")
                             : QStringLiteral("UPDATE Images SET [Order]=0, [Show]=FALSE WHERE [Collection]="))
              .number(collection)
              .text();
    if (!sql)
        return;
    m_writer->write(
        [this, statement = *sql](int wait) {
            BusyPointer busy(m_view);
            return store::executeDirectAll(m_sources[3].databaseName(), {statement}, nullptr, wait);
        },
        [this](store::Status) {
            RefillOnce once(*this);
            // Setting a slider raises its change handling, so each row ends
            // up shown from its first picture.
            fillRow(TimelineRow, 0);
            m_view.setSliderPosition(TimelineRow, 0);
            fillRow(AvailableRow, 0);
            m_view.setSliderPosition(AvailableRow, 0);
        });
}

void Timeline::chooseCollection(const QString &collection)
{
    store::DataSource &ds = m_sources[AvailableRow];
    ds.setRecordSource(availableQuery(collection));
    ds.refresh();
    fillRow(AvailableRow, 0);
}

} // namespace sequence
