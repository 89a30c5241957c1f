// SPDX-License-Identifier: GPL-3.0-or-later
// The Timeline Editor's logic on the small fixture database: what each slot
// shows and what every kind of move writes.
#include "../store/StoreFixture.h"
#include "sequence/Timeline.h"

#include <QStringList>

#include <algorithm>

#include <sqlite3.h>

using sequence::AvailableRow;
using sequence::Timeline;
using sequence::TimelineRow;

namespace {

// Stands for the window: slot contents as text, sliders that clamp and
// report changes back like a real one.
class FakeView final : public sequence::TimelineView
{
public:
    // Set in SetUp, so that every real slider change is reported back to the timeline as the
    // window would report it.
    Timeline *timeline = nullptr;
    // Six timeline slots and three available slots; each holds "file:path", "bytes:data" or
    // nothing.
    QStringList shown[2] = {QStringList(6), QStringList(3)};
    int position[2] = {0, 0};
    int maximum[2] = {1, 1};
    int loads = 0; // pictures requested from files or the database
    // busy is the current depth of setBusy calls and maxBusy the deepest reached; each test
    // expects busy back at 0.
    int busy = 0;
    int maxBusy = 0;

    void showSlotFile(int row, int slot, const QString &path) override
    {
        shown[row][slot] = QStringLiteral("file:") + path;
        ++loads;
    }
    void showSlotBytes(int row, int slot, const QByteArray &bytes) override
    {
        shown[row][slot] = QStringLiteral("bytes:") + QString::fromLatin1(bytes);
        ++loads;
    }
    void clearSlot(int row, int slot) override { shown[row][slot].clear(); }
    void copySlot(int row, int from, int to) override { shown[row][to] = shown[row][from]; }
    int sliderPosition(int row) const override { return position[row]; }
    // Lowering the maximum below the position moves the slider, which in turn reports the change.
    void setSliderMaximum(int row, int max) override
    {
        maximum[row] = max;
        if (position[row] > max)
            setSliderPosition(row, max);
    }
    void setSliderPosition(int row, int pos) override
    {
        // The position is held within 0..maximum, and only a real change is reported, so setting
        // the same position again starts no refill.
        pos = std::clamp(pos, 0, maximum[row]);
        if (pos == position[row])
            return;
        position[row] = pos;
        if (timeline)
            timeline->sliderChanged(row);
    }
    void setBusy(bool on) override
    {
        busy += on ? 1 : -1;
        maxBusy = std::max(maxBusy, busy);
    }
};

class TimelineTest : public StoreBase
{
protected:
    void SetUp() override
    {
        StoreBase::SetUp();
        view.timeline = &timeline;
    }

    void open()
    {
        // Load and then activate, in the window's order; activation fills both rows.
        ASSERT_EQ(timeline.load(db), store::Status::Ok);
        timeline.activate();
    }

    void sql(const char *text)
    {
        ASSERT_EQ(store::executeDirect(db, QString::fromLatin1(text)), store::Status::Ok) << text;
    }

    // The IDs in a row's slots, "-" for an empty slot.
    std::string row(int r)
    {
        QStringList out;
        // LastSlot gives the last slot index of each row; an ID of 0 marks an empty slot.
        for (int n = 0; n <= sequence::LastSlot[size_t(r)]; ++n) {
            const qint32 id = timeline.slotImageID(n, r);
            out << (id ? QString::number(id) : QStringLiteral("-"));
        }
        return out.join(QLatin1Char(' ')).toStdString();
    }

    std::string images() { return imagesState().toStdString(); }

    // Twelve more pictures of collection 3 on the timeline, after the
    // fixture's four: orders 100..111, IDs 100..111.
    void longTimeline()
    {
        // Orders 100..111 fall between the fixture's order 3 and 65000, so the timeline runs 3 4 1
        // 100..111 65000: 16 pictures.
        for (int i = 0; i < 12; ++i)
            sql(QStringLiteral("INSERT INTO Images (ID, Collection, [Order], Show, FileName) VALUES (%1, 3, %1, 1, "
                               "'/p/%1.jpg')")
                    .arg(100 + i)
                    .toLatin1()
                    .constData());
    }

    FakeView view;
    Timeline timeline{view};
};

} // namespace

TEST_F(TimelineTest, OpeningShowsBothRowsFromTheirFirstPicture)
{
    open();
    // Sorted by Order, the fixture's 3:1 4:2 1:3 65000:65000 fill the first four of the six slots.
    EXPECT_EQ(row(TimelineRow), "3 4 1 65000 - -");
    // The available query has no order of its own: the database walks it
    // by the show-order index.
    EXPECT_EQ(row(AvailableRow), "5 2 -");
    // A file where the picture names one, the stored picture otherwise.
    EXPECT_EQ(view.shown[0][0], "file:/p/c.png");
    EXPECT_EQ(view.shown[0][1], "bytes:IMG4");
    EXPECT_EQ(view.shown[1][0], "file:/p/e.bmp");
    EXPECT_EQ(view.shown[1][1], "bytes:IMG2");
    EXPECT_EQ(view.shown[0][4], "");
    // Rows that fit their slots get the maximum 1, not 0.
    EXPECT_EQ(view.maximum[0], 1);
    EXPECT_EQ(view.maximum[1], 1);
    EXPECT_EQ(view.busy, 0) << "the hourglass is taken back";
}

TEST_F(TimelineTest, LoadIndexesTheShowOrder)
{
    // The index is looked for through a raw connection: any index on Images whose SQL mentions
    // [Order].
    ASSERT_EQ(timeline.load(db), store::Status::Ok);
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT name FROM pragma_index_list('Images') WHERE name IN "
                       "(SELECT name FROM sqlite_master WHERE sql LIKE '%[Order]%')",
                       -1, &st, nullptr);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << "no index on Images([Order])";
    sqlite3_finalize(st);
    sqlite3_close(raw);
    // A second load finds it there and changes nothing.
    EXPECT_EQ(timeline.load(db), store::Status::Ok);
}

namespace {

// Where the dragged picture lands: a timeline slot, the available row, the collection list, or one
// of the Add All and Remove All buttons.
enum class Drop { OnTimeline, OnAvailable, OnCollections, AddAll, RemoveAll };

struct MoveCase
{
    const char *name;
    Drop drop;
    const char *source; // "fxPic" / "fxAvail" / something else
    int sourceIndex;
    int targetSlot; // timeline slot, or the collection for Add/Remove All
    bool rightHalf;
    const char *images;   // imagesState() afterwards
    const char *timeline; // the timeline strip afterwards
};

// Before: Order 3:1 4:2 1:3 65000:65000 on the timeline; 2 and 5 available.
void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

// Worked case: available index 1 is picture 2, dropped on the left half of slot 1 (picture 4,
// order 2). Picture 2 takes order 2, and 4, 1 and 65000 move up by one to 3, 4 and 65001. The
// right half takes the order after the target instead. A dropped available picture gets Show 1,
// and a source name such as "FXPIC" matches regardless of letter case.
const MoveCase kMoves[] = {
    {"AvailableBeforeAPicture", Drop::OnTimeline, "fxAvail", 1, 1, false,
     "1:4:1 2:2:1 3:1:1 4:3:1 5:-1:0 65000:65001:1", "3 2 4 1 65000 -"},
    {"AvailableAfterAPicture", Drop::OnTimeline, "fxAvail", 1, 1, true, "1:4:1 2:3:1 3:1:1 4:2:1 5:-1:0 65000:65001:1",
     "3 4 2 1 65000 -"},
    {"LeftHalfOfAnEmptySlotIsPositionOne", Drop::OnTimeline, "fxAvail", 0, 5, false,
     "1:4:1 2:0:0 3:2:1 4:3:1 5:1:1 65000:65001:1", "5 3 4 1 65000 -"},
    {"RightHalfOfAnEmptySlotIsPositionTwo", Drop::OnTimeline, "fxAvail", 0, 4, true,
     "1:4:1 2:0:0 3:1:1 4:3:1 5:2:1 65000:65001:1", "3 5 4 1 65000 -"},
    {"OntoItsOwnSlotLeavesAGap", Drop::OnTimeline, "FXPIC", 1, 1, false, "1:4:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65001:1",
     "3 4 1 65000 - -"},
    {"ToTheFirstPosition", Drop::OnTimeline, "fxPic", 2, 0, false, "1:1:1 2:0:0 3:2:1 4:3:1 5:-1:0 65000:65001:1",
     "1 3 4 65000 - -"},
    {"ToTheLastPosition", Drop::OnTimeline, "fxPic", 0, 3, true, "1:3:1 2:0:0 3:65001:1 4:2:1 5:-1:0 65000:65000:1",
     "4 1 65000 3 - -"},
    {"FromAnEmptySlotWritesNothing", Drop::OnTimeline, "fxPic", 5, 0, false,
     "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1", "3 4 1 65000 - -"},
    {"FromAnotherControlDoesNothing", Drop::OnTimeline, "fxBack", 0, 0, false,
     "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1", "3 4 1 65000 - -"},
    {"TimelineToAvailableLeaves", Drop::OnAvailable, "fxPic", 0, 0, false,
     "1:3:1 2:0:0 3:0:0 4:2:1 5:-1:0 65000:65000:1", "4 1 65000 - - -"},
    {"AvailableToAvailableDoesNothing", Drop::OnAvailable, "fxAvail", 0, 0, false,
     "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1", "3 4 1 65000 - -"},
    {"AvailableOnCollectionsAddsTheWholeCollection", Drop::OnCollections, "fxAvail", 1, 0, false,
     "1:1:1 2:2:1 3:3:1 4:2:1 5:-1:0 65000:65000:1", "1 2 4 3 65000 -"},
    {"TimelineOnCollectionsRemovesTheWholeCollection", Drop::OnCollections, "fxPic", 1, 0, false,
     "1:3:1 2:0:0 3:1:1 4:0:0 5:0:0 65000:65000:1", "3 1 65000 - - -"},
    {"EmptySlotOnCollectionsDoesNothing", Drop::OnCollections, "fxAvail", 2, 0, false,
     "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1", "3 4 1 65000 - -"},
    {"AddAllWithPartAlreadyShown", Drop::AddAll, "", 0, 1, false, "1:1:1 2:2:1 3:3:1 4:2:1 5:-1:0 65000:65000:1",
     "1 2 4 3 65000 -"},
    {"RemoveAll", Drop::RemoveAll, "", 0, 2, false, "1:3:1 2:0:0 3:1:1 4:0:0 5:0:0 65000:65000:1", "3 1 65000 - - -"},
    {"AddAllWithNoCollectionChosen", Drop::AddAll, "", 0, 0, false, "1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65000:65000:1",
     "3 4 1 65000 - -"},
};

// The timeline fixture with one MoveCase per instance.
class MoveTest : public TimelineTest, public ::testing::WithParamInterface<MoveCase>
{ };

} // namespace

TEST_P(MoveTest, WritesOnlyTheOrderAndShowsIt)
{
    const MoveCase &c = GetParam();
    open();
    const QString source = QString::fromLatin1(c.source);
    // targetSlot doubles as the collection for Add All and Remove All; 0 becomes an empty string,
    // which means no collection is chosen.
    const QString collection = c.targetSlot ? QString::number(c.targetSlot) : QString();
    switch (c.drop) {
    case Drop::OnTimeline:
        // On a slot 100 wide, x = 51 is the right half and x = 50 the left.
        timeline.dropOnTimeline(c.targetSlot, source, c.sourceIndex, c.rightHalf ? 51 : 50, 100);
        break;
    case Drop::OnAvailable: timeline.dropOnAvailable(source, c.sourceIndex); break;
    case Drop::OnCollections: timeline.dropOnCollections(source, c.sourceIndex); break;
    case Drop::AddAll: timeline.addAll(collection); break;
    case Drop::RemoveAll: timeline.removeAll(collection); break;
    }
    EXPECT_EQ(images(), c.images);
    EXPECT_EQ(row(TimelineRow), c.timeline);
    EXPECT_EQ(view.busy, 0);
}

// Each instance is named after its case, so a failure shows which move broke.
INSTANTIATE_TEST_SUITE_P(EveryKindOfMove, MoveTest, ::testing::ValuesIn(kMoves),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(TimelineTest, ADropOntoTheMiddleOfASlotCountsAsTheLeftHalf)
{
    open();
    // Exactly half the width is not "greater than half".
    timeline.dropOnTimeline(1, QStringLiteral("fxAvail"), 1, 50, 100);
    EXPECT_EQ(row(TimelineRow), "3 2 4 1 65000 -");
}

TEST_F(TimelineTest, AFailedStatementLeavesTheOrderAsItWas)
{
    // Placing picture 2 fails after the shift has run: both are undone.
    sql("CREATE TRIGGER refuse BEFORE UPDATE OF [Order] ON Images WHEN NEW.ID = 2 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    open();
    const std::string before = images();
    // x = 10 is the left half of slot 0, so picture 2 should go before picture 3.
    timeline.dropOnTimeline(0, QStringLiteral("fxAvail"), 1, 10, 100);
    EXPECT_EQ(images(), before);
    EXPECT_EQ(row(TimelineRow), "3 4 1 65000 - -");
}

TEST_F(TimelineTest, ATargetThatLeftTheShowOnlyRefills)
{
    open();
    // Another window took picture 4 (slot 1) off the show meanwhile.
    sql("UPDATE Images SET [Order]=0, [Show]=0 WHERE ID=4");
    const std::string before = images();
    timeline.dropOnTimeline(1, QStringLiteral("fxAvail"), 1, 10, 100);
    EXPECT_EQ(images(), before);
    EXPECT_EQ(row(TimelineRow), "3 1 65000 - - -");
    EXPECT_EQ(row(AvailableRow), "5 2 4");
}

TEST_F(TimelineTest, ATargetThatIsGoneOnlyRefills)
{
    open();
    // Slot 2 now points at a picture that is gone; its ID must not be taken for an order.
    sql("DELETE FROM Images WHERE ID=1"); // slot 2
    const std::string before = images();
    timeline.dropOnTimeline(2, QStringLiteral("fxAvail"), 1, 10, 100);
    EXPECT_EQ(images(), before) << "an ID was used as a position";
    EXPECT_EQ(row(TimelineRow), "3 4 65000 - - -");
}

TEST_F(TimelineTest, SliderStepsMoveThePicturesAndLoadOnlyTheNewOne)
{
    longTimeline();
    open();
    ASSERT_EQ(row(TimelineRow), "3 4 1 100 101 102");
    // 16 pictures less the first position less the 5 further slots gives a maximum of 10.
    ASSERT_EQ(view.maximum[0], 16 - 1 - 5);

    int loads = view.loads;
    // A step of one copies slots 1..5 down one place and loads only picture 103 into slot 5; slot
    // 0 now holds picture 4's stored bytes.
    view.setSliderPosition(TimelineRow, 1);
    EXPECT_EQ(row(TimelineRow), "4 1 100 101 102 103");
    EXPECT_EQ(view.shown[0][5], "file:/p/103.jpg");
    EXPECT_EQ(view.shown[0][0], "bytes:IMG4");
    EXPECT_EQ(view.loads - loads, 1);

    loads = view.loads;
    view.setSliderPosition(TimelineRow, 0);
    EXPECT_EQ(row(TimelineRow), "3 4 1 100 101 102");
    EXPECT_EQ(view.shown[0][0], "file:/p/c.png");
    EXPECT_EQ(view.loads - loads, 1);

    // A jump refills the row from the new position.
    view.setSliderPosition(TimelineRow, 10);
    EXPECT_EQ(row(TimelineRow), "107 108 109 110 111 65000");
    // Past the last picture a step changes nothing.
    view.position[0] = 11;
    timeline.sliderChanged(TimelineRow);
    EXPECT_EQ(row(TimelineRow), "107 108 109 110 111 65000");
}

TEST_F(TimelineTest, AShortTimelineAtSliderOneShowsFromItsSecondPictureOnAFullFill)
{
    open();
    // With four pictures, a step to 1 finds nothing after the last slot and leaves the row; the
    // refill after 65000 leaves starts from position 1, with picture 4.
    view.setSliderPosition(TimelineRow, 1);
    EXPECT_EQ(row(TimelineRow), "3 4 1 65000 - -") << "the step finds nothing beyond the last slot";
    timeline.dropOnAvailable(QStringLiteral("fxPic"), 3); // 65000 leaves
    EXPECT_EQ(row(TimelineRow), "4 1 - - - -");
}

TEST_F(TimelineTest, AnEmptyTimelineKeepsItsSlotsAtActivation)
{
    open();
    // With no picture left on the show, activation keeps the slots it had and the maximum at 1.
    sql("UPDATE Images SET [Order]=0");
    timeline.activate();
    EXPECT_EQ(row(TimelineRow), "3 4 1 65000 - -");
    EXPECT_EQ(view.maximum[0], 1);
}

TEST_F(TimelineTest, ARowThatShrankBringsItsSliderBackBeforeItFills)
{
    longTimeline();
    open();
    view.setSliderPosition(TimelineRow, 10);
    // Slot 5 at position 10 is picture 65000; once it leaves, 15 pictures give a maximum of 9, so
    // the slider is pulled to 9 before the row fills from 106.
    timeline.dropOnAvailable(QStringLiteral("fxPic"), 5); // 65000 leaves
    EXPECT_EQ(view.position[0], 9);
    EXPECT_EQ(row(TimelineRow), "106 107 108 109 110 111");
    // The change the fill raised was only recorded: the next step goes on
    // from where the slider stands.
    view.setSliderPosition(TimelineRow, 8);
    // The step from 9 to 8 adds 105 at the front, so the move to 9 during the fill did not refill
    // the row a second time.
    EXPECT_EQ(row(TimelineRow), "105 106 107 108 109 110");
}

TEST_F(TimelineTest, WholeCollectionUpdatesShowEachRowFromItsStart)
{
    longTimeline();
    open();
    view.setSliderPosition(TimelineRow, 10);
    // Removing collection 3 takes 4 and 100..111 off the timeline; both rows fill again from their
    // start and the slider goes back to 0.
    timeline.removeAll(QStringLiteral("3"));
    EXPECT_EQ(view.position[0], 0);
    EXPECT_EQ(row(TimelineRow), "3 4 1 65000 - -");
    EXPECT_EQ(row(AvailableRow), "5 2 100");
}

TEST_F(TimelineTest, ChoosingACollectionNarrowsTheAvailablePictures)
{
    open();
    timeline.chooseCollection(QStringLiteral("2"));
    EXPECT_EQ(row(AvailableRow), "5 - -");
    timeline.chooseCollection(QString());
    EXPECT_EQ(row(AvailableRow), "5 2 -");
    // Text that is not a plain number adds no collection condition: the query keeps only
    // [Order]<=0.
    EXPECT_EQ(Timeline::availableQuery(QStringLiteral("2 OR 1=1")), "SELECT * from Images WHERE [Order]<=0");
}

TEST_F(TimelineTest, ALongShiftKeepsTheOrderIndex)
{
    // Past 20,000 pictures to move the index is built afresh in the same
    // transaction: the result and the index are as with a short shift.
    sql("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 20200) "
        "INSERT INTO Images (ID, Collection, [Order], Show, FileName) SELECT i, 3, i, 1, '/p/x.jpg' FROM n");
    open();
    timeline.dropOnTimeline(0, QStringLiteral("fxAvail"), 1, 10, 100); // picture 2 to the front
    EXPECT_EQ(row(TimelineRow), "2 3 4 1 100 101");
    store::DataSource ds(db, QStringLiteral("SELECT * From Images WHERE [Order]>0  ORDER BY [Order]"));
    ds.refresh();
    ds.recordset().moveLast();
    // The shift moved 65000 to 65001, so the last order shows that every picture after the front
    // went up by one.
    EXPECT_EQ(ds.recordset().field(QStringLiteral("Order")).toLongLong(), 65001);
    EXPECT_EQ(ds.recordset().recordCount(), 20106);
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(db).constData(), &raw);
    sqlite3_stmt *st = nullptr;
    // After the rebuild the index is there under the name ImagesOrder.
    sqlite3_prepare_v2(raw, "SELECT 1 FROM sqlite_master WHERE type='index' AND name='ImagesOrder'", -1, &st, nullptr);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    sqlite3_finalize(st);
    sqlite3_close(raw);
}
