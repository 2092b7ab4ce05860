#pragma once

#include <QtGui/QImage>
#include <QtQuick/QSGGeometry>
#include <QtQuick/QSGRenderNode>

#include <vector>

class QQuickWindow;

// A plan map layer's frame for Qt Quick's software renderer, which draws no geometry nodes: the
// same triangles and pictures of the atlas, painted.
class PlanMapLayerSoftwareNode : public QSGRenderNode
{
public:
    explicit PlanMapLayerSoftwareNode(QQuickWindow *window);

    // Copies of the frame, taken while the GUI thread waits.
    void setFrame(const QSGGeometry::ColoredPoint2D *lines, size_t lineCount, const QSGGeometry::TexturedPoint2D *pictures,
                  size_t pictureCount, const QImage &atlas, const QRectF &bounds);

    void render(const RenderState *state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return _bounds; }

private:
    QQuickWindow *_window = nullptr;
    std::vector<QSGGeometry::ColoredPoint2D> _lines;
    std::vector<QSGGeometry::TexturedPoint2D> _pictures;
    QImage _atlas;
    QRectF _bounds;
};
