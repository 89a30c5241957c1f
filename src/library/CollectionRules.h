// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The decisions of the Collection Editor and its helpers that need no
// screen: where the preview's picture goes, when pictures may be added,
// how a chosen file becomes a stored path, how caption texts are cut.
namespace library {

// Most pictures a private collection may hold.
inline constexpr int kMaxPrivatePictures = 15;

// Size and place of the preview picture inside an area of `area`: 95 % of
// the scale at which the tighter side fits (small pictures are enlarged,
// large ones reduced), at least one pixel a side, centred. No value for an
// empty picture or area (a failed load), which then shows nothing.
std::optional<QRect> FitPreviewPicture(QSize area, QSize picture);

// The slider's maximum for a collection of `count` pictures: count − 1, but
// 1 while it holds fewer than two (an empty collection and a single picture
// look the same to the slider).
int sliderMaximumFor(int count);

// "Add Image" is open in a private collection that holds fewer than 15
// pictures; "Replace Image" in a private collection with a current picture.
bool canAddImage(const QString &collectionBoundValue, int pictureCount);
bool canReplaceImage(const QString &collectionBoundValue, bool hasCurrentPicture);

// Leading and trailing blanks trimmed, cut to the field's declared length.
QString trimToField(const QString &text, int declaredLength);

// The full path of a chosen file: the folder, a separator unless the folder
// ends with one, the name; blanks around the whole trimmed. No value when
// the name is empty or the path is longer than the field holds (a path
// cut short would name another file).
std::optional<QString> joinChosenPath(const QString &folder, const QString &name, int declaredLength);

// The file chooser's type list, in order, and the pattern of an entry:
// the text between the first "(" and the first ")" ("*.bmp").
QStringList fileTypeEntries();
QString patternOfTypeEntry(const QString &entry);
// True when the text typed as a file name is a pattern (holds * or ?).
bool isWildcard(const QString &name);

// Why a file cannot be stored as a picture, or an empty text when it can:
// it must exist, be a regular file and be readable. Whether its content is
// a picture is the decoder's to say.
QString pictureFileProblem(const QString &path);

// The message shown for a chosen file that cannot be stored.
QString pictureFileMessage(const QString &path, const QString &problem);

} // namespace library
