#pragma once

#include <QtQuick/QQuickImageProvider>

// The "coloredsvg" image provider: draws a compiled-in icon (SVG or raster) at
// the requested size and paints every pixel in one colour, keeping its coverage.
// The id is a resource path, "?" and a query whose "color=" part carries the
// colour without its hash sign ("res/Gear.svg?color=ffffff"; eight digits put
// alpha first). A "height=" part gives the height in pixels where the item asks for
// no size (a BorderImage cannot). Stateless: the engine calls it from several image
// threads at once.
class ColoredSvgImageProvider : public QQuickImageProvider
{
public:
    ColoredSvgImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The requested size completed from the natural size when only one of its
    // dimensions is given; otherwise the request unchanged (possibly invalid).
    static QSize fittedSize(const QSize &requested, const QSize &natural);
};
