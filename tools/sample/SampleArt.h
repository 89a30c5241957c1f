// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>

#include <complex>
#include <cstdint>

// The pictures and background textures of the sample content, drawn by code.
// Every painter is a pure function of its style and size.

struct LandscapeStyle
{
    QColor skyTop, skyHorizon;
    QColor sunColour;
    QPointF sun;          // relative to the picture
    double sunRadius = 0; // relative to the height; 0: no sun
    bool moon = false;
    bool stars = false;
    bool aurora = false;
    int clouds = 0;
    int layers = 4;
    QColor farColour, nearColour;
    bool snowCaps = false;
    QColor snowColour = QColor(245, 248, 255);
    double horizon = 0.62; // where the nearest hills meet the water or the ground
    double water = 0;      // share of the height covered by water
    QColor waterTint;
    bool trees = false;
    double roughness = 1.0;
    uint32_t seed = 1;
};

QImage paintLandscape(const LandscapeStyle &style, QSize size);

struct FractalStyle
{
    bool julia = false;
    std::complex<double> c; // the Julia constant
    QPointF centre;
    double width = 3.5; // of the view in the complex plane
    int maxIterations = 300;
    QList<QColor> stops; // a cyclic gradient; the last stop wraps to the first
    double bandsPerEscape = 0.05;
    QColor inside = Qt::black;
};

// An 8-bit picture with its own 256-colour table, so it also suits the
// palette PCX format without quantising.
QImage paintFractal(const FractalStyle &style, QSize size);

QImage paintPlasma(QSize size, const QList<QColor> &stops, uint32_t seed);
QImage paintStarTiles(QSize size);
QImage paintHoneycomb(QSize size, uint32_t seed);
QImage paintStarfield(QSize size, uint32_t seed);
QImage paintRipples(QSize size);
QImage paintSpirograph(QSize size);
QImage paintRoses(QSize size, uint32_t seed);
QImage paintSnowflake(QSize size);

enum class Texture { Marble, Wood, Paper, Twilight, Linen, Velvet, Clouds, Slate, Parchment, Dawn };

QImage paintBackground(Texture texture, QSize size, uint32_t seed);

// Colour at t in [0, 1) of a cyclic gradient through the stops.
QColor cyclicColour(const QList<QColor> &stops, double t);
