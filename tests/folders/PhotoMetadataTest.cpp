// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderFixture.h"

#include <QBuffer>
#include <QDateTime>

namespace {

struct MetaCase
{
    const char *name;
    QStringList tags; // written with exiftool
    QString title, artist, model;
};

void PrintTo(const MetaCase &c, std::ostream *os)
{
    *os << c.name;
}

// The caption parts as the indexer stores them, from what each format says.
// Texts are not ASCII, so every decoding step is seen.
const MetaCase kCases[] = {
    {"xmp",
     {QString::fromUtf8("-XMP-dc:Title=  Sjöbod at dawn – Ωμέγα  "), QString::fromUtf8("-XMP-dc:Creator=Zoë Ångström"),
      QString::fromUtf8("-XMP-iptcExt:PersonInImage=Łukasz"), QStringLiteral("-XMP-iptcExt:PersonInImage=Ana")},
     QString::fromUtf8("Sjöbod at dawn – Ωμέγα"),
     QString::fromUtf8("Zoë Ångström"),
     QString::fromUtf8("Łukasz, Ana")},
    {"iptc_utf8",
     {QStringLiteral("-charset"), QStringLiteral("iptc=UTF8"), QStringLiteral("-IPTC:CodedCharacterSet=UTF8"),
      QString::fromUtf8("-IPTC:ObjectName=Fjällen i snö"), QString::fromUtf8("-IPTC:By-line=Jürgen Weiß")},
     QString::fromUtf8("Fjällen i snö"),
     QString::fromUtf8("Jürgen Weiß"),
     {}},
    {"iptc_latin1",
     {QStringLiteral("-charset"), QStringLiteral("iptc=Latin"), QString::fromUtf8("-IPTC:ObjectName=Côte d'Azur"),
      QString::fromUtf8("-IPTC:By-line=Renée")},
     QString::fromUtf8("Côte d'Azur"),
     QString::fromUtf8("Renée"),
     {}},
    {"exif",
     {QString::fromUtf8("-EXIF:ImageDescription=Café ☕"), QString::fromUtf8("-EXIF:Artist=Søren")},
     QString::fromUtf8("Café ☕"),
     QString::fromUtf8("Søren"),
     {}},
    // Every format set: XMP's title, EXIF's artist win.
    {"all",
     {QStringLiteral("-XMP-dc:Title=From XMP"), QStringLiteral("-IPTC:ObjectName=From IPTC"),
      QStringLiteral("-EXIF:ImageDescription=From EXIF"), QStringLiteral("-EXIF:Artist=Exif Artist"),
      QStringLiteral("-XMP-dc:Creator=Xmp Creator")},
     QStringLiteral("From XMP"),
     QStringLiteral("Exif Artist"),
     {}},
    // Longer than the fields: cut to 80, 50 and 50 characters.
    {"long",
     {QStringLiteral("-XMP-dc:Title=") + QString(100, u'é'), QStringLiteral("-XMP-dc:Creator=") + QString(70, u'ß'),
      QStringLiteral("-XMP-iptcExt:PersonInImage=") + QString(60, u'ø')},
     QString(80, u'é'),
     QString(50, u'ß'),
     QString(50, u'ø')},
    // A photo that says nothing is called after its album.
    {"nothing", {}, QStringLiteral("Album"), {}, {}},
};

class MetadataTest : public FolderTest, public ::testing::WithParamInterface<MetaCase>
{ };

} // namespace

TEST_P(MetadataTest, CaptionPartsComeFromThePhoto)
{
    if (!haveExiftool())
        GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh test)";
    const MetaCase &c = GetParam();
    const QString file = root + QStringLiteral("/Album/photo.jpg");
    photo(QStringLiteral("Album/photo.jpg"));
    if (!c.tags.isEmpty())
        exiftool(file, c.tags);
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    const folders::FolderRow row = addRoot();
    ASSERT_EQ(scan(row).counts.added, 1);
    store::Session s;
    ASSERT_EQ(s.open(db), store::Status::Ok);
    store::Query q(s, "SELECT Title, Artist, Model FROM Images WHERE Collection = ?1");
    q.bind(1, row.collection);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), c.title);
    EXPECT_EQ(q.text(1), c.artist);
    EXPECT_EQ(q.text(2), c.model);
    // An absent part is null, so the caption shows no empty "Artist - ".
    EXPECT_EQ(q.isNull(1), c.artist.isNull());
    EXPECT_EQ(q.isNull(2), c.model.isNull());

    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "the photo was written to";
}

INSTANTIATE_TEST_SUITE_P(Formats, MetadataTest, ::testing::ValuesIn(kCases),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// The date taken comes from EXIF, read as the camera's local time, and a
// photo without a title shows it after the album's name.
TEST_F(FolderTest, DateTakenFromExif)
{
    if (!haveExiftool())
        GTEST_SKIP() << "exiftool is not installed";
    const QString file = root + QStringLiteral("/Crete/photo.jpg");
    photo(QStringLiteral("Crete/photo.jpg"));
    exiftool(file, {QStringLiteral("-EXIF:DateTimeOriginal=2023:05:14 09:30:00")});
    const folders::PhotoMetadata meta = folders::readPhotoMetadata(file);
    ASSERT_TRUE(meta.taken.has_value());
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(*meta.taken), QDateTime(QDate(2023, 5, 14), QTime(9, 30)));
    EXPECT_EQ(folders::fallbackTitle(QStringLiteral("Crete"), meta.taken), QStringLiteral("Crete, 14 May 2023"));
}

// Damaged metadata and files Exiv2 cannot read give no texts and no
// exception.
TEST_F(FolderTest, DamagedMetadataReadsAsNothing)
{
    QByteArray jpeg = jpegBytes();
    // An APP1 segment that claims to be EXIF and is garbage.
    const QByteArray app1 = QByteArray("\xFF\xE1\x00\x20"
                                       "Exif\0\0II*\0\xFF\xFF\xFF\x7F",
                                       18)
        + QByteArray(16, '\xEE');
    jpeg.insert(2, app1);
    writeFile(root + QStringLiteral("/bad.jpg"), jpeg);
    writeFile(root + QStringLiteral("/short.jpg"), QByteArray("\xFF\xD8\xFF", 3));
    for (const char *name : {"/bad.jpg", "/short.jpg", "/missing.jpg"}) {
        const folders::PhotoMetadata meta = folders::readPhotoMetadata(root + QLatin1String(name));
        EXPECT_TRUE(meta.title.isNull() && meta.artist.isNull() && meta.model.isNull()) << name;
    }
}
