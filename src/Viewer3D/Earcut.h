#pragma once

#include <QtCore/QList>
#include <QtGui/QVector2D>

// Triangulates a polygon given as rings (ring 0 the outline, the others holes) by
// ear clipping. Returns three indices per triangle into the points of all rings
// numbered in order; empty when the outline has fewer than three usable points.
QList<quint32> earcut(const QList<QList<QVector2D>> &polygon);
