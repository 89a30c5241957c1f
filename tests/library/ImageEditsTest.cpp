// SPDX-License-Identifier: GPL-3.0-or-later
#include "LibraryFixture.h"

#include "library/CollectionRules.h"
#include "library/ImageEdits.h"
#include "library/ThumbStrip.h"

#include "platform/Clock.h"

#include <QBuffer>
#include <QImageReader>

using namespace library;
using store::Status;

namespace {
// Builds the query for every image row of one collection; the ID is formatted as a plain number,
// so 65000 yields "[Collection]=65000".
QString collectionQuery(int id)
{
    return QStringLiteral("SELECT * from Images WHERE [Collection]=%1").arg(id);
}
} // namespace

class ImageEdits : public LibraryTest
{
protected:
    // Adds through the editor's rule: the slider maximum follows the count.
    Status add(int collection, qint64 *id = nullptr, const QString &path = QStringLiteral("/p/new.jpg"),
               const Captions &captions = {})
    {
        // The recordset is refreshed before the insert so that the row count, and the slider
        // maximum derived from it, reflect the collection as it stands before this picture is
        // added.
        store::DataSource images(db, collectionQuery(collection));
        EXPECT_EQ(images.refresh(), Status::Ok);
        const int count = images.recordset().recordCount();
        return addImage(images.recordset(), QString::number(collection), sliderMaximumFor(count), path, captions,
                        random, id);
    }

    // A fixed seed makes the randomly chosen values, such as Effect, repeat from run to run.
    SeededRandomSource random{7};
};

TEST_F(ImageEdits, IdentifierRules)
{
    qint64 id = 0;
    // An empty 65000 gives its first picture the collection's own ID.
    ASSERT_EQ(add(65000, &id), Status::Ok);
    EXPECT_EQ(id, 65000);
    // Each further picture takes the next ID, so four more fill 65001 to 65004.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(add(65000), Status::Ok);
    EXPECT_EQ(query(QStringLiteral("SELECT ID FROM Images WHERE Collection=65000 ORDER BY ID")),
              QStringLiteral("65000 65001 65002 65003 65004"));
    // The first picture of 65001 is pushed past the five of 65000.
    ASSERT_EQ(add(65001, &id), Status::Ok);
    EXPECT_EQ(id, 65005);
    // Order follows the ID actually written, also after a collision.
    EXPECT_EQ(query(QStringLiteral("SELECT [Order] FROM Images WHERE ID=65005")), QStringLiteral("65005"));
}

TEST_F(ImageEdits, NewPictureFields)
{
    qint64 id = 0;
    // The path and captions carry surrounding spaces, and the title is 100 characters long; the
    // expected row shows them trimmed and the title cut to 80.
    ASSERT_EQ(add(65000, &id, QStringLiteral("  /p/new.jpg "),
                  {QStringLiteral("  Anna "), QStringLiteral("Ben"), QString(100, QLatin1Char('t'))}),
              Status::Ok);
    // The fields are joined into one string so a single comparison checks all of them. Order
    // equals the ID, Show is 1, and Background, Frame, Shadow and FrameNum start at 0.
    EXPECT_EQ(query(QStringLiteral("SELECT FileName||'|'||Collection||'|'||[Order]||'|'||Show||'|'||Background||'|'||"
                                   "Frame||'|'||Shadow||'|'||FrameNum||'|'||Artist||'|'||Model||'|'||length(Title)"
                                   " FROM Images")),
              QStringLiteral("/p/new.jpg|65000|65000|1|0|0|0|0|Anna|Ben|80"));
    // Effect is drawn from the seeded source, so only its range of 1 to 113 is checked, not the
    // value.
    const int effect = query(QStringLiteral("SELECT Effect FROM Images")).toInt();
    EXPECT_GE(effect, 1);
    EXPECT_LE(effect, 113);
}

TEST_F(ImageEdits, FifteenthPictureIsTheLast)
{
    // Thirteen pictures already sit in 65000 before the editor's own rule is exercised.
    addPictures(65000, 65000, 13);
    EXPECT_EQ(add(65000), Status::Ok); // the 14th
    EXPECT_EQ(add(65000), Status::Ok); // the 15th: slider maximum 14 afterwards
    // A sixteenth picture is refused, and the count below shows that nothing was written.
    EXPECT_EQ(add(65000), Status::InvalidArgument);
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM Images")), QStringLiteral("15"));
}

TEST_F(ImageEdits, RefusedWithoutWriting)
{
    addPictures(1, 1, 2);
    // The ID list taken before the cases is compared at the end, which proves that no case added
    // or removed a row.
    const QString before = query(QStringLiteral("SELECT group_concat(ID) FROM Images"));
    store::DataSource all(db, QStringLiteral("Images"));
    ASSERT_EQ(all.refresh(), Status::Ok);
    struct
    {
        const char *name;
        QString collection;
        QString path;
    } cases[] = {
        {"not private", QStringLiteral("1"), QStringLiteral("/p/a.jpg")},
        {"row 0", QStringLiteral("0"), QStringLiteral("/p/a.jpg")},
        {"no collection", QString(), QStringLiteral("/p/a.jpg")},
        {"path too long", QStringLiteral("65000"), QStringLiteral("/") + QString(300, QLatin1Char('p'))},
        {"no path", QStringLiteral("65000"), QStringLiteral("  ")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(addImage(all.recordset(), c.collection, 1, c.path, {}, random), Status::InvalidArgument) << c.name;
        // Moving to the first row gives replaceImage a current record, so its refusal comes from
        // the bad collection or path rather than from a missing row.
        all.recordset().moveFirst();
        EXPECT_EQ(replaceImage(all.recordset(), c.collection, c.path, {}), Status::InvalidArgument) << c.name;
        // writeCaptions receives no path, so only the collection decides the result; the 65000
        // cases succeed even when their path is bad.
        EXPECT_EQ(writeCaptions(all.recordset(), c.collection, {}),
                  c.collection == QLatin1String("65000") ? Status::Ok : Status::InvalidArgument)
            << c.name;
    }
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(ID) FROM Images")), before);
    EXPECT_EQ(query(QStringLiteral("SELECT group_concat(FileName) FROM Images")), QStringLiteral("/p/x.jpg,/p/x.jpg"));
}

TEST_F(ImageEdits, ReplaceKeepsLookAndReturnsToShow)
{
    addPictures(65000, 65000, 2);
    // The second picture is taken out of the show and given Background 4, which the replacement
    // must keep.
    sql(QStringLiteral("UPDATE Images SET [Order]=0, Show=0, Background=4 WHERE ID=65001"));
    store::DataSource images(db, collectionQuery(65000));
    ASSERT_EQ(images.refresh(), Status::Ok);
    // Moves to the second row, the one changed above.
    images.recordset().move(1);
    ASSERT_EQ(replaceImage(images.recordset(), QStringLiteral("65000"), QStringLiteral("/p/other.png"),
                           {QStringLiteral("A"), QStringLiteral("M"), QStringLiteral(" T ")}),
              Status::Ok);
    // Order is reset to the ID and Show back to 1. Effect 5, FrameNum 3 and Background 4 survive,
    // and the title " T " is stored as "T".
    EXPECT_EQ(query(QStringLiteral("SELECT FileName||'|'||[Order]||'|'||Show||'|'||Effect||'|'||FrameNum||'|'||"
                                   "Background||'|'||Title FROM Images WHERE ID=65001")),
              QStringLiteral("/p/other.png|65001|1|5|3|4|T"));
    // No current picture: nothing to replace.
    images.recordset().moveLast();
    // Stepping past the last row leaves the recordset with no current record.
    images.recordset().moveNext();
    EXPECT_EQ(replaceImage(images.recordset(), QStringLiteral("65000"), QStringLiteral("/p/b.png"), {}),
              Status::InvalidArgument);
}

TEST_F(ImageEdits, ListChoiceWritesOnlyRealChanges)
{
    addPictures(1, 1, 2);
    sql(QStringLiteral("UPDATE Images SET Effect=NULL WHERE ID=2"));
    store::DataSource images(db, collectionQuery(1));
    ASSERT_EQ(images.refresh(), Status::Ok);
    auto &rs = images.recordset();
    // Writing the value already held returns false and leaves the row untouched.
    EXPECT_FALSE(writeListChoice(rs, QStringLiteral("Effect"), 5)); // the value it holds
    EXPECT_TRUE(writeListChoice(rs, QStringLiteral("Effect"), 9));
    EXPECT_TRUE(writeListChoice(rs, QStringLiteral("FrameNum"), 12));
    rs.moveNext();
    EXPECT_FALSE(writeListChoice(rs, QStringLiteral("Effect"), 9)); // null stays null
    rs.moveNext();
    EXPECT_FALSE(writeListChoice(rs, QStringLiteral("Effect"), 9)); // past the last
    // The first row took both writes. The second kept its null Effect and its FrameNum of 3.
    EXPECT_EQ(query(QStringLiteral("SELECT ifnull(Effect,'null')||'/'||FrameNum FROM Images ORDER BY ID")),
              QStringLiteral("9/12 null/3"));
}

TEST_F(ImageEdits, BackgroundsAreStoredCompressedAtScreenSize)
{
    // A 24-megapixel photo with fine detail (noise compresses worst).
    QImage photo(6000, 4000, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // A linear congruential step gives deterministic pseudo-random noise without any
            // library call.
            seed = seed * 1664525u + 1013904223u;
            // Red and green run as smooth gradients across the image, while blue holds six bits of
            // noise (0 to 63) that resist compression.
            line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, (seed >> 24) & 0x3f);
        }
    }
    const QByteArray stored = encodeBackground(photo, QSize(1920, 1200));
    // QBuffer takes a non-const pointer; the buffer is only read here.
    QBuffer buffer(const_cast<QByteArray *>(&stored));
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // The photo is scaled to fit 1920x1200 with its aspect ratio kept: 1200/4000 = 0.3, and 6000 ×
    // 0.3 = 1800.
    EXPECT_EQ(reader.size(), QSize(1800, 1200));
    EXPECT_LT(stored.size(), 2000 * 1024);

    // Transparency survives as PNG; a small picture is not enlarged.
    QImage clear(40, 30, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QByteArray png = encodeBackground(clear, QSize(1920, 1200));
    // A PNG stream begins with the byte 0x89 followed by "PNG".
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(40, 30));
    // A null image produces no bytes at all.
    EXPECT_TRUE(encodeBackground(QImage(), QSize(1920, 1200)).isEmpty());
}

TEST_F(ImageEdits, BackgroundRowsAlwaysHoldAPicture)
{
    store::DataSource backs(db, QStringLiteral("Backgrounds"));
    ASSERT_EQ(backs.refresh(), Status::Ok);
    qint64 id = 0;
    ASSERT_EQ(addBackground(backs.recordset(), QByteArray("pic1"), &id), Status::Ok);
    EXPECT_EQ(id, 1); // an empty table starts at 1
    EXPECT_EQ(addBackground(backs.recordset(), QByteArray()), Status::InvalidArgument);
    EXPECT_EQ(replaceBackground(backs.recordset(), 1, QByteArray()), Status::InvalidArgument);
    // No row has ID 9, so the replacement finds no record to write.
    EXPECT_EQ(replaceBackground(backs.recordset(), 9, QByteArray("x")), Status::NoCurrentRecord);
    ASSERT_EQ(replaceBackground(backs.recordset(), 1, QByteArray("pic2")), Status::Ok);
    // The cast lets the blob be compared as text.
    EXPECT_EQ(query(QStringLiteral("SELECT ID||':'||CAST(Background AS TEXT) FROM Backgrounds")),
              QStringLiteral("1:pic2"));
}

// Thumbnails keep the IDs of their records: Apply and Replace act on the
// background the user sees, before and after an Add.
class ThumbMapping : public LibraryTest, public ::testing::WithParamInterface<int>
{ };

TEST_P(ThumbMapping, ThumbnailsNameTheirRecords)
{
    const int count = GetParam();
    // After ID 2 is deleted, the count-5 table holds IDs 1, 3, 4 and 5, and the count-10 table
    // holds 1 and 3 to 10.
    addBackgrounds(count);
    sql(QStringLiteral("DELETE FROM Backgrounds WHERE ID=2")); // a gap, so positions and IDs differ
    store::DataSource backs(db, QStringLiteral("Backgrounds"));
    ASSERT_EQ(backs.refresh(), Status::Ok);
    const int rows = count - 1;

    ThumbStrip strip;
    const int maximum = ThumbStrip::sliderMaximumFor(rows);
    // For count 10 there are 9 rows, giving a maximum of 3; row position 3 holds ID 5, so the
    // strip shows 5 to 10. For count 5 there are 4 rows, giving a maximum of 1, and the strip is
    // filled from position 0.
    EXPECT_EQ(maximum, rows > 5 ? rows - 6 : 1);
    const int first = rows > 5 ? maximum : 0;
    strip.fill(backs.recordset(), first);
    // Collects the record ID held by each slot; the expected strings show empty slots as 0.
    auto shown = [&] {
        QStringList ids;
        for (int i = 0; i < ThumbStrip::Count; ++i)
            ids << QString::number(strip.idAt(i));
        return ids.join(QLatin1Char(' '));
    };
    const QString expectedBefore = count == 5 ? QStringLiteral("1 3 4 5 0 0") : QStringLiteral("5 6 7 8 9 10");
    const QString expectedAfter = count == 5 ? QStringLiteral("1 3 4 5 6 0") : QStringLiteral("6 7 8 9 10 11");
    EXPECT_EQ(shown(), expectedBefore);
    // Slot 2 holds ID 4 for count 5 and ID 7 for count 10.
    ASSERT_TRUE(strip.select(2));
    const qint64 chosen = *strip.selectedId();

    // An Add appends a row; the strip is refilled at the position that shows it.
    qint64 added = 0;
    ASSERT_EQ(addBackground(backs.recordset(), QByteArray("new"), &added), Status::Ok);
    // The new row takes the next ID after the highest, which is 6 or 11.
    EXPECT_EQ(added, count + 1);
    ASSERT_EQ(backs.refresh(), Status::Ok);
    EXPECT_EQ(*strip.selectedId(), chosen); // the selection still names the same record
    // Ten rows give a maximum of 4, which shows IDs 6 to 11. Five rows are not more than 5, so the
    // strip starts at 0 and the new ID 6 lands in slot 4.
    strip.fill(backs.recordset(), rows + 1 > 5 ? ThumbStrip::sliderMaximumFor(rows + 1) : 0);
    EXPECT_EQ(shown(), expectedAfter);
    // The slot now holding the added record: slot 4 for count 5, slot 5 for count 10.
    ASSERT_TRUE(strip.select(count == 5 ? 4 : 5));
    EXPECT_EQ(strip.selectedId(), added);

    // Scrolling by one moves the IDs with the pictures; only one is fetched.
    if (count == 10) {
        // Scrolling back by one refetches only slot 0, which now holds ID 5.
        EXPECT_EQ(strip.step(backs.recordset(), -1), QList<int>{0});
        EXPECT_EQ(shown(), QStringLiteral("5 6 7 8 9 10"));
        // The selected ID 11 has scrolled out of view, so no slot is selected.
        EXPECT_EQ(strip.selected(), -1);
        // Scrolling forward by one refetches only the last slot.
        EXPECT_EQ(strip.step(backs.recordset(), 1), QList<int>{5});
        EXPECT_EQ(shown(), expectedAfter);
    }
    // Selecting the slot that is already selected, or -1 when none is, returns false.
    EXPECT_FALSE(strip.select(strip.selected()));
}

// Each instance is named after its count, so the runs appear as count_5 and count_10.
INSTANTIATE_TEST_SUITE_P(Backgrounds, ThumbMapping, ::testing::Values(5, 10),
                         [](const auto &testCase) { return "count_" + std::to_string(testCase.param); });
