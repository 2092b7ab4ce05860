#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <vector>

// Which of a plan map layer's markers overlap another drawn one, on a grid of marker-sized cells
// over the view: a marker is checked against those of its own cell and the eight round it only,
// so a frame of thousands of markers costs a pass or two over them.
class PlanMapLayerCrowding
{
public:
    // For each marker, its place on the screen (NaN: not drawn) and its width; all are `height`
    // high. The result, a flag a marker, lives until the next call.
    const std::vector<char> &find(const std::vector<QPointF> &places, const std::vector<qreal> &widths, qreal height,
                                  const QRectF &view);

private:
    // Kept between frames, not to allocate them again: each cell's first entry in `_cellRows`,
    // the markers of each cell one after another, and the cell of each marker (-1: not drawn).
    std::vector<int> _cellStarts;
    std::vector<int> _cellRows;
    std::vector<int> _cellOf;
    std::vector<int> _fill;
    std::vector<char> _crowded;
};
