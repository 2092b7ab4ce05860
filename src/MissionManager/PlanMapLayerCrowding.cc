/*
 * Finds the markers that overlap another by sorting them into a grid over the view and comparing
 * each with those in its own and the adjoining cells. A place with a NaN x takes no part and stays
 * unmarked. The result and the grid live in members reused between calls, so the returned
 * reference shows the latest call only.
 */
#include "PlanMapLayerCrowding.h"

#include <algorithm>
#include <cmath>

const std::vector<char> &PlanMapLayerCrowding::find(const std::vector<QPointF> &places, const std::vector<qreal> &widths,
                                                    qreal height, const QRectF &view)
{
    const size_t count = places.size();
    _crowded.assign(count, 0);
    _cellOf.assign(count, -1);
    // Cells of the widest marker by a marker's height: one overlaps only those of its neighbours.
    qreal cellWidth = height;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isnan(places[i].x())) {
            cellWidth = std::max(cellWidth, widths[i]);
        }
    }
    // Leaves before the divisions by height, with no marker flagged.
    if (height <= 0 || view.isEmpty()) {
        return _crowded;
    }
    const int columns = std::max(1, int(std::ceil(view.width() / cellWidth)));
    const int rows = std::max(1, int(std::ceil(view.height() / height)));
    // A pass to count the markers of each cell, one to place them.
    _cellStarts.assign(size_t(columns) * size_t(rows) + 1, 0);
    for (size_t i = 0; i < count; ++i) {
        if (std::isnan(places[i].x())) {
            continue;
        }
        // Places outside the view go to the edge cells. Clamping never moves two markers further
        // apart in cells, so neighbours are still found.
        const int column = std::clamp(int((places[i].x() - view.left()) / cellWidth), 0, columns - 1);
        const int row = std::clamp(int((places[i].y() - view.top()) / height), 0, rows - 1);
        _cellOf[i] = row * columns + column;
        // Counted one slot late so that the running sum yields starts: counts of 2, 0 and 3 become
        // 0, 2, 2, 5.
        ++_cellStarts[size_t(_cellOf[i]) + 1];
    }
    for (size_t cell = 1; cell < _cellStarts.size(); ++cell) {
        _cellStarts[cell] += _cellStarts[cell - 1];
    }
    _cellRows.resize(size_t(_cellStarts.back()));
    // A moving copy, since the search still needs the starts unchanged.
    _fill.assign(_cellStarts.cbegin(), _cellStarts.cend() - 1);
    for (size_t i = 0; i < count; ++i) {
        if (_cellOf[i] >= 0) {
            _cellRows[size_t(_fill[size_t(_cellOf[i])]++)] = int(i);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (_cellOf[i] < 0) {
            continue;
        }
        const int column = _cellOf[i] % columns;
        const int row = _cellOf[i] / columns;
        // Done at the first overlap found: a crowded cluster costs little however dense.
        for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1) && !_crowded[i]; ++r) {
            for (int c = std::max(0, column - 1); c <= std::min(columns - 1, column + 1) && !_crowded[i]; ++c) {
                const size_t cell = size_t(r * columns + c);
                for (int k = _cellStarts[cell]; k < _cellStarts[cell + 1]; ++k) {
                    const size_t other = size_t(_cellRows[size_t(k)]);
                    if (other == i) {
                        continue;
                    }
                    const QPointF offset = places[other] - places[i];
                    // Widths of 24 and 32 overlap when their centres are less than 28 apart;
                    // markers that just touch do not count.
                    if (std::abs(offset.x()) < (widths[i] + widths[other]) / 2 && std::abs(offset.y()) < height) {
                        _crowded[i] = 1;
                        // Ends the innermost loop only; the conditions on _crowded[i] end the
                        // outer two. The other marker is flagged on its own turn.
                        break;
                    }
                }
            }
        }
    }
    return _crowded;
}
