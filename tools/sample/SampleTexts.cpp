// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleTexts.h"

QByteArray themePackCatalogue()
{
    // The text is fixed ASCII with bare "\n" line endings and a final newline. The pack rows are
    // padded with spaces into columns that line up only in a monospaced view, so widening a name
    // means re-padding every row.
    return QByteArrayLiteral("ORVANE THEME PACKS\n"
                             "==================\n"
                             "\n"
                             "Each theme pack adds a collection of pictures with their effects, frames,\n"
                             "backgrounds and captions, and a playlist to go with them.\n"
                             "\n"
                             "TP-01  Mountain Light      24 landscapes from dawn to starlight, 3 songs\n"
                             "TP-02  Deep Fractals       30 zooms into the Mandelbrot and Julia sets, 2 songs\n"
                             "TP-03  Ocean Moods         20 coasts, harbours and open water, 4 wave sounds\n"
                             "TP-04  Tiles of the World  28 patterns after mosaics, quilts and carpets\n"
                             "TP-05  Night Skies         18 star fields, auroras and moonrises, 2 songs\n"
                             "TP-06  Classical Evenings  12 favourite melodies as MIDI files\n"
                             "\n"
                             "Install a pack by copying its folder beside ORV.MDB and adding its\n"
                             "collection with the Collection Editor.\n");
}
