// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include "store/RecordSet.h"
#include "store/Schema.h"

#include <functional>

using store::RecordSet;
using store::Status;

namespace {

// One step of a walk over "Images" (six records) and what must hold after it.
struct Step
{
    // Label passed to SCOPED_TRACE, so a failed expectation names the step it came from.
    const char *what;
    // Runs against the one shared record set, so each step starts where the step before it left
    // the cursor.
    std::function<Status(RecordSet &)> op;
    // Status that op must return; bof and eof are the flags expected after it.
    Status status;
    bool bof;
    bool eof;
    int position; // absolutePosition(), -1 for none
};

} // namespace

TEST_P(StoreTest, MovesFollowJetRules)
{
    // A bare table name opens the whole table, so the walk sees all six fixture pictures.
    store::DataSource ds(db, QStringLiteral("Images"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    RecordSet &rs = ds.recordset();
    EXPECT_EQ(rs.recordCount(), 6);
    // Order matters: for example, "next from bof" only lands on 0 because the two steps before it
    // left the cursor before the start.
    const Step steps[] = {
        {"refresh puts the cursor on the first record", [](RecordSet &) { return Status::Ok; }, Status::Ok, false,
         false, 0},
        {"previous from the first passes the start", [](RecordSet &r) { return r.movePrevious(); }, Status::Ok, true,
         false, -1},
        {"previous at bof", [](RecordSet &r) { return r.movePrevious(); }, Status::NoCurrentRecord, true, false, -1},
        {"move(n) without a current record", [](RecordSet &r) { return r.move(2); }, Status::NoCurrentRecord, true,
         false, -1},
        {"next from bof", [](RecordSet &r) { return r.moveNext(); }, Status::Ok, false, false, 0},
        {"forward by 4", [](RecordSet &r) { return r.move(4); }, Status::Ok, false, false, 4},
        {"back by 3", [](RecordSet &r) { return r.move(-3); }, Status::Ok, false, false, 1},
        {"last", [](RecordSet &r) { return r.moveLast(); }, Status::Ok, false, false, 5},
        {"next from the last passes the end", [](RecordSet &r) { return r.moveNext(); }, Status::Ok, false, true, -1},
        {"next at eof", [](RecordSet &r) { return r.moveNext(); }, Status::NoCurrentRecord, false, true, -1},
        {"field at eof",
         [](RecordSet &r) {
             // Only the status is checked; the value field returns is dropped.
             Status s;
             r.field("ID", &s);
             return s;
         },
         Status::NoCurrentRecord, false, true, -1},
        {"edit at eof", [](RecordSet &r) { return r.edit(); }, Status::NoCurrentRecord, false, true, -1},
        {"previous from eof", [](RecordSet &r) { return r.movePrevious(); }, Status::Ok, false, false, 5},
        {"first, then past the end by a long move",
         [](RecordSet &r) {
             // Starting again from the first record makes this step independent of the eof state
             // left by the steps before it.
             r.moveFirst();
             // A move longer than the set still returns Ok; it leaves the cursor at eof rather
             // than failing.
             return r.move(99);
         },
         Status::Ok, false, true, -1},
        {"first, then before the start",
         [](RecordSet &r) {
             // Moving one back from record 0 lands before the start and sets bof; it does not wrap
             // or clamp to 0.
             r.moveFirst();
             return r.move(-1);
         },
         Status::Ok, true, false, -1},
        {"update without add or edit",
         [](RecordSet &r) {
             // The cursor sits on a real record, so the refusal comes from having no pending add
             // or edit, not from NoCurrentRecord.
             r.moveFirst();
             return r.update();
         },
         Status::UpdateWithoutAddOrEdit, false, false, 0},
        {"setField without add or edit", [](RecordSet &r) { return r.setField("Title", "x"); },
         Status::UpdateWithoutAddOrEdit, false, false, 0},
    };
    // Each step checks its returned status and then the full cursor state: bof, eof and position.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.op(rs), s.status);
        EXPECT_EQ(rs.bof(), s.bof);
        EXPECT_EQ(rs.eof(), s.eof);
        EXPECT_EQ(rs.absolutePosition(), s.position);
    }
}

TEST_P(StoreTest, AnEmptySetIsAtBothEndsAndHasNoCurrentRecord)
{
    // No fixture picture is in collection 65001, so this query gives a set with no records.
    store::DataSource ds(db, QStringLiteral("SELECT * from Images WHERE [Collection]=65001"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    RecordSet &rs = ds.recordset();
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
    // Every move and every read or write of a record must give the same NoCurrentRecord status on
    // an empty set.
    const std::pair<const char *, std::function<Status()>> ops[] = {
        {"moveFirst", [&] { return rs.moveFirst(); }},
        {"moveLast", [&] { return rs.moveLast(); }},
        {"moveNext", [&] { return rs.moveNext(); }},
        {"movePrevious", [&] { return rs.movePrevious(); }},
        {"move", [&] { return rs.move(1); }},
        {"edit", [&] { return rs.edit(); }},
        {"deleteRecord", [&] { return rs.deleteRecord(); }},
        {"field",
         [&] {
             Status s;
             rs.field("Title", &s);
             return s;
         }},
        {"blob",
         [&] {
             Status s;
             rs.blob("Image", &s);
             return s;
         }},
    };
    for (const auto &[name, op] : ops)
        EXPECT_EQ(op(), Status::NoCurrentRecord) << name;
    // update is refused for a different reason: nothing was added or edited, which is checked
    // before any current record.
    EXPECT_EQ(rs.update(), Status::UpdateWithoutAddOrEdit);
    // A search of an empty set is not an error: it returns Ok and reports the miss through
    // noMatch.
    ASSERT_EQ(rs.findFirst(QStringLiteral("ID = 1")), Status::Ok);
    EXPECT_TRUE(rs.noMatch());
}

using CriteriaTest = StoreCaseTest<const char *>;

TEST_P(CriteriaTest, EachFormFindsTheRecordAndANonMatchLeavesTheCursor)
{
    // Order > 0 leaves IDs 3, 4, 1 and 65000 (orders 1, 2, 3, 65000); ID 2 has order 0 and ID 5
    // has order -1.
    store::DataSource ds(db, QStringLiteral("SELECT * From Images WHERE [Order] > 0 ORDER BY [Order]"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    RecordSet &rs = ds.recordset();
    // The form is one way of spacing "ID =" and is completed with a number below; all three must
    // be accepted.
    const QString form = QString::fromLatin1(param());

    ASSERT_EQ(rs.findFirst(form + QStringLiteral("1")), Status::Ok);
    EXPECT_FALSE(rs.noMatch());
    EXPECT_EQ(rs.absolutePosition(), 2); // custom order 3 4 1 65000
    EXPECT_EQ(rs.field(QStringLiteral("Title")).toString(), QStringLiteral("Dawn"));

    // ID 2 exists in Images but has Order 0, so the query leaves it out; the miss keeps the cursor
    // at 2.
    ASSERT_EQ(rs.findFirst(form + QStringLiteral("2")), Status::Ok); // in the table, not in the set
    EXPECT_TRUE(rs.noMatch());
    EXPECT_EQ(rs.absolutePosition(), 2);

    // ID 65000 is the last record in Order order, at position 3.
    ASSERT_EQ(rs.findFirst(form + QStringLiteral("65000")), Status::Ok);
    EXPECT_EQ(rs.absolutePosition(), 3);
}

INSTANTIATE_TEST_SUITE_P(IdForms, CriteriaTest,
                         ::testing::Combine(ORVANE_BOTH_STORES, ::testing::Values("ID =", "ID = ", "ID=")),
                         [](const auto &testCase) {
                             // gtest names may hold only letters, digits and underscores, so the
                             // name uses the form's length: "ID =" gives Sqlite_4, "ID = " gives
                             // _5 and "ID=" gives _3.
                             return storeName(std::get<0>(testCase.param)) + '_'
                                 + std::to_string(std::string(std::get<1>(testCase.param)).size());
                         });

TEST_P(StoreTest, CriteriaOtherThanFieldOperatorWholeNumberAreRefused)
{
    store::DataSource ds(db, QStringLiteral("Images"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    RecordSet &rs = ds.recordset();
    // The cursor starts at position 5, so every refused search below must leave it there.
    rs.moveLast();
    const struct
    {
        const char *criteria;
        Status status;
    } cases[] = {
        {"ID = 1 OR 1=1", Status::InvalidArgument},
        {"ID = abc", Status::InvalidArgument},
        {"ID = 1; DELETE FROM Images", Status::InvalidArgument},
        {"Title = 'Dawn'", Status::InvalidArgument},
        {"ID = 1.5", Status::InvalidArgument},
        {"ID = ", Status::InvalidArgument},
        {"ID = 99999999999999999999", Status::InvalidArgument},
        {"Nothing = 1", Status::FieldNotFound},
    };
    // Only "field operator whole number" is accepted; the cases cover extra clauses, non-numbers,
    // a second statement, quoted text, a fraction, a missing value and a number too large for 64
    // bits.
    for (const auto &c : cases) {
        EXPECT_EQ(rs.findFirst(QString::fromLatin1(c.criteria)), c.status) << c.criteria;
        EXPECT_EQ(rs.absolutePosition(), 5) << c.criteria;
    }
    // The search starts from the first record, not the current one: ID 65000 at the cursor also
    // has Collection >= 2, but ID 4 comes first.
    ASSERT_EQ(rs.findFirst(QStringLiteral("Collection >= 2")), Status::Ok);
    EXPECT_EQ(rs.field(QStringLiteral("ID")).toInt(), 4);
    // Still six pictures, so the "; DELETE" case ran nothing.
    EXPECT_EQ(ids(QStringLiteral("Images")).size(), 6);
}

TEST_P(StoreTest, FieldsReadByNameWithoutRegardToCase)
{
    store::DataSource ds(db, QStringLiteral("Images"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    RecordSet &rs = ds.recordset();
    // Record 0 is ID 1; "Filename", "FILENAME" and "order" all resolve to real columns.
    EXPECT_EQ(rs.field(QStringLiteral("Filename")).toString(), QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(rs.field(QStringLiteral("FILENAME")).toString(), QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(rs.field(QStringLiteral("order")).toLongLong(), 3);
    // Artist is a real column that the fixture never fills, so it reads as null; Colour is not a
    // column at all.
    EXPECT_TRUE(rs.field(QStringLiteral("Artist")).isNull());
    Status s;
    rs.field(QStringLiteral("Colour"), &s);
    EXPECT_EQ(s, Status::FieldNotFound);

    // Text fields report their maximum length; a number field such as Order has no size and gives
    // nullopt.
    EXPECT_EQ(rs.fieldSize(QStringLiteral("filename")), store::ImageFileNameLength);
    EXPECT_EQ(rs.fieldSize(QStringLiteral("Title")), store::ImageTitleLength);
    EXPECT_EQ(rs.fieldSize(QStringLiteral("Order")), std::nullopt);
}

TEST_P(StoreTest, AddEditUpdateDelete)
{
    // The set starts with one record, ID 65000, on which the cursor stands.
    store::DataSource ds(db, QStringLiteral("SELECT * from Images WHERE [Collection]=65000"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    RecordSet &rs = ds.recordset();

    // A refused write keeps the new record, so the caller can change the ID.
    ASSERT_EQ(rs.addNew(), Status::Ok);
    // ID 65000 is already taken, so the update below is refused with DuplicateKey.
    ASSERT_EQ(rs.setField(QStringLiteral("id"), 65000), Status::Ok);
    // Text that holds a whole number is accepted for a number field; "first" for Order below is
    // not.
    ASSERT_EQ(rs.setField(QStringLiteral("Collection"), QStringLiteral("65000")), Status::Ok);
    ASSERT_EQ(rs.setField(QStringLiteral("Show"), true), Status::Ok);
    ASSERT_EQ(rs.setField(QStringLiteral("Frame"), false), Status::Ok);
    // One character over the Title limit is refused at setField time, before update.
    EXPECT_EQ(rs.setField(QStringLiteral("Title"), QString(store::ImageTitleLength + 1, QLatin1Char('x'))),
              Status::FieldTooSmall);
    EXPECT_EQ(rs.setField(QStringLiteral("Order"), QStringLiteral("first")), Status::TypeMismatch);
    // The refused update keeps the pending add, so the ID can be changed and the update run again.
    EXPECT_EQ(rs.update(), Status::DuplicateKey);
    EXPECT_TRUE(rs.isEditing());
    ASSERT_EQ(rs.setField(QStringLiteral("ID"), 65001), Status::Ok);
    ASSERT_EQ(rs.update(), Status::Ok);
    // As in Jet: the new record joins the end, the current record stays.
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.absolutePosition(), 0);
    rs.moveLast();
    EXPECT_EQ(rs.field(QStringLiteral("ID")).toLongLong(), 65001);
    // Booleans are stored as numbers: true reads back as 1 and false as 0.
    EXPECT_EQ(rs.field(QStringLiteral("Show")).toLongLong(), 1);
    EXPECT_EQ(rs.field(QStringLiteral("Frame")).toLongLong(), 0);

    // Moving off an edit drops it.
    ASSERT_EQ(rs.edit(), Status::Ok);
    ASSERT_EQ(rs.setField(QStringLiteral("Title"), QStringLiteral("Dropped")), Status::Ok);
    // Moving away and back is what drops the pending edit; Title still holds the stored null.
    rs.moveFirst();
    rs.moveLast();
    EXPECT_TRUE(rs.field(QStringLiteral("Title")).isNull());

    ASSERT_EQ(rs.edit(), Status::Ok);
    ASSERT_EQ(rs.setField(QStringLiteral("Title"), QStringLiteral("Kept")), Status::Ok);
    ASSERT_EQ(rs.update(), Status::Ok);
    EXPECT_EQ(rs.field(QStringLiteral("Title")).toString(), QStringLiteral("Kept"));

    // After a delete there is no current record until the cursor moves on.
    rs.moveFirst();
    // Deletes ID 65000, the record at position 0.
    ASSERT_EQ(rs.deleteRecord(), Status::Ok);
    Status s;
    rs.field(QStringLiteral("ID"), &s);
    EXPECT_EQ(s, Status::RecordDeleted);
    EXPECT_EQ(rs.recordCount(), 1);
    // The first move after a delete lands on the next record, ID 65001.
    ASSERT_EQ(rs.moveNext(), Status::Ok);
    EXPECT_EQ(rs.field(QStringLiteral("ID")).toLongLong(), 65001);
    // 65000 is gone from the table, and 65001 has an empty Order because the add never set it.
    EXPECT_EQ(imagesState(), QStringLiteral("1:3:1 2:0:0 3:1:1 4:2:1 5:-1:0 65001::1"));
}

TEST_P(StoreTest, PicturesAreReadOnlyWhenAskedForAndStoredOnUpdate)
{
    // blobBytesRead is a count shared by all record sets, so the test compares against a snapshot
    // rather than zero.
    const qint64 before = RecordSet::blobBytesRead();
    store::DataSource ds(db, QStringLiteral("Images"));
    ASSERT_EQ(ds.refresh(), Status::Ok);
    RecordSet &rs = ds.recordset();
    // Walking every record and reading only the non-binary fields must not load any picture bytes.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        for (const char *f : {"ID", "FileName", "Title", "Background"})
            rs.field(QString::fromLatin1(f));
    EXPECT_EQ(RecordSet::blobBytesRead(), before);

    ASSERT_EQ(rs.findFirst(QStringLiteral("ID = 2")), Status::Ok);
    EXPECT_EQ(rs.blob(QStringLiteral("image")), QByteArray("IMG2"));
    // Exactly the four bytes of the one picture asked for were read.
    EXPECT_EQ(RecordSet::blobBytesRead(), before + 4);
    ASSERT_EQ(rs.findFirst(QStringLiteral("ID = 1")), Status::Ok);
    // ID 1 has no stored picture, so blob gives a null array rather than an empty one.
    EXPECT_TRUE(rs.blob(QStringLiteral("Image")).isNull());

    store::DataSource backs(db, QStringLiteral("Backgrounds"));
    ASSERT_EQ(backs.refresh(), Status::Ok);
    RecordSet &b = backs.recordset();
    ASSERT_EQ(b.addNew(), Status::Ok);
    ASSERT_EQ(b.setField(QStringLiteral("ID"), 3), Status::Ok);
    // 300 KiB of varied bytes, so a truncated or shifted read would not compare equal.
    QByteArray big(300 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    ASSERT_EQ(b.setBlob(QStringLiteral("Background"), big), Status::Ok);
    ASSERT_EQ(b.update(), Status::Ok);
    // Refresh reloads the set, so the comparison below reads the bytes back from the store, not
    // from the pending add.
    ASSERT_EQ(backs.refresh(), Status::Ok);
    ASSERT_EQ(b.findFirst(QStringLiteral("ID=3")), Status::Ok);
    EXPECT_EQ(b.blob(QStringLiteral("Background")), big);
}

TEST_P(StoreTest, ReadOnlySourcesRefuseWrites)
{
    store::DataSource ds(db, QStringLiteral("SELECT * From Images WHERE [Order] > 0"));
    // Read-only is set before refresh, so the set is opened read-only from the start.
    ds.setReadOnly(true);
    ASSERT_EQ(ds.refresh(), Status::Ok);
    EXPECT_EQ(ds.recordset().addNew(), Status::ReadOnly);
    EXPECT_EQ(ds.recordset().edit(), Status::ReadOnly);
    EXPECT_EQ(ds.recordset().deleteRecord(), Status::ReadOnly);
}

TEST_P(StoreTest, SourcesAndDirectStatementsSeeEachOtherAfterRequery)
{
    // Two sources on the same table, each with its own record set; one writes and the other must
    // requery to see the change.
    store::DataSource a(db, QStringLiteral("Playlists"));
    store::DataSource b(db, QStringLiteral("Playlists"));
    ASSERT_EQ(a.refresh(), Status::Ok);
    ASSERT_EQ(b.refresh(), Status::Ok);

    RecordSet &ra = a.recordset();
    ASSERT_EQ(ra.addNew(), Status::Ok);
    ra.setField(QStringLiteral("ID"), 3);
    ra.setField(QStringLiteral("Name"), QStringLiteral("Night"));
    ASSERT_EQ(ra.update(), Status::Ok);
    ASSERT_EQ(b.requery(), Status::Ok);
    EXPECT_EQ(b.recordset().recordCount(), 3);

    // A statement run directly on the database, outside both sources; both must pick it up.
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("DELETE * from Playlists WHERE [ID] = 3")), Status::Ok);
    ASSERT_EQ(a.refresh(), Status::Ok);
    ASSERT_EQ(b.requery(), Status::Ok);
    EXPECT_EQ(a.recordset().recordCount(), 2);
    EXPECT_EQ(b.recordset().recordCount(), 2);

    // A data source opened before a direct change reads the new values once requeried.
    ASSERT_EQ(store::executeDirect(db, QStringLiteral("UPDATE Playlists SET Name='Quiet' WHERE ID=1")), Status::Ok);
    ASSERT_EQ(b.requery(), Status::Ok);
    // After requery the cursor is on the first record, ID 1, which now reads the new name.
    EXPECT_EQ(b.recordset().field(QStringLiteral("Name")).toString(), QStringLiteral("Quiet"));
}

TEST_P(StoreTest, UnknownOrUnsupportedSourcesGiveAStatus)
{
    // An unknown table, a column list, a two-table join and an incomplete WHERE: each refresh
    // fails, yet leaves an empty set that still answers calls.
    for (const char *source :
         {"Pictures", "SELECT Title FROM Images", "SELECT * FROM Images, Songs", "SELECT * FROM Images WHERE"}) {
        store::DataSource ds(db, QString::fromLatin1(source));
        EXPECT_NE(ds.refresh(), Status::Ok) << source;
        EXPECT_EQ(ds.recordset().recordCount(), 0) << source;
        EXPECT_EQ(ds.recordset().moveFirst(), Status::NoCurrentRecord) << source;
    }
    // A source with no query text refreshes without error and gives a set at eof.
    store::DataSource none(db);
    EXPECT_EQ(none.refresh(), Status::Ok);
    EXPECT_TRUE(none.recordset().eof());
}

// A whole column in the set's order: the IDs are the row IDs the set
// already holds; another field is read; a binary one gives nothing.
TEST_P(StoreTest, ColumnGivesEveryRecordsValueInOrder)
{
    store::DataSource ds(db, QStringLiteral("SELECT * From Images WHERE [Order] > 0 ORDER BY [Order]"));
    ASSERT_EQ(ds.refresh(), store::Status::Ok);
    const store::RecordSet &rs = ds.recordset();
    // IDs follow the query's ORDER BY, not ID order.
    EXPECT_EQ(rs.column(QStringLiteral("ID")), (std::vector<qint64>{3, 4, 1, 65000}));
    EXPECT_EQ(rs.column(QStringLiteral("Collection")), (std::vector<qint64>{1, 2, 1, 65000}));
    // A binary field and an unknown field both give an empty column.
    EXPECT_TRUE(rs.column(QStringLiteral("Image")).empty());
    EXPECT_TRUE(rs.column(QStringLiteral("NoSuchField")).empty());
}

// Each StoreTest test runs twice, named after the store it runs on.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ORVANE_BOTH_STORES,
                         [](const auto &testCase) { return storeName(testCase.param); });
