// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleCatalogue.h"

#include "PcxWriter.h"
#include "SampleArt.h"
#include "SampleMusic.h"
#include "SampleVectors.h"
#include "store/Schema.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

namespace {

// Written as the artist of every painted and vector picture.
const QString Studio = QStringLiteral("Orvane Studio");

// Returns empty bytes when the writer fails, which the callers treat as a failed encode. A quality
// of -1 leaves the writer's default.
QByteArray encodeWith(const QImage &img, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (qstrcmp(format, "tif") == 0)
        writer.setCompression(1); // LZW keeps the file small without loss
    // An 8-bit indexed image, as from `paintFractal`, is widened to 32-bit RGB before these
    // writers see it.
    QImage out = img.format() == QImage::Format_Indexed8 ? img.convertToFormat(QImage::Format_RGB32) : img;
    // 96 dpi, a screen's resolution, whatever the machine that made the file.
    out.setDotsPerMeterX(3780);
    // 96 dpi ÷ 0.0254 m per inch ≈ 3779.5, rounded to 3780 dots per metre.
    out.setDotsPerMeterY(3780);
    return writer.write(out) ? bytes : QByteArray();
}

// How a picture is kept: as a file of one of the chooser's kinds, or held in
// the database as PNG or JPEG bytes.
enum class Keep { Bmp, Jpeg, Pcx, Tif, Png, StoredPng, StoredJpeg };

// Returns a closure, so painting happens only when a pool task calls it. PCX gets the image
// unconverted, so an 8-bit fractal keeps its own colour table.
std::function<QByteArray()> encoder(std::function<QImage()> paint, Keep keep)
{
    return [paint, keep]() -> QByteArray {
        const QImage img = paint();
        switch (keep) {
        case Keep::Bmp: return encodeWith(img, "bmp");
        case Keep::Jpeg:
        case Keep::StoredJpeg: return encodeWith(img, "jpg", 88);
        case Keep::Pcx: return encodePcx(img);
        case Keep::Tif: return encodeWith(img, "tif");
        case Keep::Png:
        case Keep::StoredPng: return encodeWith(img, "png");
        }
        // Reached only for a value outside the enum; the empty result is then reported as a failed
        // encode.
        return {};
    };
}

// Stored kinds get no extension because they never become files.
QString extension(Keep keep)
{
    switch (keep) {
    case Keep::Bmp: return QStringLiteral(".bmp");
    case Keep::Jpeg: return QStringLiteral(".jpg");
    case Keep::Pcx: return QStringLiteral(".pcx");
    case Keep::Tif: return QStringLiteral(".tif");
    case Keep::Png: return QStringLiteral(".png");
    default: return {};
    }
}

bool isStored(Keep keep)
{
    return keep == Keep::StoredPng || keep == Keep::StoredJpeg;
}

// Spreads effects, frame styles and backgrounds over the pictures so the
// show presents a varied mix; every ninth picture has no background.
struct Variety
{
    // One counter shared by every picture in catalogue order, photos included, so each picture's
    // values depend on its position. For k = 4: effect 1 + (188 + 5) % 113 = 81, frame 1 + (116 +
    // 3) % 64 = 56, background 0 because 4 % 9 == 4. For k = 0: effect 6, frame 4, background 1.
    int k = 0;
    void apply(ImageRow &row)
    {
        row.effect = 1 + (k * 47 + 5) % 113;
        row.frameNum = 1 + (k * 29 + 3) % 64;
        // The range 1 to 10 matches the ten background ids that `sampleCatalogue` numbers from 1.
        row.background = (k % 9 == 4) ? 0 : 1 + (k * 3) % 10;
        ++k;
    }
};

// Holds references to the catalogue and to the data folder string, so it must not outlive either.
// In `sampleCatalogue` both outlive it.
struct Adder
{
    Catalogue &cat;
    const QString &dataDir;
    Variety variety;

    void picture(int id, int collection, const QString &title, const QString &model, Keep keep, const QString &baseName,
                 std::function<QImage()> paint)
    {
        PictureSpec entry;
        // The third and fourth fields, the file name and the stored bytes, start empty. The file
        // name is set below only for kinds kept as files.
        entry.row = {id, collection, {}, {}, title, Studio, model};
        variety.apply(entry.row);
        entry.paint = paint;
        // `paint` is copied into the entry before it is moved into the encoder; the reverse order
        // would leave the entry with an empty function.
        entry.encode = encoder(std::move(paint), keep);
        if (!isStored(keep)) {
            entry.relativeFile = QStringLiteral("Pictures/") + baseName + extension(keep);
            // An absolute path built from the root the catalogue was made for, not from the work
            // folder.
            entry.row.fileName = dataDir + QLatin1Char('/') + entry.relativeFile;
        }
        cat.pictures.append(entry);
    }

    void vector(int id, int collection, const QString &title, const QString &model, const QString &baseName,
                std::function<QByteArray()> encode)
    {
        PictureSpec entry;
        entry.row = {id, collection, {}, {}, title, Studio, model};
        variety.apply(entry.row);
        // Metafiles are always kept as files, never stored in the database.
        entry.relativeFile = QStringLiteral("Pictures/") + baseName + QStringLiteral(".wmf");
        entry.row.fileName = dataDir + QLatin1Char('/') + entry.relativeFile;
        entry.encode = std::move(encode);
        cat.pictures.append(entry);
    }
};

// Sets only the sky, the ridge colours and the seed; every other field keeps its default from
// `LandscapeStyle`.
LandscapeStyle landscape(QColor top, QColor horizon, QColor far, QColor near, uint32_t seed)
{
    LandscapeStyle s;
    s.skyTop = top;
    s.skyHorizon = horizon;
    s.farColour = far;
    s.nearColour = near;
    s.seed = seed;
    return s;
}

// Takes the style by value and returns the changed copy, so calls can be nested inside a
// declaration.
LandscapeStyle withSun(LandscapeStyle s, QPointF at, double radius, QColor colour, bool moon = false)
{
    s.sun = at;
    s.sunRadius = radius;
    s.sunColour = colour;
    s.moon = moon;
    return s;
}

void addLandscapes(Adder &add)
{
    const QSize wide(1600, 1000);
    // The inner closure copies the style and the size, so each picture keeps the style as it stood
    // when `add.picture` was called.
    auto paint = [](LandscapeStyle s, QSize size) { return [s, size] { return paintLandscape(s, size); }; };
    const QString model = QStringLiteral("Layered ridges, painted by code");

    // Ids 101 to 112, spread across every `Keep` kind and a metafile, so that each file format
    // appears among the landscapes.
    LandscapeStyle alpine = withSun(landscape({40, 60, 120}, {250, 185, 145}, {125, 115, 155}, {35, 60, 45}, 11),
                                    {0.3, 0.4}, 0.035, {255, 200, 140});
    alpine.snowCaps = true;
    alpine.layers = 5;
    alpine.trees = true;
    alpine.clouds = 4;
    add.picture(101, LandscapesID, QStringLiteral("Alpine Dawn"), model, Keep::Jpeg, QStringLiteral("AlpineDawn"),
                paint(alpine, wide));

    LandscapeStyle lake = withSun(landscape({60, 40, 110}, {255, 145, 75}, {135, 80, 120}, {40, 25, 50}, 23),
                                  {0.62, 0.5}, 0.045, {255, 170, 80});
    lake.water = 0.36;
    lake.waterTint = QColor(60, 40, 80);
    add.picture(102, LandscapesID, QStringLiteral("Sunset over the Lake"), QStringLiteral("Water mirror study"),
                Keep::Bmp, QStringLiteral("SunsetLake"), paint(lake, QSize(1280, 800)));

    // The final `true` makes the sun a moon, in the moonlit colour given.
    LandscapeStyle fjord = withSun(landscape({5, 8, 28}, {35, 55, 95}, {45, 55, 85}, {10, 12, 25}, 37), {0.75, 0.2},
                                   0.04, {230, 230, 210}, true);
    fjord.stars = true;
    fjord.water = 0.3;
    fjord.waterTint = QColor(10, 20, 45);
    fjord.snowCaps = true;
    fjord.snowColour = QColor(190, 200, 225);
    add.picture(103, LandscapesID, QStringLiteral("Moonlit Fjord"), QStringLiteral("Night scene, 24-bit PCX"),
                Keep::Pcx, QStringLiteral("MoonlitFjord"), paint(fjord, wide));

    LandscapeStyle aurora = landscape({3, 6, 22}, {20, 45, 70}, {40, 55, 80}, {8, 12, 20}, 41);
    aurora.stars = true;
    aurora.aurora = true;
    aurora.snowCaps = true;
    aurora.snowColour = QColor(170, 210, 200);
    aurora.trees = true;
    aurora.layers = 3;
    add.picture(104, LandscapesID, QStringLiteral("Northern Lights"), QStringLiteral("Aurora over the pines"),
                Keep::Tif, QStringLiteral("NorthernLights"), paint(aurora, wide));

    LandscapeStyle misty = withSun(landscape({150, 170, 190}, {228, 228, 222}, {175, 185, 195}, {50, 80, 60}, 53),
                                   {0.7, 0.3}, 0.03, {255, 250, 230});
    misty.layers = 6;
    misty.trees = true;
    misty.roughness = 0.7;
    add.picture(105, LandscapesID, QStringLiteral("Misty Valley"), QStringLiteral("Six layers of haze"),
                Keep::StoredJpeg, {}, paint(misty, wide));

    LandscapeStyle mesa = withSun(landscape({60, 120, 200}, {240, 205, 155}, {205, 135, 95}, {150, 70, 40}, 67),
                                  {0.82, 0.15}, 0.03, {255, 250, 210});
    mesa.layers = 3;
    mesa.roughness = 0.8;
    mesa.clouds = 2;
    add.picture(106, LandscapesID, QStringLiteral("Desert Mesa"), QStringLiteral("Red rock at noon"), Keep::StoredJpeg,
                {}, paint(mesa, wide));

    LandscapeStyle glacier = landscape({70, 130, 200}, {205, 228, 242}, {140, 160, 190}, {60, 80, 100}, 71);
    glacier.water = 0.3;
    glacier.waterTint = QColor(40, 90, 120);
    glacier.snowCaps = true;
    glacier.clouds = 5;
    add.picture(107, LandscapesID, QStringLiteral("Glacier Bay"), QStringLiteral("Ice and still water"), Keep::Png,
                QStringLiteral("GlacierBay"), paint(glacier, wide));

    LandscapeStyle autumn = landscape({90, 140, 210}, {242, 222, 182}, {175, 125, 95}, {125, 60, 20}, 83);
    autumn.layers = 5;
    autumn.trees = true;
    autumn.roughness = 0.6;
    autumn.clouds = 3;
    add.picture(108, LandscapesID, QStringLiteral("Autumn Hills"), QStringLiteral("Rolling hills in October"),
                Keep::StoredPng, {}, paint(autumn, QSize(1440, 900)));

    LandscapeStyle coast = withSun(landscape({40, 50, 110}, {242, 125, 110}, {95, 60, 100}, {40, 30, 60}, 97),
                                   {0.2, 0.55}, 0.05, {255, 135, 90});
    coast.layers = 2;
    coast.roughness = 0.6;
    coast.water = 0.42;
    coast.waterTint = QColor(50, 40, 80);
    add.picture(109, LandscapesID, QStringLiteral("Evening Coast"), QStringLiteral("Low sun over the sea"), Keep::Jpeg,
                QStringLiteral("EveningCoast"), paint(coast, QSize(1920, 1080)));

    LandscapeStyle highland = withSun(landscape({110, 160, 220}, {250, 236, 205}, {125, 150, 140}, {60, 100, 50}, 101),
                                      {0.85, 0.3}, 0.03, {255, 240, 200});
    highland.clouds = 6;
    highland.roughness = 0.75;
    add.picture(110, LandscapesID, QStringLiteral("Highland Morning"), QStringLiteral("Green ridges, light clouds"),
                Keep::StoredJpeg, {}, paint(highland, wide));

    LandscapeStyle volcano = landscape({30, 20, 50}, {235, 95, 50}, {95, 40, 50}, {30, 15, 20}, 113);
    volcano.layers = 3;
    volcano.roughness = 1.3;
    volcano.stars = true;
    add.picture(111, LandscapesID, QStringLiteral("Volcano at Dusk"), QStringLiteral("Fire-lit sky"), Keep::StoredJpeg,
                {}, paint(volcano, QSize(1024, 768)));

    add.vector(112, LandscapesID, QStringLiteral("Harbour at Dusk"), QStringLiteral("Vector drawing, metafile"),
               QStringLiteral("HarbourAtDusk"), harbourAtDuskWmf);
}

FractalStyle fractal(QPointF centre, double width, QList<QColor> stops, double bands, int iterations = 300)
{
    FractalStyle f;
    f.centre = centre;
    f.width = width;
    f.stops = std::move(stops);
    f.bandsPerEscape = bands;
    f.maxIterations = iterations;
    return f;
}

FractalStyle julia(std::complex<double> c, QList<QColor> stops, double bands)
{
    FractalStyle f = fractal({0, 0}, 3.4, std::move(stops), bands);
    f.julia = true;
    f.c = c;
    return f;
}

void addPatterns(Adder &add)
{
    // The same deferred pattern as the landscapes: the style is copied and painted only when
    // encoded.
    auto fract = [](FractalStyle f, QSize size) { return [f, size] { return paintFractal(f, size); }; };
    // Each list is a cyclic gradient of five stops, so the last colour blends back into the first.
    const QList<QColor> ocean{{0, 7, 100}, {32, 107, 203}, {237, 255, 255}, {255, 170, 0}, {0, 2, 0}};
    const QList<QColor> ember{{20, 0, 10}, {140, 20, 30}, {250, 120, 30}, {255, 240, 170}, {90, 30, 100}};
    const QList<QColor> jade{{5, 30, 30}, {20, 120, 100}, {180, 240, 200}, {250, 250, 230}, {40, 70, 120}};
    const QList<QColor> violet{{20, 5, 40}, {110, 40, 160}, {240, 140, 220}, {255, 240, 250}, {40, 80, 200}};

    add.picture(201, PatternsID, QStringLiteral("Mandelbrot Set"), QStringLiteral("Escape time, 256-colour PCX"),
                Keep::Pcx, QStringLiteral("Mandelbrot"), fract(fractal({-0.65, 0}, 3.4, ocean, 0.06), {1440, 960}));
    add.picture(202, PatternsID, QStringLiteral("Seahorse Valley"), QStringLiteral("Mandelbrot zoom, smooth colour"),
                Keep::Jpeg, QStringLiteral("SeahorseValley"),
                fract(fractal({-0.7453, 0.1127}, 0.012, ember, 0.035, 600), {1280, 960}));
    FractalStyle dendrite = julia({0, 1}, jade, 0.08);
    // Matches jade's first stop, so the interior blends with the darkest band.
    dendrite.inside = QColor(5, 30, 30);
    add.picture(203, PatternsID, QStringLiteral("Julia Dendrite"), QStringLiteral("Julia set, c = i"), Keep::StoredPng,
                {}, fract(dendrite, {1280, 960}));
    add.picture(204, PatternsID, QStringLiteral("Julia Spiral"), QStringLiteral("Julia set, c = -0.8 + 0.156i"),
                Keep::Bmp, QStringLiteral("JuliaSpiral"), fract(julia({-0.8, 0.156}, violet, 0.05), {1280, 800}));
    add.picture(205, PatternsID, QStringLiteral("Douady Rabbit"), QStringLiteral("Julia set, c = -0.123 + 0.745i"),
                Keep::StoredJpeg, {}, fract(julia({-0.123, 0.745}, ocean, 0.07), {1440, 960}));

    const QList<QColor> sunrise{{40, 10, 60}, {200, 50, 80}, {255, 160, 60}, {255, 230, 150}, {120, 30, 90}};
    const QList<QColor> lagoon{{0, 40, 60}, {0, 130, 140}, {120, 220, 200}, {240, 250, 220}, {20, 80, 130}};
    // Each lambda copies its stop list, which is local to this function, so it remains valid when
    // painted later on a pool thread.
    add.picture(206, PatternsID, QStringLiteral("Plasma Sunrise"), QStringLiteral("Warped sine plasma"), Keep::Tif,
                QStringLiteral("PlasmaSunrise"), [sunrise] {
                    return paintPlasma({1600, 1000}, sunrise, 5);
                });
    add.picture(207, PatternsID, QStringLiteral("Plasma Lagoon"), QStringLiteral("Warped sine plasma"),
                Keep::StoredJpeg, {}, [lagoon] {
                    return paintPlasma({1600, 1000}, lagoon, 9);
                });
    add.picture(208, PatternsID, QStringLiteral("Star Tiles"), QStringLiteral("Eight-point star mosaic"), Keep::Png,
                QStringLiteral("StarTiles"), [] {
                    return paintStarTiles({1600, 1000});
                });
    add.picture(209, PatternsID, QStringLiteral("Honeycomb"), QStringLiteral("Hexagonal tiling"), Keep::StoredJpeg, {},
                [] {
                    return paintHoneycomb({1600, 1000}, 3);
                });
    add.picture(210, PatternsID, QStringLiteral("Starfield Nebula"), QStringLiteral("Stars over fractal gas"),
                Keep::StoredJpeg, {}, [] {
                    return paintStarfield({1920, 1080}, 21);
                });
    add.picture(211, PatternsID, QStringLiteral("Ripple Interference"), QStringLiteral("Three wave sources"),
                Keep::StoredPng, {}, [] {
                    return paintRipples({1280, 800});
                });
    add.picture(212, PatternsID, QStringLiteral("Spirograph"), QStringLiteral("Hypotrochoids"), Keep::StoredPng, {},
                [] {
                    return paintSpirograph({1280, 960});
                });
    add.vector(213, PatternsID, QStringLiteral("Geometry in Colour"), QStringLiteral("Vector drawing, metafile"),
               QStringLiteral("GeometryInColour"), geometryPosterWmf);
}

void addPrivate(Adder &add)
{
    // Picture ids start at the collection's own id and run up by one for each of the four
    // pictures.
    const int id = store::PrivateCollectionID;
    LandscapeStyle lake = withSun(landscape({80, 140, 220}, {235, 240, 245}, {120, 140, 170}, {50, 90, 60}, 131),
                                  {0.25, 0.25}, 0.03, {255, 250, 220});
    lake.water = 0.33;
    lake.waterTint = QColor(40, 90, 110);
    lake.trees = true;
    lake.clouds = 5;
    add.picture(id, id, QStringLiteral("Lake Holiday"), QStringLiteral("Our summer trip"), Keep::Jpeg,
                QStringLiteral("LakeHoliday"), [lake] {
                    return paintLandscape(lake, {1024, 768});
                });
    add.picture(id + 1, id, QStringLiteral("Roses"), QStringLiteral("From the back garden"), Keep::StoredJpeg, {}, [] {
        return paintRoses({1024, 768}, 17);
    });
    add.picture(id + 2, id, QStringLiteral("Snowflake"), QStringLiteral("Koch curve"), Keep::StoredPng, {}, [] {
        return paintSnowflake({1024, 768});
    });
    LandscapeStyle walk = withSun(landscape({70, 60, 130}, {250, 170, 120}, {140, 110, 140}, {40, 50, 40}, 139),
                                  {0.55, 0.6}, 0.04, {255, 190, 120});
    walk.layers = 4;
    walk.trees = true;
    walk.roughness = 0.55;
    add.picture(id + 3, id, QStringLiteral("Evening Walk"), QStringLiteral("Hills behind the house"), Keep::StoredJpeg,
                {}, [walk] {
                    return paintLandscape(walk, {1024, 768});
                });
}

// "FreshFlower.jpg" becomes "Fresh Flower"; "Elephants_5640x3172.jpg" "Elephants".
QString photoTitle(const QString &path)
{
    // Keeps the part before the first underscore and drops the last suffix, so
    // "Elephants_5640x3172.jpg" gives "Elephants".
    QString base = QFileInfo(path).completeBaseName().section(QLatin1Char('_'), 0, 0);
    // A space goes in only where a lowercase letter meets a capital. Runs of capitals or digits
    // stay joined.
    static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
    return base.replace(camel, QStringLiteral("\\1 \\2"));
}

} // namespace

QStringList desktopPhotos()
{
    QStringList photos;
    const QDir nature(QStringLiteral("/usr/share/backgrounds/mate/nature"));
    // Sorted by name, so the photo ids and the `Variety` values stay the same from run to run on
    // the same system.
    for (const QString &name : nature.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        photos << nature.filePath(name);
    const QString elephants = QStringLiteral("/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg");
    // Added only if present. With no photos found, the Nature collection is still created but
    // stays empty.
    if (QFileInfo::exists(elephants))
        photos << elephants;
    return photos;
}

Catalogue sampleCatalogue(const QString &dataDir, const QStringList &photos)
{
    Catalogue cat;
    cat.collections = {{LandscapesID, QStringLiteral("Landscapes")},
                       {PatternsID, QStringLiteral("Patterns & Fractals")},
                       {NatureID, QStringLiteral("Nature")},
                       {store::PrivateCollectionID, QStringLiteral("Private Collection")}};
    // The order of the calls below fixes the `Variety` counter and the photo ids, so reordering
    // them changes every later picture's effect, frame and background.
    Adder add{cat, dataDir, {}};
    addLandscapes(add);
    addPatterns(add);
    // Photos are numbered from 301 in list order. They get no encoder, so `generate` leaves them
    // where they lie.
    int id = 301;
    for (const QString &photo : photos) {
        PictureSpec entry;
        entry.row = {id++,
                     NatureID,
                     photo,
                     {},
                     photoTitle(photo),
                     QStringLiteral("MATE desktop artwork"),
                     QStringLiteral("Photograph")};
        add.variety.apply(entry.row);
        cat.pictures.append(entry);
    }
    addPrivate(add);

    const Texture textures[] = {Texture::Marble, Texture::Wood,   Texture::Paper, Texture::Twilight,  Texture::Linen,
                                Texture::Velvet, Texture::Clouds, Texture::Slate, Texture::Parchment, Texture::Dawn};
    int bg = 1;
    for (Texture t : textures) {
        // Seeds 101, 202 and so on up to 1010, one per texture, so each background is fixed for
        // every run.
        const int seed = bg * 101;
        auto paint = [t, seed] { return paintBackground(t, {1920, 1080}, uint32_t(seed)); };
        // The background id, the JPEG encoder at quality 82, and the painter itself.
        cat.backgrounds.append({bg++, [paint] { return encodeWith(paint(), "jpg", 82); }, paint});
    }

    cat.playlists = {{1, QStringLiteral("Classical Favourites")}, {2, QStringLiteral("Evening Calm")}};
    // Each entry gives the song id, the playlist id, the path under the data folder and the
    // encoder: four songs for playlist 1 and three for playlist 2.
    cat.songs = {{1, 1, QStringLiteral("Music/OdeToJoy.mid"), odeToJoyMidi},
                 {2, 1, QStringLiteral("Music/Greensleeves.mid"), greensleevesMidi},
                 {3, 1, QStringLiteral("Music/MinuetInG.mid"), minuetInGMidi},
                 {4, 1, QStringLiteral("Music/Waves/HarpPrelude.wav"), harpWave},
                 {5, 2, QStringLiteral("Music/Chimes.wav"), chimesWave},
                 {6, 2, QStringLiteral("Music/Twinkle.mid"), twinkleMidi},
                 {7, 2, QStringLiteral("Music/EveningPad.wav"), eveningPadWave}};
    return cat;
}
