#pragma once

#include <QtCore/QHash>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <vector>

// The pictures a plan map layer draws its markers from, packed in one image: a disc of each
// marker width and a picture of each character of the labels.
class PlanMapLayerAtlas
{
public:
    // How a label is laid out, made once per label: the metrics are slow enough to hold a frame
    // of thousands of markers.
    struct Layout
    {
        QString label;
        qreal width = 0;
        qreal textAdvance = 0;
        std::vector<qreal> offsets;
        // Where the disc and each character are in the image.
        QRect disc;
        std::vector<QRect> glyphs;
    };

    // A new font or marker size lays the labels out again.
    void setStyle(const QFont &font, qreal markerSize);
    void setColor(const QColor &color);
    // The layout of a label, made at its first use.
    int layoutOf(const QString &label);
    const Layout &layout(int index) const { return _layouts[size_t(index)]; }
    // The image lacks a layout's pictures, or is of another style or scale.
    bool stale() const { return _stale; }
    void setStale() { _stale = true; }
    // The image at `scale` device pixels a pixel, with the pictures of every layout.
    void rebuild(qreal scale);
    const QImage &image() const { return _image; }
    qreal scale() const { return _scale; }
    qreal glyphHeight() const { return _glyphHeight; }
    // The picture of a marker drawn where others crowd it: a small disc without a label.
    const QRect &dot() const { return _dot; }
    qreal dotSize() const { return _markerSize * kDotScale; }
    static constexpr qreal kDotScale = 0.4;
    // Where a picture is, in the texture's coordinates.
    QRectF textureRect(const QRect &rect) const;
    // Which picture is at those texture coordinates: a disc's width or a character.
    QString pictureAt(float left, float top, float right, float bottom) const;
    // One marker as a frame places its pictures, from an image made at `scale`.
    QImage markerPicture(const QString &label, qreal scale);

private:
    struct Cell
    {
        QRect rect;
        qreal advance = 0;
    };

    QFont _font;
    qreal _markerSize = 24;
    QColor _color;
    std::vector<Layout> _layouts;
    QHash<QString, int> _layoutIndex;
    QHash<QString, Cell> _cells;
    QImage _image;
    qreal _scale = 1;
    qreal _glyphHeight = 0;
    QRect _dot;
    bool _stale = true;
};
