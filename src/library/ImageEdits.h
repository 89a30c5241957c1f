// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Status.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

#include <optional>

class RandomSource;

namespace store {
class RecordSet;
}

// The writes of the Collection Editor and the Background Browser, as plain
// functions over the store's record sets, so that every rule is checked by
// the function that writes rather than by the button that calls it.
namespace library {

// The three caption texts in the marquee editor's order of boxes.
struct Captions
{
    QString artist;
    QString model;
    QString title;
    bool operator==(const Captions &) const = default;
};

// The captions of the current record ("" for a null field).
Captions captionsOf(const store::RecordSet &images);

// A random effect for a new picture: 1 to 113.
int randomImageEffect(RandomSource &random);

// Adds a picture file to the private collection `collection` (bound value
// text) that `images` holds: the first identifier is the collection's ID
// (empty collection) or the ID plus the slider's maximum, raised while the
// store refuses it as taken; `Order` follows the identifier written. Refused
// (InvalidArgument) for a collection that is not private, one that is full,
// or a path that does not fit the field. The new ID goes to *id.
store::Status addImage(store::RecordSet &images, const QString &collection, int sliderMaximum, const QString &path,
                       const Captions &captions, RandomSource &random, qint64 *id = nullptr);

// Rewrites the current picture's file and captions and puts it back into the
// show (`Order` = `ID`); effect, frame and background stay.
store::Status replaceImage(store::RecordSet &images, const QString &collection, const QString &path,
                           const Captions &captions);

// Writes the caption texts of the current picture (private collections only).
store::Status writeCaptions(store::RecordSet &images, const QString &collection, const Captions &captions);

// The effect and frame lists: writes `position` into `field` of the current
// picture unless there is none, the field is null, or it already holds that
// value. True when something was written; `status` gets the write's status
// (Ok when nothing was to be written).
bool writeListChoice(store::RecordSet &images, const QString &field, int position, store::Status *status = nullptr);

// Makes picture `id` the current record; NoCurrentRecord when it is not in
// the set (so a write never lands on a neighbour).
store::Status moveToImage(store::RecordSet &images, qint64 id);

// Gives the current picture the background `backgroundId`.
store::Status applyBackground(store::RecordSet &images, qint64 backgroundId);

// A background picture as it is kept in the database: scaled down to fit
// `largestScreen` (never enlarged), JPEG at quality 90, or PNG when the
// picture has transparency. Empty for a null picture.
QByteArray encodeBackground(const QImage &picture, QSize largestScreen);

// Adds a background row holding `bytes` with the next identifier (1 for an
// empty table). Refuses empty bytes: a background always has a picture.
store::Status addBackground(store::RecordSet &backgrounds, const QByteArray &bytes, qint64 *id = nullptr);

// Replaces the picture of background `id`; empty bytes are refused, so a
// stored background is never wiped.
store::Status replaceBackground(store::RecordSet &backgrounds, qint64 id, const QByteArray &bytes);

} // namespace library
