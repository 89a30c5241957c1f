// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

struct ImageRow
{
    int id = 0;
    int collection = 0;
    QString fileName; // empty: the picture is held in `image`
    QByteArray image;
    QString title, artist, model;
    int effect = 0;
    int frameNum = 0;
    int background = 0;
};

// Writes the sample rows into a new database file with the program's schema,
// in one transaction. Every value goes in through bound parameters.
class SampleDatabase
{
public:
    SampleDatabase() = default;
    ~SampleDatabase();
    SampleDatabase(const SampleDatabase &) = delete;
    SampleDatabase &operator=(const SampleDatabase &) = delete;

    bool create(const QString &path);
    bool addCollection(int id, const QString &name);
    // `Order` = `ID` and `Show` on: every sample picture takes part in the show.
    bool addImage(const ImageRow &row);
    bool addBackground(int id, const QByteArray &picture);
    bool addPlaylist(int id, const QString &name);
    bool addSong(int id, int playlistId, const QString &fileName);
    bool commit();

    QString error() const { return m_error; }

private:
    bool exec(const char *sql);
    bool fail();

    sqlite3 *m_db = nullptr;
    QString m_error;
};
