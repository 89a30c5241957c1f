// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageEdits.h"

#include "CollectionRules.h"

#include "platform/Clock.h"
#include "store/Database.h"
#include "store/Identifiers.h"
#include "store/RecordSet.h"
#include "store/Schema.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>
#include <limits>

namespace library {

using store::Status;

namespace {

const QString kId = QStringLiteral("ID");

// The column's length comes from the record set; the schema constant is used when the set reports
// none.
int declaredLength(const store::RecordSet &rs, const QString &field, int fallback)
{
    return rs.fieldSize(field).value_or(fallback);
}

bool hasCurrent(const store::RecordSet &rs)
{
    // A current record exists only when the set is open and positioned neither before the first
    // record nor after the last.
    return rs.isOpen() && !rs.bof() && !rs.eof();
}

Status setCaptions(store::RecordSet &rs, const Captions &c)
{
    const struct
    {
        const char *field;
        const QString &text;
        int length;
    } fields[] = {{"Artist", c.artist, store::ImageArtistLength},
                  {"Model", c.model, store::ImageModelLength},
                  {"Title", c.title, store::ImageTitleLength}};
    // The captions are written in the order Artist, Model, Title, each trimmed and cut to its
    // column length. Writing stops at the first field that fails, and that status is returned.
    for (const auto &f : fields) {
        const QString name = QString::fromLatin1(f.field);
        const Status s = rs.setField(name, trimToField(f.text, declaredLength(rs, name, f.length)));
        if (!store::ok(s))
            return s;
    }
    return Status::Ok;
}

std::optional<QString> fittingPath(const store::RecordSet &rs, const QString &path)
{
    const QString trimmed = path.trimmed();
    // A path longer than the FileName column is refused, not cut.
    if (trimmed.isEmpty()
        || trimmed.size() > declaredLength(rs, QStringLiteral("FileName"), store::ImageFileNameLength))
        return std::nullopt;
    return trimmed;
}

// Only a picture that really uses its alpha channel is kept as PNG.
bool hasTransparency(const QImage &image)
{
    // A picture without an alpha channel skips the scan. Otherwise it is converted to ARGB32 so
    // each pixel reads as a QRgb, and the scan stops at the first pixel whose alpha is below 255.
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

} // namespace

Captions captionsOf(const store::RecordSet &images)
{
    return {images.field(QStringLiteral("Artist")).toString(), images.field(QStringLiteral("Model")).toString(),
            images.field(QStringLiteral("Title")).toString()};
}

int randomImageEffect(RandomSource &random)
{
    // A uniform() value of 0 gives effect 1, 0.5 gives 57, and values near 1 give 113.
    return int(std::nearbyint(1.0 + random.uniform() * 112.0));
}

Status addImage(store::RecordSet &images, const QString &collection, int sliderMaximum, const QString &path,
                const Captions &captions, RandomSource &random, qint64 *id)
{
    const auto collectionId = store::parseWholeNumber(collection);
    // The collection must be private, parse as a whole number and have an open record set. It must
    // also hold fewer than kMaxPrivatePictures records.
    if (!store::IsPrivateCollection(collection) || !collectionId || !images.isOpen())
        return Status::InvalidArgument;
    if (!canAddImage(collection, images.recordCount()))
        return Status::InvalidArgument;
    const auto file = fittingPath(images, path);
    if (!file)
        return Status::InvalidArgument;

    const bool empty = images.recordCount() == 0;
    // The starting identifier comes from the store helper, given whether the collection has no
    // pictures yet and the slider maximum.
    qint64 candidate = store::firstImageCandidate(*collectionId, empty, sliderMaximum);
    // The effect is drawn once, so every retry below stores the same effect.
    const int effect = randomImageEffect(random);
    // Successive identifiers are tried until one is not taken. Past the qint32 maximum, the loop
    // gives up with Overflow.
    for (;; ++candidate) {
        if (candidate > std::numeric_limits<qint32>::max())
            return Status::Overflow;
        Status s = images.addNew();
        // ID and Order both get the candidate number.
        const std::pair<const char *, QVariant> values[] = {
            {"ID", qlonglong(candidate)},
            {"FileName", *file},
            {"Collection", qlonglong(*collectionId)},
            {"Order", qlonglong(candidate)},
            {"Background", 0},
            {"Show", 1},
            {"Frame", 0},
            {"Shadow", 0},
            {"FrameNum", 0},
            {"Effect", effect},
        };
        // Each step runs only while every earlier one succeeded, so `s` carries the first failure.
        if (store::ok(s))
            s = setCaptions(images, captions);
        for (const auto &[field, value] : values) {
            if (store::ok(s))
                s = images.setField(QString::fromLatin1(field), value);
        }
        if (store::ok(s))
            s = images.update();
        // A duplicate key cancels the half-made record before the next addNew tries the following
        // identifier.
        if (s == Status::DuplicateKey) {
            images.cancelUpdate();
            continue;
        }
        if (!store::ok(s)) {
            images.cancelUpdate();
            return s;
        }
        if (id)
            *id = candidate;
        return Status::Ok;
    }
}

Status replaceImage(store::RecordSet &images, const QString &collection, const QString &path, const Captions &captions)
{
    // Only the current record is edited in place. Any failing step cancels the whole edit.
    if (!store::IsPrivateCollection(collection) || !hasCurrent(images))
        return Status::InvalidArgument;
    const auto file = fittingPath(images, path);
    if (!file)
        return Status::InvalidArgument;
    Status s = images.edit();
    if (store::ok(s))
        s = setCaptions(images, captions);
    if (store::ok(s))
        s = images.setField(QStringLiteral("FileName"), *file);
    // Order is set to the record's own ID, so the replaced picture takes the place its identifier
    // gives it.
    if (store::ok(s))
        s = images.setField(QStringLiteral("Order"), images.field(kId));
    if (store::ok(s))
        s = images.setField(QStringLiteral("Show"), 1);
    if (store::ok(s))
        s = images.update();
    if (!store::ok(s))
        images.cancelUpdate();
    return s;
}

Status writeCaptions(store::RecordSet &images, const QString &collection, const Captions &captions)
{
    if (!store::IsPrivateCollection(collection) || !hasCurrent(images))
        return Status::InvalidArgument;
    Status s = images.edit();
    if (store::ok(s))
        s = setCaptions(images, captions);
    if (store::ok(s))
        s = images.update();
    if (!store::ok(s))
        images.cancelUpdate();
    return s;
}

// Returns true only when a value was written. A null field or an unchanged value writes nothing
// and leaves the status Ok; for example, a field holding 3 with position 3 returns false without
// an edit.
bool writeListChoice(store::RecordSet &images, const QString &field, int position, Status *status)
{
    if (status)
        *status = Status::Ok;
    if (!hasCurrent(images))
        return false;
    const QVariant value = images.field(field);
    if (value.isNull() || value.toLongLong() == position)
        return false;
    Status s = images.edit();
    if (store::ok(s))
        s = images.setField(field, position);
    if (store::ok(s))
        s = images.update();
    if (!store::ok(s))
        images.cancelUpdate();
    if (status)
        *status = s;
    return store::ok(s);
}

Status moveToImage(store::RecordSet &images, qint64 id)
{
    if (!images.isOpen())
        return Status::NotOpen;
    // A lookup that finds nothing still returns Ok and sets noMatch, which is turned into
    // NoCurrentRecord below.
    const Status s = images.findFirst(QStringLiteral("ID = %1").arg(id));
    if (!store::ok(s))
        return s;
    return images.noMatch() || !hasCurrent(images) ? Status::NoCurrentRecord : Status::Ok;
}

Status applyBackground(store::RecordSet &images, qint64 backgroundId)
{
    if (!hasCurrent(images))
        return Status::NoCurrentRecord;
    Status s = images.edit();
    if (store::ok(s))
        s = images.setField(QStringLiteral("Background"), backgroundId);
    if (store::ok(s))
        s = images.update();
    if (!store::ok(s))
        images.cancelUpdate();
    return s;
}

QByteArray encodeBackground(const QImage &picture, QSize largestScreen)
{
    if (picture.isNull())
        return {};
    QImage image = picture;
    // Only a picture larger than the largest screen is reduced, keeping its aspect. For example,
    // 4000 × 3000 against 1920 × 1080 becomes 1440 × 1080; smaller pictures are left as they are.
    if (largestScreen.isValid() && !largestScreen.isEmpty()
        && (image.width() > largestScreen.width() || image.height() > largestScreen.height()))
        image = image.scaled(largestScreen, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Transparency is judged on the scaled picture, since that is what gets stored.
    const bool transparent = hasTransparency(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, transparent ? "png" : "jpeg");
    // JPEG at quality 90 drops the alpha channel; PNG keeps it. A failed write returns empty
    // bytes, which addBackground and replaceBackground refuse.
    if (!transparent) {
        writer.setQuality(90);
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(image))
        return {};
    return bytes;
}

Status addBackground(store::RecordSet &backgrounds, const QByteArray &bytes, qint64 *id)
{
    if (bytes.isEmpty() || !backgrounds.isOpen())
        return Status::InvalidArgument;
    // When no identifier is left, nothing is added and Overflow is returned.
    const auto next = store::nextIdentifier(backgrounds);
    if (!next)
        return Status::Overflow;
    Status s = backgrounds.addNew();
    if (store::ok(s))
        s = backgrounds.setField(kId, *next);
    if (store::ok(s))
        s = backgrounds.setBlob(QStringLiteral("Background"), bytes);
    if (store::ok(s))
        s = backgrounds.update();
    if (!store::ok(s)) {
        backgrounds.cancelUpdate();
        return s;
    }
    if (id)
        *id = *next;
    return s;
}

Status replaceBackground(store::RecordSet &backgrounds, qint64 id, const QByteArray &bytes)
{
    if (bytes.isEmpty() || !backgrounds.isOpen())
        return Status::InvalidArgument;
    Status s = backgrounds.findFirst(QStringLiteral("ID = %1").arg(id));
    // An identifier that is not found is reported as NoCurrentRecord without any edit.
    if (store::ok(s) && backgrounds.noMatch())
        return Status::NoCurrentRecord;
    if (store::ok(s))
        s = backgrounds.edit();
    if (store::ok(s))
        s = backgrounds.setBlob(QStringLiteral("Background"), bytes);
    if (store::ok(s))
        s = backgrounds.update();
    if (!store::ok(s))
        backgrounds.cancelUpdate();
    return s;
}

} // namespace library
