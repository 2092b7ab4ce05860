// The 3D viewer's heavy steps: reading a 50 MB OpenStreetMap file (about 500,000 nodes, made
// here), the mesh of 20,000 buildings on the main thread, and the memory one terrain texture
// load takes.
//
//   bench_Viewer3D
//
// Goals: the parse under 3 s, the mesh under 300 ms.

#include "common/BenchHome.h"
#include "common/BenchTiming.h"

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "Settings/SettingsManager.h"
#include "Viewer3D/CityMapGeometry.h"
#include "Viewer3D/Providers/Osm/OsmParserThread.h"
#include "Viewer3D/Viewer3DTerrainTexture.h"
#include "Viewer3D/Viewer3DTileQuery.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>

namespace {

// At 125,000 buildings with four corners apiece, this gives the 500,000 nodes of the test file.
constexpr int kBuildings = 125000; // four nodes each
constexpr int kMeshBuildings = 20000;
constexpr int kRounds = 3;

// Lays the buildings out on a regular grid and writes each one as four nodes followed by the way
// that joins them, so a way refers only to nodes already written. Returns false when the file
// cannot be opened.
bool writeCity(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray out;
    out.reserve(1 << 20);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"bench\">\n";
    out += " <bounds minlat=\"47.0\" minlon=\"8.0\" maxlat=\"47.36\" maxlon=\"8.36\"/>\n";
    // Integer division picks the row and the remainder the column: building 351 is in row 1,
    // column 1, at 47.001, 8.001. The last one, 124999, is in row 357, column 49, which keeps the
    // whole grid inside the bounds written above; more buildings or longer rows would need wider
    // bounds.
    const int perRow = 350;
    for (int b = 0; b < kBuildings; ++b) {
        const double lat = 47.0 + (b / perRow) * 0.001;
        const double lon = 8.0 + (b % perRow) * 0.001;
        const double corners[4][2] = {{lat, lon}, {lat, lon + 0.0002}, {lat + 0.0002, lon + 0.0002}, {lat + 0.0002, lon}};
        for (int c = 0; c < 4; ++c) {
            out += QStringLiteral(" <node id=\"%1\" lat=\"%2\" lon=\"%3\"/>\n")
                       .arg(1 + 4 * qint64(b) + c)
                       .arg(corners[c][0], 0, 'f', 7)
                       .arg(corners[c][1], 0, 'f', 7)
                       .toUtf8();
        }
        // Way ids start at 1 as node ids do; OSM numbers the two kinds separately, so they do not
        // clash.
        out += QStringLiteral(" <way id=\"%1\" version=\"1\">\n").arg(b + 1).toUtf8();
        // Five references for four corners: `c % 4` returns to the first node and closes the
        // outline. Building 1 refers to 5, 6, 7, 8, 5.
        for (int c = 0; c <= 4; ++c) {
            out += QStringLiteral("  <nd ref=\"%1\"/>\n").arg(1 + 4 * qint64(b) + c % 4).toUtf8();
        }
        out += "  <tag k=\"building\" v=\"residential\"/>\n  <tag k=\"building:levels\" v=\"";
        // Levels cycle from 1 to 8, so the mesh gets buildings of differing heights.
        out += QByteArray::number(1 + b % 8);
        out += "\"/>\n </way>\n";
        // Checked after each whole building, with 4096 bytes to spare, which is more than one
        // building's text takes. The file goes out in blocks of just under 1 MiB instead of being
        // held in memory whole.
        if (out.size() > (1 << 20) - 4096) {
            file.write(out);
            out.clear();
        }
    }
    out += "</osm>\n";
    file.write(out);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("Viewer3DBench"));
    SettingsManager::instance()->init();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("city.osm"));
    if (!writeCity(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("file: %.1f MB, %d nodes, %d buildings\n", QFile(path).size() / 1e6, 4 * kBuildings, kBuildings);

    OsmParserThread worker;
    std::vector<double> parseMs;
    // Keeps the last round's buildings after the loop, as the input for the mesh.
    OsmParseResult result;
    for (int round = 0; round < kRounds; ++round) {
        QEventLoop loop;
        bool valid = false;
        QElapsedTimer timer;
        // Connected before the request goes out, so the answer cannot be missed. The handler
        // copies the result before it quits the loop, so that copy counts in the parse time.
        const auto connection = QObject::connect(&worker, &OsmParserThread::fileParsed, &loop,
                                                 [&](quint64, bool isValid, const OsmParseResult &parsed) {
                                                     valid = isValid;
                                                     result = parsed;
                                                     loop.quit();
                                                 });
        timer.start();
        emit worker.startThread(path, quint64(round));
        loop.exec();
        parseMs.push_back(msecs(timer));
        // The handler refers to this round's locals, so it must be gone before they are.
        QObject::disconnect(connection);
        // A parse that reports success but lost or merged buildings also ends the run, since its
        // time would mean nothing.
        if (!valid || result.buildings.size() != kBuildings) {
            std::fprintf(stderr, "parse failed: %lld buildings\n", qlonglong(result.buildings.size()));
            return 1;
        }
    }
    std::printf("parse: %.0f ms (median of %d; goal < 3000 ms)\n", median(parseMs), kRounds);

    QMap<qint64, BuildingRecord> some;
    // Picked and copied outside the timer, so the figure covers only the mesh building.
    for (auto it = result.buildings.cbegin(); it != result.buildings.cend() && some.size() < kMeshBuildings; ++it) {
        some.insert(it.key(), it.value());
    }
    std::vector<double> meshMs;
    qsizetype bytes = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        bytes = CityMapGeometry::buildMesh(some, 3.0f).size();
        meshMs.push_back(msecs(timer));
    }
    std::printf("mesh of %d buildings: %.1f ms (median of 5; goal < 300 ms), %.1f MB of vertices\n", kMeshBuildings,
                median(meshMs), bytes / 1e6);

    // A texture load holds the query's image and the texture's copy of it.
    const int customMapId = OBKMapUrlEngine::mapIdForType(QStringLiteral("CustomURL Custom"));
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(customMapId);
    const QGeoCoordinate centre(47.0, 8.0, 0);
    // Going 500 m south and west gives the low corner, and north and east the high one: a square 1
    // km on a side.
    const QGeoCoordinate min(centre.atDistanceAndAzimuth(500, 180).latitude(), centre.atDistanceAndAzimuth(500, 270).longitude());
    const QGeoCoordinate max(centre.atDistanceAndAzimuth(500, 0).latitude(), centre.atDistanceAndAzimuth(500, 90).longitude());
    const int zoom = Viewer3DTerrainTexture::zoomForRegion(customMapId, min, max);
    // Both edge tiles count, hence the + 1: columns 10 to 12 are three. Rows are subtracted south
    // minus north, because tile rows are numbered southwards.
    const int columns = provider->lonToTileX(max.longitude(), zoom) - provider->lonToTileX(min.longitude(), zoom) + 1;
    const int rows = provider->latToTileY(min.latitude(), zoom) - provider->latToTileY(max.latitude(), zoom) + 1;
    // A calculated figure at 16 bytes a pixel; no texture is loaded here. Starting from a double
    // keeps the product out of int range limits. A tile 256 pixels on a side would come to exactly
    // 1 MiB, the per-tile size the limit printed below goes by.
    const double imageMiB = double(columns) * rows * Viewer3DTileQuery::kTileSize * Viewer3DTileQuery::kTileSize * 16 /
                            (1024.0 * 1024.0);
    std::printf("texture of 1 km at 47 degrees: zoom %d, %d x %d tiles, %.0f MiB image + %.0f MiB texture copy per load "
                "(at most %.0f MiB each under the 200-tile limit)\n",
                zoom, columns, rows, imageMiB, imageMiB, (Viewer3DTerrainTexture::kMaxTiles - 1) * 1.0);
    return 0;
}
