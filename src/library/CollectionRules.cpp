// SPDX-License-Identifier: GPL-3.0-or-later
#include "CollectionRules.h"

#include "store/Schema.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace library {

// For an area of 400 × 300 and a picture of 800 × 600, both ratios are 0.5, so the scale is 0.475.
// The picture becomes 380 × 285 and is placed at (10, 7); the 15 spare rows split by integer
// division, leaving the odd one at the bottom.
std::optional<QRect> FitPreviewPicture(QSize area, QSize picture)
{
    // QSize::isEmpty is true when either side is zero or negative, so a zero scale or a division
    // by zero never happens.
    if (picture.isEmpty() || area.isEmpty())
        return std::nullopt;
    // A fixed share of the fitting scale keeps the same margin for a
    // thumbnail and a 24-megapixel photo alike.
    const double scale
        = 0.95 * std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
    // The floor of one pixel matters for very thin pictures. A 10000 × 1 picture in a 100 × 100
    // area scales to 0.0095, which rounds its height to 0, so it is kept at 1.
    const int w = std::max(1, int(std::nearbyint(picture.width() * scale)));
    const int h = std::max(1, int(std::nearbyint(picture.height() * scale)));
    return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

int sliderMaximumFor(int count)
{
    // 0 and 1 both give 1; 5 pictures give 4.
    return count >= 2 ? count - 1 : 1;
}

bool canAddImage(const QString &collectionBoundValue, int pictureCount)
{
    return store::IsPrivateCollection(collectionBoundValue) && pictureCount < kMaxPrivatePictures;
}

bool canReplaceImage(const QString &collectionBoundValue, bool hasCurrentPicture)
{
    return store::IsPrivateCollection(collectionBoundValue) && hasCurrentPicture;
}

QString trimToField(const QString &text, int declaredLength)
{
    // QString::left returns the whole string for a negative count, so the length is clamped to 0
    // to give an empty text instead.
    return text.trimmed().left(std::max(0, declaredLength));
}

std::optional<QString> joinChosenPath(const QString &folder, const QString &name, int declaredLength)
{
    // A name made only of blanks counts as empty.
    if (name.trimmed().isEmpty())
        return std::nullopt;
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The trim comes after the join, so it removes blanks before the folder and after the name but
    // keeps any between them.
    path = (path + name).trimmed();
    // The length is checked on the trimmed path.
    if (path.size() > declaredLength)
        return std::nullopt;
    return path;
}

QStringList fileTypeEntries()
{
    return {QStringLiteral("Bitmap (*.bmp)"),  QStringLiteral("JPEG (*.jpg)"), QStringLiteral("PCX (*.pcx)"),
            QStringLiteral("TIF 5.0 (*.tif)"), QStringLiteral("WMF (*.wmf)"),  QStringLiteral("All (*.*)")};
}

QString patternOfTypeEntry(const QString &entry)
{
    QString text = entry;
    // For "Bitmap (*.bmp)", the text is cut before ")" to give "Bitmap (*.bmp", then taken after
    // "(" to give "*.bmp". An entry with no parentheses comes back whole.
    const int close = text.indexOf(QLatin1Char(')'));
    if (close >= 0)
        text.truncate(close);
    const int open = text.indexOf(QLatin1Char('('));
    return open >= 0 ? text.mid(open + 1) : text;
}

bool isWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QString pictureFileProblem(const QString &path)
{
    const QFileInfo info(path);
    // The empty path is tested first because QFileInfo of an empty path is not a real file.
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("The file does not exist.");
    if (!info.isFile())
        return QStringLiteral("It is not a plain file.");
    if (!info.isReadable())
        return QStringLiteral("It cannot be read.");
    return {};
}

QString pictureFileMessage(const QString &path, const QString &problem)
{
    // The path, the problem and the closing sentence go on three lines separated by CR LF.
    return QStringLiteral("%1\r\n%2\r\nNothing was stored.").arg(path, problem);
}

} // namespace library
