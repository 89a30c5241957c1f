// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShowLogic.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace show {

namespace {

// A stored number as a whole number; outside data may hold anything.
std::optional<qlonglong> wholeNumber(const QVariant &value)
{
    // A null or non-numeric value gives no number, so callers leave the backgrounds where they
    // are.
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool noCurrentRecord(const Records &r)
{
    return r.bof() || r.eof();
}

} // namespace

QString imageQuery(int displaySequence)
{
    // Sequence 0 orders by ID and 2 by the Order column; any other value leaves the order to the
    // query, and sequence 1 draws at random.
    switch (displaySequence) {
    case 0: return QStringLiteral("SELECT * From Images WHERE [Order] > 0 ORDER BY [ID]");
    case 2: return QStringLiteral("SELECT * From Images WHERE [Order] > 0 ORDER BY [Order]");
    default: return QStringLiteral("SELECT * From Images WHERE [Order] > 0");
    }
}

QString songQuery(qint32 playlist)
{
    return QStringLiteral("SELECT * from Songs WHERE [PlaylistID] =") + QString::number(playlist);
}

int drawIndex(RandomSource &random, int lastIndex)
{
    // For example, a draw of 0.5 with lastIndex 5 gives 2.5, which rounds to 2.
    return static_cast<int>(roundHalfEven(random.uniform() * lastIndex));
}

int drawIndexNoRepeat(RandomSource &random, int lastIndex, qint32 &last)
{
    int index = drawIndex(random, lastIndex);
    // With lastIndex 0 only index 0 is possible, so without this guard the loop would never end.
    while (index == last && lastIndex > 0)
        index = drawIndex(random, lastIndex);
    last = index;
    return index;
}

int lastIndexOf(Records &records)
{
    records.moveLast();
    const int last = records.recordCount() - 1;
    records.moveFirst();
    // An empty query counts 0, giving -1; the max keeps any lower result at -1.
    return std::max(last, -1);
}

void positionFirstImage(Records &pics, Records &backs, int displaySequence, int lastImageIndex, RandomSource &random)
{
    // With no pictures, neither cursor is moved.
    if (lastImageIndex < 0)
        return;
    if (displaySequence == 1) {
        pics.moveFirst();
        pics.move(drawIndex(random, lastImageIndex));
    }
    const QVariant background = pics.field(QStringLiteral("Background"));
    if (background.isNull()) {
        // A picture without a background number uses background ID 0. A non-numeric value leaves
        // the backgrounds cursor unmoved.
        backs.findFirst(QStringLiteral("ID =0"));
    } else if (const auto id = wholeNumber(background)) {
        backs.findFirst(QStringLiteral("ID =") + QString::number(*id));
    }
}

void MoveToNextImage(Records &pics, Records &backs, int displaySequence, int lastImageIndex, ShowMemory &memory,
                     RandomSource &random)
{
    if (lastImageIndex < 0)
        return;
    if (displaySequence == 1) {
        pics.moveFirst();
        // The draw avoids the image shown last, held in ShowMemory, so it also holds across runs.
        pics.move(drawIndexNoRepeat(random, lastImageIndex, memory.LastRandomImage));
    } else {
        pics.moveNext();
        if (pics.eof())
            pics.moveFirst();
    }
    // If the cursor is still off a record, for example because rows went away, it goes to the
    // first. If that fails too, the query is re-run.
    if (noCurrentRecord(pics)) {
        pics.moveFirst();
        if (noCurrentRecord(pics))
            pics.refresh();
    }
    // No background number: the slide keeps the previous background.
    if (const auto id = wholeNumber(pics.field(QStringLiteral("Background"))))
        backs.findFirst(QStringLiteral("ID=") + QString::number(*id));
}

bool tickBringsSlide(ShowMemory &memory, int delay, bool mouseMoved)
{
    // Saturates rather than wrapping when a refused password keeps the show
    // on one slide for many hours.
    if (memory.ElapsedTicks < std::numeric_limits<qint16>::max())
        ++memory.ElapsedTicks;
    // The tick is still counted when the mouse moved, but no slide is due.
    if (mouseMoved)
        return false;
    // With delay 5, ticks 1 to 4 return false; the 5th returns true and resets the count to 0.
    if (memory.ElapsedTicks >= delay) {
        memory.ElapsedTicks = 0;
        return true;
    }
    return false;
}

std::optional<SongChoice> PlayNextSong(Records &songs, const MusicOptions &options, int lastSongIndex,
                                       bool windowVisible, ShowMemory &memory, RandomSource &random)
{
    // With no songs, or no current song, the cursor stays where it is and nothing plays.
    if (lastSongIndex < 0 || (songs.bof() && songs.eof()))
        return std::nullopt;
    const QVariant current = songs.field(QStringLiteral("FileName"));
    if (current.isNull() || current.toString().isEmpty())
        return std::nullopt;

    // Any non-zero PlayOrder plays in order; 0 draws at random without repeating the last song.
    const bool inOrder = options.PlayOrder != 0;
    auto drawSong = [&] {
        songs.moveFirst();
        songs.move(drawIndexNoRepeat(random, lastSongIndex, memory.LastRandomSong));
    };
    if (inOrder)
        songs.moveNext();
    else
        drawSong();
    // With the window hidden, the cursor has already moved, but nothing is played.
    if (!windowVisible)
        return std::nullopt;
    // At the end, a random pick draws again. In order, PlayOnce stops there; otherwise play wraps
    // to the first song.
    if (songs.eof()) {
        if (!inOrder)
            drawSong();
        else if (options.PlayOnce)
            return std::nullopt;
        else
            songs.moveFirst();
    }
    SongChoice choice;
    choice.fileName = songs.field(QStringLiteral("FileName")).toString();
    // Any file name containing "WAV" in any case is played as a wave, e.g. "a.wav" gives 0 and
    // "a.mid" gives 1.
    choice.kind = choice.fileName.toUpper().contains(QLatin1String("WAV")) ? 0 : 1;
    return choice;
}

bool CheckForEnd(QPoint cursor, QPoint &lastAccepted)
{
    // The first call only records the position and never ends the show.
    if (lastAccepted.isNull()) {
        lastAccepted = cursor;
        return false;
    }
    // For example, from (100,100) a move to (105,104) is carried along, while (105,106) ends the
    // show because dy is 6.
    if (std::abs(cursor.x() - lastAccepted.x()) < 6 && std::abs(cursor.y() - lastAccepted.y()) < 6) {
        lastAccepted = cursor;
        return false;
    }
    return true;
}

} // namespace show
