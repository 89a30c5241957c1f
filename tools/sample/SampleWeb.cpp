// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleWeb.h"

#include "kit/Border.h"
#include "kit/EffectTable.h"
#include "kit/Transition.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Pictures of the sample catalogue the page shows.
constexpr int EveningCoast = 109, SunsetLake = 102, Mandelbrot = 201, MistyValley = 105, DouadyRabbit = 205,
              StarTiles = 208, Roses = 65001, NorthernLights = 104, GlacierBay = 107, PlasmaSunrise = 206,
              AlpineDawn = 101, AutumnHills = 108, JuliaSpiral = 204, Honeycomb = 209;
// Background ids, looked up with background() and so matched against the catalogue's backgrounds
// rather than its pictures.
constexpr int TwilightBackground = 4, LinenBackground = 5, SlateBackground = 8;

// Encodes into an in-memory buffer; an empty array comes back when the writer fails, for instance
// when the format is unavailable. A negative quality leaves the writer's own default.
QByteArray encode(const QImage &img, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(img) ? bytes : QByteArray();
}

// Converting to RGB32 drops any alpha before JPEG encoding at quality 86 of 100.
QByteArray jpeg(const QImage &img)
{
    return encode(img.convertToFormat(QImage::Format_RGB32), "jpg", 86);
}
// PNG keeps the alpha channel, which the transparent monitor and emblem images rely on.
QByteArray png(const QImage &img)
{
    return encode(img, "png");
}

// Reads a whole file or Qt resource; a missing or unreadable one gives an empty array rather than
// an error.
QByteArray resource(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The picture painted at its catalogue size; a plain gradient when the
// catalogue has no painter for it (then the page still has its picture).
QImage picture(const Catalogue &cat, int id)
{
    // The first entry with a matching id and a painter wins; an entry with that id but no painter
    // is passed over, and the fallback image is 800x500.
    for (const PictureSpec &p : cat.pictures)
        if (p.row.id == id && p.paint)
            return p.paint().convertToFormat(QImage::Format_RGB32);
    QImage img(800, 500, QImage::Format_RGB32);
    QPainter painter(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(60, 90, 160));
    g.setColorAt(1, QColor(20, 30, 60));
    painter.fillRect(img.rect(), g);
    return img;
}

QImage background(const Catalogue &cat, int id)
{
    for (const BackgroundSpec &b : cat.backgrounds)
        if (b.id == id && b.paint)
            return b.paint().convertToFormat(QImage::Format_RGB32);
    // Passes -1 to picture() to reach its gradient fallback, unless some picture in the catalogue
    // has that id.
    return picture(cat, -1);
}

// Scaled to cover `size` (cropped evenly) or to fit into it.
QImage cover(const QImage &img, QSize size)
{
    // Example: 800x500 into 1200x560 scales by the larger ratio, 1.5, to 1200x750; the copy then
    // keeps rows 95 to 654, cutting 95 rows from the top and 95 from the bottom.
    const QImage s = img.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return s.copy((s.width() - size.width()) / 2, (s.height() - size.height()) / 2, size.width(), size.height());
}

QImage fit(const QImage &img, QSize size)
{
    // Unlike cover(), the result may fall short of `size` on one axis and is not padded.
    return img.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Frame styles in the show's terms: bevels and a band, colours as 0x00BBGGRR.
BorderStyle goldFrame()
{
    return {1, 3, 0x0090E8FF, 0x00204878, 10, 0x0038A0D8, 2, 2, 0x0090E8FF, 0x00204878};
}
BorderStyle silverFrame()
{
    return {1, 2, 0x00FFFFFF, 0x00606060, 7, 0x00C8C8C8, 2, 2, 0x00FFFFFF, 0x00606060};
}
BorderStyle walnutFrame()
{
    return {1, 4, 0x004A88B8, 0x00101C30, 14, 0x00203A60, 2, 3, 0x004A88B8, 0x00101C30};
}
BorderStyle gallerySlim()
{
    return {0, 1, 0, 0, 8, 0x00F4F4F4, 1, 1, 0x00202020, 0x00202020};
}
BorderStyle screenFrame()
{
    return {1, 4, 0x00C0C0C0, 0x00404040, 0, 0, 2, 2, 0x00C0C0C0, 0x00404040};
}

// A picture framed the way the show frames it: the border inside `outer`,
// the picture inside the border.
void framed(QPainter &p, const QRect &outer, const QImage &pic, const BorderStyle &style)
{
    // drawImage scales the picture into the border's inner rectangle, so a picture of another size
    // is stretched; the border is drawn afterwards and so lies over the picture's edge.
    const int b = borderThickness(style);
    p.drawImage(outer.adjusted(b, b, -b, -b), pic);
    drawBorder(p, outer, style);
}

// A soft shadow below a framed picture, so it stands off the background.
void shadow(QPainter &p, const QRect &r)
{
    // Eight rectangles of alpha 10, each one pixel smaller, offset 4 right and 6 down; where all
    // overlap they build to about 27% black, fading to about 4% in the outermost ring eight pixels
    // out.
    for (int i = 8; i > 0; --i)
        p.fillRect(r.translated(4, 6).adjusted(-i, -i, i, i), QColor(0, 0, 0, 10));
}

// One slide as the show presents it: background, screen frame, framed
// picture raised above the caption band.
QImage slide(const QImage &back, const QImage &pic, QSize size, const BorderStyle &style)
{
    QImage img = cover(back, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // For the 1200x560 hero slide the band is 46 pixels and the picture must fit 744 by 380 (62%
    // of the width, 74% of the 514 rows above the band), so an 800x500 picture becomes 608x380.
    const int band = size.height() / 12;
    const QImage shown = fit(pic, QSize(size.width() * 62 / 100, (size.height() - band) * 74 / 100));
    const int b = borderThickness(style);
    QRect outer(0, 0, shown.width() + 2 * b, shown.height() + 2 * b);
    // Centred in the area above the caption band, not in the whole slide.
    outer.moveCenter(QPoint(size.width() / 2, (size.height() - band) / 2));
    // The shadow is painted first so the frame and picture cover its central part.
    shadow(p, outer);
    framed(p, outer, shown, style);
    // The caption line's band along the bottom, where the show writes the
    // title, artist and model.
    p.fillRect(QRect(0, size.height() - band, size.width(), band), QColor(0, 0, 0, 110));
    // The screen frame goes last, over the background and the caption band along the slide's
    // edges.
    drawBorder(p, img.rect(), screenFrame());
    return img;
}

template<typename Family>
int firstEffectOf()
{
    // Scans effect numbers from 1 up to kEffectCount - 1 and returns the first whose look holds
    // the given family; when none does it returns 1, so the strip still renders.
    for (int n = 1; n < kEffectCount; ++n)
        if (std::holds_alternative<Family>(effectRow(n).look))
            return n;
    return 1;
}

QImage effectsStrip(const Catalogue &cat)
{
    const QSize panel(392, 245);
    const int gap = 12;
    // Both panels are cropped to 392x245 so the transition gets equal sizes; three panels and two
    // 12-pixel gaps make a 1200-pixel strip.
    const QImage from = cover(picture(cat, SunsetLake), panel), to = cover(picture(cat, Mandelbrot), panel);
    const int effects[]
        = {firstEffectOf<fxdraw::Radial>(), firstEffectOf<fxdraw::Blinds>(), firstEffectOf<fxdraw::Checkerboard>()};
    QImage img(3 * panel.width() + 2 * gap, panel.height(), QImage::Format_RGB32);
    img.fill(QColor(16, 22, 44));
    QPainter p(&img);
    for (int i = 0; i < 3; ++i) {
        // Progress 0.45, 0.50 and 0.55 for the three panels, so each shows the change partway
        // through.
        QImage frame = renderTransitionFrame(effects[i], 0.45 + 0.05 * i, from, to, 7);
        QImage onBlack(panel, QImage::Format_RGB32);
        onBlack.fill(Qt::black);
        // Drawing the frame over black turns any transparent pixels of the rendered frame black
        // instead of letting the strip's blue show through.
        QPainter(&onBlack).drawImage(0, 0, frame);
        p.drawImage(i * (panel.width() + gap), 0, onBlack);
    }
    return img;
}

QImage framesStrip(const Catalogue &cat)
{
    const QSize size(1200, 300);
    QImage img = cover(background(cat, LinenBackground), size);
    QPainter p(&img);
    const int ids[] = {AlpineDawn, JuliaSpiral, AutumnHills, PlasmaSunrise};
    const BorderStyle styles[] = {goldFrame(), silverFrame(), walnutFrame(), gallerySlim()};
    for (int i = 0; i < 4; ++i) {
        // Frames step 293 pixels: the first spans x 28 to 279, the fourth 907 to 1158, each
        // 252x212 at y 38.
        const QRect outer(28 + i * 293, 38, 252, 212);
        const int b = borderThickness(styles[i]);
        shadow(p, outer);
        // The picture is covered to exactly the border's inner size, so framed() draws it without
        // stretching.
        framed(p, outer, cover(picture(cat, ids[i]), outer.adjusted(b, b, -b, -b).size()), styles[i]);
    }
    return img;
}

// Four pictures two by two, each in a silver frame.
QImage thumbnailGrid(const Catalogue &cat, const QList<int> &ids, QColor back)
{
    const QSize size(600, 400), thumb(266, 172);
    // Equal gaps around and between the two columns and rows: (600 - 532) / 3 = 22 across and (400
    // - 344) / 3 = 18 down.
    const int gx = (size.width() - 2 * thumb.width()) / 3, gy = (size.height() - 2 * thumb.height()) / 3;
    QImage img(size, QImage::Format_RGB32);
    img.fill(back);
    QPainter p(&img);
    // Only the first four ids are drawn; with fewer ids the remaining cells stay plain background.
    for (int i = 0; i < ids.size() && i < 4; ++i) {
        const QRect r(gx + (i % 2) * (thumb.width() + gx), gy + (i / 2) * (thumb.height() + gy), thumb.width(),
                      thumb.height());
        const int b = borderThickness(silverFrame());
        shadow(p, r);
        framed(p, r, cover(picture(cat, ids[i]), r.adjusted(b, b, -b, -b).size()), silverFrame());
    }
    return img;
}

// Six backgrounds on the Background Browser's grey, one of them selected.
QImage backgroundsGrid(const Catalogue &cat)
{
    const QSize size(600, 400), thumb(176, 170);
    // Three columns and two rows, with gaps of (600 - 528) / 4 = 18 across and (400 - 340) / 3 =
    // 20 down.
    const int gx = (size.width() - 3 * thumb.width()) / 4, gy = (size.height() - 2 * thumb.height()) / 3;
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    for (int i = 0; i < 6; ++i) {
        const QRect r(gx + (i % 3) * (thumb.width() + gx), gy + (i / 3) * (thumb.height() + gy), thumb.width(),
                      thumb.height());
        // Backgrounds are taken by id 1 to 6 in grid order.
        p.drawImage(r, cover(background(cat, 1 + i), thumb));
        // The fourth cell, background id 4, gets the selection outline around it.
        if (i == 3) {
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(-4, -4, 3, 3));
        }
    }
    return img;
}

// The timeline: six pictures in show order, one of them lifted as if dragged.
QImage timelineStrip(const Catalogue &cat)
{
    const QList<int> ids{NorthernLights, GlacierBay, MistyValley, Roses, Honeycomb, StarTiles};
    const QSize thumb(176, 118);
    const int gap = 12;
    // Six slots of 176 pixels plus a 12-pixel gap each, and one more gap at the end: 1140x182
    // pixels.
    QImage img(6 * (thumb.width() + gap) + gap, thumb.height() + 64, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        QRect r(gap + i * (thumb.width() + gap), 40, thumb.width(), thumb.height());
        // The fourth slot (Roses) moves 40 left and 30 up to look dragged, and only it gets a
        // shadow and an outline.
        if (i == 3)
            r.translate(-40, -30);
        if (i == 3)
            shadow(p, r);
        // Slots are drawn left to right, so the lifted fourth slot is painted over the third where
        // the two overlap.
        p.drawImage(r, cover(picture(cat, ids[i]), thumb));
        if (i == 3) {
            p.setPen(QPen(QColor(30, 60, 140), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
    // The drop point between two slots.
    p.setPen(QPen(QColor(30, 60, 140), 4));
    // With these sizes x is 12 + 376 + 88 + 20 = 496, and the line runs from y 36 to 162.
    const int x = gap + 2 * (thumb.width() + gap) + thumb.width() / 2 + 20;
    p.drawLine(x, 36, x, 40 + thumb.height() + 4);
    return img;
}

// The music: the level of a song over time, drawn as a bar graph.
QImage musicBars()
{
    const QSize size(1200, 220);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(24, 30, 70));
    g.setColorAt(1, QColor(8, 10, 26));
    p.fillRect(img.rect(), g);
    // Bars are 1200 / 96 = 12 pixels apart; each is drawn 8 wide with a 2-pixel margin on each
    // side.
    const int bars = 96, w = size.width() / bars;
    for (int i = 0; i < bars; ++i) {
        const double t = i / double(bars);
        // A fixed mix of sines, so the image is the same on every run; the middle factor stays
        // between 0.2 and 1, which keeps the level between 0.25 and 0.9.
        const double level = 0.25 + 0.45 * std::abs(std::sin(t * 9.1)) * (0.6 + 0.4 * std::sin(t * 3.3 + 1))
            + 0.2 * std::abs(std::sin(t * 31.0));
        // Heights therefore range from about 47 to 171 of the 190 usable pixels, and every bar
        // ends 10 pixels above the bottom.
        const int h = int(level * (size.height() - 30));
        QLinearGradient bar(0, size.height() - h, 0, size.height());
        // Hues shift by 0.1 from left to right: the bar tops from 0.12 towards 0.02, the bottoms
        // from 0.62 towards 0.52.
        bar.setColorAt(0, QColor::fromHsvF(0.12 - 0.1 * t, 0.7, 1.0));
        bar.setColorAt(1, QColor::fromHsvF(0.62 - 0.1 * t, 0.8, 0.6));
        p.fillRect(QRect(i * w + 2, size.height() - h - 10, w - 4, h), bar);
    }
    return img;
}

// A monitor with the show on its screen, for the screen-saver section.
QImage monitor(const QImage &screen)
{
    const QSize size(520, 400);
    // Transparent around the rounded body and stand, which the PNG encoding keeps.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(10, 10, 500, 300);
    QPainterPath stand;
    // The stand is filled before the body so the body's lower edge covers its top.
    stand.moveTo(220, 300);
    stand.lineTo(300, 300);
    stand.lineTo(320, 370);
    stand.lineTo(200, 370);
    stand.closeSubpath();
    p.fillPath(stand, QColor(60, 64, 74));
    p.setBrush(QColor(70, 74, 86));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(150, 366, 220, 18), 6, 6);
    p.setBrush(QColor(34, 36, 44));
    p.drawRoundedRect(body, 14, 14);
    // The screen sits 16 pixels inside the 500x300 body; cover() crops the slide to 468x268.
    const QRect glass(26, 26, 468, 268);
    p.drawImage(glass, cover(screen, glass.size()));
    p.setBrush(QColor(120, 220, 140));
    // A small light on the bezel below the screen, whose bottom edge is at y 294.
    p.drawEllipse(QPointF(460, 302), 3, 3);
    return img;
}

// The page's emblem: a framed little landscape.
QImage emblem(const Catalogue &cat)
{
    QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(50, 40), 90);
    g.setColorAt(0, QColor(90, 120, 230));
    g.setColorAt(1, QColor(24, 30, 90));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 124, 124), 24, 24);
    const QRect r(22, 30, 84, 68);
    // The picture is covered to the rectangle less 5 pixels on each side; framed() then scales it
    // into whatever inner rectangle goldFrame's thickness gives.
    framed(p, r, cover(picture(cat, EveningCoast), r.adjusted(5, 5, -5, -5).size()), goldFrame());
    return img;
}

QByteArray pageText()
{
    // A missing page resource, or index markers that are absent or out of order, makes the whole
    // result empty.
    QByteArray html = resource(QStringLiteral(":/web/ORVANE.HTM"));
    const QByteArray contents = resource(QStringLiteral(":/help/contents.html"));
    const QByteArray open = "<!-- index -->", close = "<!-- /index -->";
    const qsizetype from = contents.indexOf(open), to = contents.indexOf(close);
    if (html.isEmpty() || from < 0 || to < from)
        return {};
    // Takes only the text between the two markers, leaving the markers themselves out.
    QByteArray index = contents.mid(from + open.size(), to - from - open.size());
    // The help copy is written under WEB/help, so links relative to the help contents must gain
    // that prefix.
    index.replace("href=\"topics/", "href=\"help/topics/");
    // The index's headings sit one level below the page's section heading.
    index.replace("<h2>", "<h3>").replace("</h2>", "</h3>");
    html.replace("<!-- HELP-INDEX -->", index);
    html.replace("@VERSION@", ORVANE_VERSION);
    // A digest of everything copied beside the page, so a page written by an
    // older generator is told apart even when only a help page changed.
    QCryptographicHash digest(QCryptographicHash::Sha1);
    QStringList inputs;
    for (const QString &root : {QStringLiteral(":/help"), QStringLiteral(":/web")}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            inputs << it.next();
    }
    // Sorted so the iterator's order cannot change the digest; hashing each path along with its
    // bytes means a renamed file changes it too.
    inputs.sort();
    for (const QString &path : inputs) {
        digest.addData(path.toUtf8());
        digest.addData(resource(path));
    }
    // The SHA-1 result is 20 bytes, written as 40 hex characters.
    html.replace("@CONTENT@", digest.result().toHex());
    return html;
}

} // namespace

QByteArray webPageText()
{
    // Builds the text afresh on each call; webPageFiles() runs the same function for
    // WEB/ORVANE.HTM.
    return pageText();
}

QList<WebFile> webPageFiles(const Catalogue &cat)
{
    // The jobs capture this pointer, not a copy, which is why the catalogue must outlive them.
    const Catalogue *c = &cat;
    // Nothing is rendered here; each file's bytes are made only when its `make` is called.
    QList<WebFile> files{
        {QStringLiteral("WEB/ORVANE.HTM"), pageText},
        {QStringLiteral("WEB/orvane.css"), [] { return resource(QStringLiteral(":/web/orvane.css")); }},
        {QStringLiteral("WEB/images/hero.jpg"),
         [c] {
             return jpeg(
                 slide(background(*c, TwilightBackground), picture(*c, EveningCoast), {1200, 560}, goldFrame()));
         }},
        {QStringLiteral("WEB/images/effects.jpg"), [c] { return jpeg(effectsStrip(*c)); }},
        {QStringLiteral("WEB/images/frames.jpg"), [c] { return jpeg(framesStrip(*c)); }},
        {QStringLiteral("WEB/images/collections.jpg"),
         [c] {
             return jpeg(thumbnailGrid(*c, {MistyValley, DouadyRabbit, StarTiles, Roses}, QColor(22, 28, 56)));
         }},
        {QStringLiteral("WEB/images/backgrounds.jpg"), [c] { return jpeg(backgroundsGrid(*c)); }},
        {QStringLiteral("WEB/images/timeline.jpg"), [c] { return jpeg(timelineStrip(*c)); }},
        {QStringLiteral("WEB/images/music.jpg"), [] { return jpeg(musicBars()); }},
        {QStringLiteral("WEB/images/screensaver.png"),
         [c] {
             return png(monitor(
                 slide(background(*c, SlateBackground), picture(*c, NorthernLights), {960, 540}, walnutFrame())));
         }},
        {QStringLiteral("WEB/images/emblem.png"), [c] { return png(emblem(*c)); }},
    };
    // A copy of the help pages, so the page's help index works offline.
    QDirIterator it(QStringLiteral(":/help"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only pages and stylesheets are copied; other help resources are skipped.
        if (!path.endsWith(QLatin1String(".html")) && !path.endsWith(QLatin1String(".css")))
            continue;
        // Strips the six-character ":/help" prefix, so ":/help/topics/a.html" becomes
        // "WEB/help/topics/a.html".
        files.append({QStringLiteral("WEB/help") + path.mid(QStringLiteral(":/help").size()),
                      [path] { return resource(path); }});
    }
    return files;
}
