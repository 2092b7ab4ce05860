// Time of the vertex filter on a long shapefile-sized ring.
//
//   bench_KMLHelper [vertices]      (default 320000)
//
// Vertices come in clusters of ten 0.1 m apart, the clusters 50 m apart, so
// that nine in ten go.

#include "Utilities/Geo/KMLHelper.h"

#include <QtCore/QElapsedTimer>
#include <QtPositioning/QGeoCoordinate>

#include <cstdio>

int main(int argc, char *argv[])
{
    const qsizetype count = argc > 1 ? QByteArray(argv[1]).toLongLong() : 320000;
    const QGeoCoordinate a(47.0, 8.0);
    const QGeoCoordinate b = a.atDistanceAndAzimuth(50.0, 90.0);
    QList<QGeoCoordinate> vertices;
    vertices.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        vertices.append(((i / 10) % 2 ? b : a).atDistanceAndAzimuth(0.1 * static_cast<double>(i % 10), 0.0));
    }
    QElapsedTimer timer;
    timer.start();
    KMLHelper::filterVertices(vertices, 5.0, 3);
    std::printf("filterVertices: %lld vertices to %lld in %.3f s\n", static_cast<long long>(count),
                static_cast<long long>(vertices.size()), static_cast<double>(timer.nsecsElapsed()) / 1e9);
    return 0;
}
