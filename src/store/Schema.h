// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace store {

inline constexpr int PrivateCollectionID = 65000;
inline constexpr int SecondPrivateCollectionID = 65001;

// A collection is private when the identifier chosen in a list, as text, is
// one of the two private identifiers.
inline bool IsPrivateCollection(const QString &boundValue)
{
    return boundValue == QLatin1String("65000") || boundValue == QLatin1String("65001");
}

// Declared lengths of the text fields. Editors cut typed text to these
// (RecordSet::fieldSize reads them back from the database file, so a
// database made elsewhere keeps its own lengths).
inline constexpr int CollectionNameLength = 50;
inline constexpr int PlaylistNameLength = 50;
inline constexpr int ImageFileNameLength = 255; // Windows paths stay below MAX_PATH
inline constexpr int ImageTitleLength = 80;
inline constexpr int ImageArtistLength = 50;
inline constexpr int ImageModelLength = 50;
inline constexpr int SongFileNameLength = 255;

// The five tables. `ID` is an INTEGER PRIMARY KEY (SQLite's row id, so a
// second row with the same ID is refused and a table reads in ID order).
// Yes/no fields hold 1 and 0. Binary fields come last in their row so that
// reading the other fields never touches the picture's overflow pages.
inline constexpr const char *SchemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS Collections ("
    " ID INTEGER PRIMARY KEY,"
    " Name VARCHAR(50))",

    "CREATE TABLE IF NOT EXISTS Images ("
    " ID INTEGER PRIMARY KEY,"
    " Collection INTEGER,"
    " [Order] INTEGER,"
    " Show INTEGER," // yes/no, kept in step with [Order]
    " FileName VARCHAR(255),"
    " Title VARCHAR(80),"
    " Artist VARCHAR(50),"
    " Model VARCHAR(50),"
    " Effect SMALLINT,"   // 0..113
    " FrameNum SMALLINT," // 0..64
    " Background INTEGER,"
    " Frame INTEGER,"  // yes/no
    " Shadow INTEGER," // yes/no
    " Image BLOB)",
    "CREATE INDEX IF NOT EXISTS ImagesCollection ON Images (Collection)",

    "CREATE TABLE IF NOT EXISTS Backgrounds ("
    " ID INTEGER PRIMARY KEY,"
    " Background BLOB)",

    "CREATE TABLE IF NOT EXISTS Playlists ("
    " ID INTEGER PRIMARY KEY,"
    " Name VARCHAR(50))",

    "CREATE TABLE IF NOT EXISTS Songs ("
    " ID INTEGER PRIMARY KEY,"
    " PlaylistID INTEGER,"
    " FileName VARCHAR(255))",
    "CREATE INDEX IF NOT EXISTS SongsPlaylist ON Songs (PlaylistID)",
};

inline const QStringList &tableNames()
{
    static const QStringList names{QStringLiteral("Collections"), QStringLiteral("Images"),
                                   QStringLiteral("Backgrounds"), QStringLiteral("Playlists"), QStringLiteral("Songs")};
    return names;
}

} // namespace store
