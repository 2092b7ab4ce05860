// Time of the polygon's centroid and of a centre move, the two operations a
// map drag repeats on every mouse move.
//
//   bench_OBKMapPolygon [centroid vertices] [move vertices]   (defaults 500 1000)

#include "QmlControls/OBKMapPolygon.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>
#include <cstdio>

namespace {

// A star-shaped ring of count vertices around (47, 8), radius 400..600 m.
QList<QGeoCoordinate> ring(int count)
{
    const QGeoCoordinate middle(47.0, 8.0);
    QList<QGeoCoordinate> vertices;
    vertices.reserve(count);
    for (int i = 0; i < count; ++i) {
        vertices.append(middle.atDistanceAndAzimuth(i % 2 ? 400.0 : 600.0, 360.0 * i / count));
    }
    return vertices;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int centroidCount = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    const int moveCount = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    constexpr int rounds = 50;

    OBKMapPolygon polygon;
    polygon.appendVertices(ring(centroidCount));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        // The slot behind every pathChanged.
        QMetaObject::invokeMethod(&polygon, "_updateCenter", Qt::DirectConnection);
    }
    std::printf("centroid, %d vertices: %.3f ms\n", centroidCount, static_cast<double>(timer.nsecsElapsed()) / rounds / 1e6);

    OBKMapPolygon moved;
    moved.appendVertices(ring(moveCount));
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        moved.setCenter(moved.center().atDistanceAndAzimuth(10.0, 45.0));
        QCoreApplication::processEvents();
    }
    std::printf("setCenter with its path signal, %d vertices: %.3f ms\n", moveCount,
                static_cast<double>(timer.nsecsElapsed()) / rounds / 1e6);
    return 0;
}
