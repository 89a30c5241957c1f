// SPDX-License-Identifier: GPL-3.0-or-later
// Built into the program and into the Exiv2 module alike.
#include "PhotoMetadata.h"

#include <QStringDecoder>

namespace folders {

namespace {

// U+FFFD, the mark a failed UTF-8 decode leaves, counts as an edge character, so broken bytes at
// either end are trimmed along with blanks and controls.
bool isEdge(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c == QChar(0xFFFD);
}

QString trimmed(QString text)
{
    // NULs are dropped everywhere in the text, not only at the ends, before the edges are scanned.
    text.remove(QChar(0));
    qsizetype begin = 0, end = text.size();
    while (begin < end && isEdge(text.at(begin)))
        ++begin;
    while (end > begin && isEdge(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString metadataText(const QByteArray &bytes, bool utf8)
{
    if (bytes.isEmpty())
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // Where the format promises UTF-8, bad bytes stay as U+FFFD instead of falling back to
    // Latin-1.
    if (decoder.hasError() && !utf8)
        text = QString::fromLatin1(bytes);
    text = trimmed(text);
    return text.isEmpty() ? QString() : text;
}

} // namespace folders
