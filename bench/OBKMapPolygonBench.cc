// Time of the polygon's centroid and of a centre move, the two operations a
// map drag repeats on every mouse move, and of loading a long boundary from a
// KML file and from a shapefile.
//
//   bench_OBKMapPolygon [centroid vertices] [move vertices] [file vertices]   (defaults 500 1000 100000)

#include "QmlControls/OBKMapPolygon.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A star-shaped ring of count vertices around (47, 8), radius 400..600 m.
QList<QGeoCoordinate> ring(int count)
{
    const QGeoCoordinate middle(47.0, 8.0);
    QList<QGeoCoordinate> vertices;
    vertices.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Even vertices lie at 600 m and odd ones at 400 m, at equal angles: a count of 4 gives
        // azimuths 0, 90, 180 and 270. The 360.0 keeps the division in floating point. Azimuth
        // grows clockwise, which is the direction a shapefile expects of an outer ring.
        vertices.append(middle.atDistanceAndAzimuth(i % 2 ? 400.0 : 600.0, 360.0 * i / count));
    }
    return vertices;
}

// A KML file holding the ring as its one polygon.
bool writeKml(const QString &path, const QList<QGeoCoordinate> &vertices)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><Polygon>"
                      "<outerBoundaryIs><LinearRing><coordinates>\n";
    for (const QGeoCoordinate &vertex : vertices) {
        // KML puts longitude before latitude. Fixed notation with 8 decimals keeps about a
        // millimetre and never yields an exponent.
        text += QByteArray::number(vertex.longitude(), 'f', 8) + ',' + QByteArray::number(vertex.latitude(), 'f', 8)
                + ",0\n";
    }
    // A LinearRing must end on its starting point, so n vertices give n + 1 coordinate tuples.
    // first() requires that the list is not empty.
    text += QByteArray::number(vertices.first().longitude(), 'f', 8) + ','
            + QByteArray::number(vertices.first().latitude(), 'f', 8) + ",0\n";
    text += "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark></Document></kml>\n";
    return file.write(text) == text.size();
}

// A geographic shapefile (.shp, .shx, .prj) holding the ring as its one polygon.
bool writeShp(const QString &path, const QList<QGeoCoordinate> &vertices)
{
    SHPHandle handle = SHPCreate(QFile::encodeName(path).constData(), SHPT_POLYGON);
    if (!handle) {
        return false;
    }
    // Shapefile rings repeat their first vertex.
    std::vector<double> x, y;
    // The bound is inclusive on purpose: the last index wraps to 0, so 4 vertices are written as
    // 0, 1, 2, 3, 0. The modulo needs at least one vertex.
    for (qsizetype i = 0; i <= vertices.size(); ++i) {
        const QGeoCoordinate &vertex = vertices.at(i % vertices.size());
        x.push_back(vertex.longitude());
        y.push_back(vertex.latitude());
    }
    SHPObject *object = SHPCreateSimpleObject(SHPT_POLYGON, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
    // Shape number -1 appends a new record. A null object skips the write and counts as failure.
    const bool written = object && SHPWriteObject(handle, -1, object) >= 0;
    SHPDestroyObject(object);
    // Closing brings the file headers up to date, so it has to happen before the file is loaded.
    SHPClose(handle);
    // Cuts the four characters of ".shp", turning boundary.shp into boundary.prj; the path must
    // end in a suffix of that length.
    QFile prj(path.left(path.size() - 4) + QStringLiteral(".prj"));
    const QByteArray wkt = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                           "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    return written && prj.open(QIODevice::WriteOnly) && prj.write(wkt) == wkt.size();
}

// Loads into a fresh polygon, constructed before the clock starts. A failed load is still printed
// with its time, and the vertex count shows how much of the boundary was kept.
void timeLoad(const char *kind, const QString &path, int vertexCount)
{
    OBKMapPolygon loaded;
    QElapsedTimer timer;
    timer.start();
    const bool ok = loaded.loadKMLOrSHPFile(path);
    std::printf("loadKMLOrSHPFile, %d-vertex %s boundary: %.3f s (%s, %d vertices kept)\n", vertexCount, kind,
                static_cast<double>(timer.nsecsElapsed()) / 1e9, ok ? "loaded" : "failed", loaded.count());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int centroidCount = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    const int moveCount = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const int fileCount = argc > 3 ? QByteArray(argv[3]).toInt() : 100000;
    constexpr int rounds = 50;

    OBKMapPolygon polygon;
    polygon.appendVertices(ring(centroidCount));
    QElapsedTimer timer;
    timer.start();
    // The direct connection runs the slot inside the call, so the loop times the computation
    // itself and not the posting of an event.
    for (int i = 0; i < rounds; ++i) {
        // The slot behind every pathChanged.
        QMetaObject::invokeMethod(&polygon, "_updateCenter", Qt::DirectConnection);
    }
    // Total nanoseconds over rounds over 1e6 gives milliseconds per call: 100,000,000 ns in 50
    // rounds prints 2.000 ms.
    std::printf("centroid, %d vertices: %.3f ms\n", centroidCount, static_cast<double>(timer.nsecsElapsed()) / rounds / 1e6);

    OBKMapPolygon moved;
    moved.appendVertices(ring(moveCount));
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        // Each step starts from the current centre and goes 10 m north-east, so every round asks
        // for a new position, about 500 m in total.
        moved.setCenter(moved.center().atDistanceAndAzimuth(10.0, 45.0));
        // Kept inside the timed loop so that work queued by the move is paid for in the same
        // round.
        QCoreApplication::processEvents();
    }
    std::printf("setCenter with its path signal, %d vertices: %.3f ms\n", moveCount,
                static_cast<double>(timer.nsecsElapsed()) / rounds / 1e6);

    const QTemporaryDir dir;
    // Both files are written from this one list, so the two load times refer to the same boundary.
    const QList<QGeoCoordinate> boundary = ring(fileCount);
    const QString kml = dir.filePath(QStringLiteral("boundary.kml"));
    const QString shp = dir.filePath(QStringLiteral("boundary.shp"));
    if (!writeKml(kml, boundary) || !writeShp(shp, boundary)) {
        std::fprintf(stderr, "cannot write the boundary files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    timeLoad("KML", kml, fileCount);
    timeLoad("SHP", shp, fileCount);
    return 0;
}
