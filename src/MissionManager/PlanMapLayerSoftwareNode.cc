/*
 * Repaints a frame of coloured triangles and textured quads with the QPainter of Qt Quick's
 * software renderer. setFrame keeps copies of both vertex lists and marks the node dirty; render
 * later reads only those copies, the triangles first and the pictures over them. Both are plain
 * triangle lists, three vertices a triangle and six a quad, so an incomplete group at the end is
 * skipped.
 */
#include "PlanMapLayerSoftwareNode.h"

#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

PlanMapLayerSoftwareNode::PlanMapLayerSoftwareNode(QQuickWindow *window)
    : _window(window)
{
}

void PlanMapLayerSoftwareNode::setFrame(const QSGGeometry::ColoredPoint2D *lines, size_t lineCount,
                                        const QSGGeometry::TexturedPoint2D *pictures, size_t pictureCount, const QImage &atlas,
                                        const QRectF &bounds)
{
    _lines.assign(lines, lines + lineCount);
    _pictures.assign(pictures, pictures + pictureCount);
    _atlas = atlas;
    _bounds = bounds;
    markDirty(DirtyMaterial);
}

void PlanMapLayerSoftwareNode::render(const RenderState *state)
{
    auto *painter = static_cast<QPainter *>(
        _window->rendererInterface()->getResource(_window, QSGRendererInterface::PainterResource));
    if (!painter) {
        return;
    }
    painter->save();
    // The clip before the transform: the region is in the window's pixels.
    const QRegion *clip = state->clipRegion();
    if (clip && !clip->isEmpty()) {
        painter->setClipRegion(*clip, Qt::ReplaceClip);
    }
    const QTransform base = matrix()->toTransform();
    painter->setTransform(base);
    painter->setOpacity(inheritedOpacity());
    painter->setPen(Qt::NoPen);
    // The triangles of a leg join edge to edge: unsmoothed, no seam shows between them.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (size_t i = 0; i + 2 < _lines.size(); i += 3) {
        // One brush fills the whole triangle, taken from its first vertex; the colours of the
        // other two are not read.
        const QSGGeometry::ColoredPoint2D &v = _lines[i];
        // The vertices' colours are premultiplied.
        painter->setBrush(QColor::fromRgba(qUnpremultiply(qRgba(v.r, v.g, v.b, v.a))));
        const QPointF triangle[3] = {{v.x, v.y}, {_lines[i + 1].x, _lines[i + 1].y}, {_lines[i + 2].x, _lines[i + 2].y}};
        painter->drawConvexPolygon(triangle, 3);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QSizeF size(_atlas.size());
    // A quad is two triangles a, b, c and a, c, d: its picture mapped onto a, b and d.
    for (size_t i = 0; i + 5 < _pictures.size() && !_atlas.isNull(); i += 6) {
        const QSGGeometry::TexturedPoint2D &a = _pictures[i];
        const QSGGeometry::TexturedPoint2D &b = _pictures[i + 1];
        const QSGGeometry::TexturedPoint2D &c = _pictures[i + 2];
        const QSGGeometry::TexturedPoint2D &d = _pictures[i + 5];
        const QRectF source(QPointF(a.tx * size.width(), a.ty * size.height()), QPointF(c.tx * size.width(), c.ty * size.height()));
        // An empty source would make the divisions below divide by zero.
        if (source.isEmpty()) {
            continue;
        }
        // Maps source pixels to the quad: with a 20 pixel wide source and b 40 to the right of a,
        // the x scale is 2.
        const QTransform onto((b.x - a.x) / source.width(), (b.y - a.y) / source.width(), (d.x - a.x) / source.height(),
                              (d.y - a.y) / source.height(), a.x, a.y);
        // Qt applies the left factor first: picture to item, then item to window.
        painter->setTransform(onto * base);
        painter->drawImage(QRectF(QPointF(0, 0), source.size()), _atlas, source);
    }
    painter->restore();
}
