// SPDX-License-Identifier: GPL-3.0-or-later
#include "Resources.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// The resource file is compiled into this static library; naming its
// initialiser here makes the linker keep it.
static void initResources()
{
    // The lambda runs only on the first call, because a function-local static is initialised once,
    // so the icons resource is registered a single time however often has() is called.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace resources {
namespace {

QString pathOf(const QString &name)
{
    // For example, "earth" becomes ":/icons/earth.svg".
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

void render(const QString &name, QPaintDevice &device, const QRectF &target)
{
    QSvgRenderer renderer(pathOf(name));
    // A missing or unreadable SVG draws nothing, so callers get back their transparent fill
    // instead of a null picture.
    if (!renderer.isValid())
        return;
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
}

// Draws the SVG for whatever size and scale the icon is asked for.
class SvgIconEngine final : public QIconEngine
{
public:
    explicit SvgIconEngine(QString name)
        : m_name(std::move(name))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The pixel ratio is taken from the device being painted, so a high-DPI window gets a
        // pixmap at its full resolution; a painter with no device falls back to 1.0.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, draw(rect.size(), mode, dpr));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override { return draw(size, mode, 1.0); }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return draw(size, mode, scale);
    }
    QIconEngine *clone() const override { return new SvgIconEngine(m_name); }
    QString key() const override { return QStringLiteral("orvane-svg"); }

private:
    // For a disabled icon, each pixel becomes g = 128 + grey/3 with half its alpha: black becomes
    // 128 and white becomes 213, so the range is narrowed to a faded mid-grey. Format_ARGB32 is
    // not premultiplied, so the alpha can be halved without touching the colour channels.
    QPixmap draw(const QSize &size, QIcon::Mode mode, qreal dpr) const
    {
        QPixmap out = resources::pixmap(m_name, size, dpr);
        if (mode == QIcon::Disabled && !out.isNull()) {
            QImage grey = out.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < grey.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
                for (int x = 0; x < grey.width(); ++x) {
                    const int g = 128 + qGray(line[x]) / 3;
                    line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
                }
            }
            out = QPixmap::fromImage(grey);
            // The ratio is set again so the grey pixmap keeps the same logical size as the colour
            // one.
            out.setDevicePixelRatio(dpr);
        }
        return out;
    }

    QString m_name;
};

} // namespace

bool has(const QString &name)
{
    initResources();
    // The resource is registered before the lookup, because otherwise the path would not resolve.
    return !name.isEmpty() && QFile::exists(pathOf(name));
}

QIcon icon(const QString &name)
{
    if (!has(name))
        return {};
    return QIcon(new SvgIconEngine(name));
}

QPixmap pixmap(const QString &name, QSize size, qreal dpr)
{
    if (!has(name) || size.isEmpty())
        return {};
    // The negated comparison also catches NaN, not only zero and negative values.
    if (!(dpr > 0))
        dpr = 1.0;
    // Device pixels are rounded up and kept at least 1: 16×16 at ratio 1.5 gives 24×24, and 15 at
    // 1.25 gives 18.75, which becomes 19.
    const QSize device(qMax(1, int(std::ceil(size.width() * dpr))), qMax(1, int(std::ceil(size.height() * dpr))));
    QPixmap out(device);
    out.fill(Qt::transparent);
    render(name, out, QRectF(QPointF(0, 0), QSizeF(device)));
    out.setDevicePixelRatio(dpr);
    return out;
}

QImage image(const QString &name, QSize size)
{
    if (!has(name) || size.isEmpty())
        return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    render(name, out, QRectF(QPointF(0, 0), QSizeF(size)));
    return out;
}

} // namespace resources
