// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleTexts.h"

QByteArray webPage()
{
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Orvane - picture slide-show screen saver</title>
<style>
 body { font-family: sans-serif; margin: 0; background: #101830; color: #e8e8f0; }
 header { padding: 2em 3em; background: linear-gradient(#2a3a80, #101830); }
 h1 { margin: 0; font-size: 2.6em; letter-spacing: 0.05em; }
 main { padding: 1em 3em 3em; max-width: 52em; line-height: 1.5; }
 h2 { color: #ffd27a; border-bottom: 1px solid #44507a; }
 code { background: #24305a; padding: 0 0.3em; }
</style>
</head>
<body>
<header>
<h1>Orvane</h1>
<p>Version 2.0.3 &mdash; a picture slide-show screen saver</p>
</header>
<main>
<h2>What it does</h2>
<p>When your computer rests, Orvane fills the screen with your pictures: each one laid over a background,
brought in with one of 113 transition effects, framed in one of 64 frame styles and captioned with its
title, artist and model, while music from a playlist of MIDI and wave files plays.</p>
<h2>Getting started</h2>
<ul>
 <li>Open the settings to choose effects, frames, backgrounds, the caption line and the music.</li>
 <li>The <em>Collection Editor</em> shows every picture as the show presents it; the Private Collection
 takes pictures of your own, up to fourteen in all.</li>
 <li>The <em>Timeline Editor</em> chooses which pictures take part in the show and in which order.</li>
 <li>The <em>Background Browser</em> keeps the background pictures; the <em>Playlist Editor</em> the songs.</li>
</ul>
<h2>The sample content</h2>
<p>This installation comes with three collections &mdash; Landscapes, Patterns &amp; Fractals and Nature &mdash;
ten backgrounds and two playlists. The landscapes, fractals, patterns, backgrounds and music were all made by
the Orvane sample generator; the nature photographs come from the MATE desktop backgrounds.</p>
<h2>Theme packs</h2>
<p>More collections are described under <em>Theme Packs</em> in the settings dialog.</p>
</main>
</body>
</html>
)");
}

QByteArray themePackCatalogue()
{
    return QByteArrayLiteral(
        "ORVANE THEME PACKS\n"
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
