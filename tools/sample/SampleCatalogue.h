// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SampleDatabase.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

inline constexpr int LandscapesID = 1;
inline constexpr int PatternsID = 2;
inline constexpr int NatureID = 3;

// One picture of the sample content. A picture kept as a file has a path
// relative to the data folder; one held in the database has none; a photo
// that ships with the desktop is referenced where it lies and has no encoder.
struct PictureSpec
{
    ImageRow row;
    QString relativeFile;
    std::function<QByteArray()> encode;
    std::function<QImage()> paint; // raster pictures drawn by code; empty otherwise
};

struct BackgroundSpec
{
    int id;
    std::function<QByteArray()> encode;
    std::function<QImage()> paint;
};

struct SongSpec
{
    int id;
    int playlist;
    QString relativeFile;
    std::function<QByteArray()> encode;
};

struct Catalogue
{
    QList<std::pair<int, QString>> collections;
    QList<PictureSpec> pictures;
    QList<BackgroundSpec> backgrounds;
    QList<std::pair<int, QString>> playlists;
    QList<SongSpec> songs;
};

// Everything the generator writes. `dataDir` (absolute) makes the full paths
// stored in `FileName`; `photos` are the absolute paths of the Nature photos.
Catalogue sampleCatalogue(const QString &dataDir, const QStringList &photos);

// The desktop's nature photos, and its large elephants photo, where installed.
QStringList desktopPhotos();
