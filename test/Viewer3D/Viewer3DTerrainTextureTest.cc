/*
 * Checks how Viewer3DTerrainTexture chooses a region and a zoom level and turns the tiles into one
 * texture. A load starts when a fallback centre or a map provider is set: the region and tile
 * counts are known at once, while the tiles arrive later through the event loop from a local HTTP
 * server. The tests therefore check the region directly and poll for the finished texture. A
 * loaded map takes precedence over the fallback centre. The server and the directory with the tile
 * cache are shared by all tests of the class.
 */
#include "common/OBKTestMain.h"

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/TileTestSupport.h"
#include "OsmTestFile.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Network/OBKHttpTestServer.h"
#include "Viewer3D/Providers/Osm/OsmParser.h"
#include "Viewer3D/Viewer3DTerrainTexture.h"
#include "Viewer3D/Viewer3DTileQuery.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {
// Generous, because the largest load here fetches and converts a hundred tiles or more.
constexpr int kTextureLoadWaitMs = 120000;
constexpr int kTextureMapId = 39;
} // namespace

// The terrain's map image: its region, its zoom level and the finished texture, with tiles
// from the scripted HTTP server through the custom-URL provider.
class Viewer3DTerrainTextureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void zoomLevel_data();
    void zoomLevel();
    void fallbackSquareLoadsTenByTenTiles();
    void invalidFallbackDropsTheLoad();
    void loadedMapDecidesTheRegion();

private:
    OBKHttpTestServer _server;
    QTemporaryDir _dir;
};

void Viewer3DTerrainTextureTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_server.start());
    // Needs the running server, and goes before the first texture so that no tile is requested
    // from elsewhere.
    TileTestSupport::showServerTiles(_server, _dir.filePath(QStringLiteral("cache.db")));
}

void Viewer3DTerrainTextureTest::zoomLevel_data()
{
    QTest::addColumn<QGeoCoordinate>("min");
    QTest::addColumn<QGeoCoordinate>("max");
    QTest::addColumn<int>("zoom");

    // The corners are put together from points 500 m south, west, north and east of the centre. At
    // 47 degrees a zoom 18 tile is about 104 m wide, so 1 km takes 10 or 11 tiles a side; zoom 19
    // would need about four times as many in all.
    const QGeoCoordinate centre(47.0, 8.0, 0);
    QTest::newRow("1 km at 47 degrees")
        << QGeoCoordinate(centre.atDistanceAndAzimuth(500, 180).latitude(), centre.atDistanceAndAzimuth(500, 270).longitude())
        << QGeoCoordinate(centre.atDistanceAndAzimuth(500, 0).latitude(), centre.atDistanceAndAzimuth(500, 90).longitude())
        << 18;
    // 1 degree wide and a few metres high: few tiles, but past 16384 pixels wide above zoom 14.
    QTest::newRow("long thin strip") << QGeoCoordinate(0.001, 0) << QGeoCoordinate(0.0011, 1) << 14;
}

void Viewer3DTerrainTextureTest::zoomLevel()
{
    QFETCH(QGeoCoordinate, min);
    QFETCH(QGeoCoordinate, max);
    QFETCH(int, zoom);

    QCOMPARE(Viewer3DTerrainTexture::zoomForRegion(kTextureMapId, min, max), zoom);
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(kTextureMapId);
    // Both end tiles count, hence the + 1. Tile rows are numbered from north to south, so the
    // southern latitude gives the larger row and comes first in the subtraction below.
    const int columns = provider->lonToTileX(max.longitude(), zoom) - provider->lonToTileX(min.longitude(), zoom) + 1;
    const int rows = provider->latToTileY(min.latitude(), zoom) - provider->latToTileY(max.latitude(), zoom) + 1;
    QVERIFY(columns * rows < Viewer3DTerrainTexture::kMaxTiles);
    // This is the limit that stops the thin strip: 1 degree spans 46 columns, 11776 pixels, at
    // zoom 14, but 92 columns, 23552 pixels, at zoom 15.
    QVERIFY(columns * 256 <= Viewer3DTerrainTexture::kMaxTextureSide);
    // One level finer breaks one of the two limits.
    const int fineColumns = provider->lonToTileX(max.longitude(), zoom + 1) -
                            provider->lonToTileX(min.longitude(), zoom + 1) + 1;
    const int fineRows = provider->latToTileY(min.latitude(), zoom + 1) - provider->latToTileY(max.latitude(), zoom + 1) + 1;
    QVERIFY(fineColumns * fineRows >= Viewer3DTerrainTexture::kMaxTiles ||
            fineColumns * 256 > Viewer3DTerrainTexture::kMaxTextureSide);
    // Without a provider the search stops at once.
    QCOMPARE(Viewer3DTerrainTexture::zoomForRegion(100000, min, max), 23);
}

void Viewer3DTerrainTextureTest::fallbackSquareLoadsTenByTenTiles()
{
    Viewer3DTerrainTexture texture;
    QCOMPARE(texture.mapId(), kTextureMapId);
    QSignalSpy loaded(&texture, &Viewer3DTerrainTexture::textureLoadedChanged);
    QSignalSpy geometryDone(&texture, &Viewer3DTerrainTexture::textureGeometryDoneChanged);
    texture.setFallbackCenter(QGeoCoordinate(47.0, 8.0, 400));

    // The region and the tile counts are known as soon as the load starts.
    const QSize tiles = texture.tileCount();
    // A square of ten tile widths covers 10 tiles when it lines up with the tile grid and 11 when
    // it does not, so both are accepted.
    QVERIFY2(tiles.width() >= 10 && tiles.width() <= 11 && tiles.height() >= 10 && tiles.height() <= 11,
             qPrintable(QStringLiteral("%1 x %2").arg(tiles.width()).arg(tiles.height())));
    // 0.0044 degrees of latitude and 0.0065 degrees of longitude at 47 degrees are each about 490
    // m, so the region has to reach at least that far from the centre.
    QVERIFY(texture.roiMinCoordinate().latitude() < 47.0 - 0.0044);
    QVERIFY(texture.roiMaxCoordinate().longitude() > 8.0 + 0.0065);
    // The signal also marks the start of a load, with textureLoaded() still false; a listener has
    // to read the value.
    QCOMPARE(loaded.size(), 1);
    QVERIFY(!texture.textureLoaded());

    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), kTextureLoadWaitMs);
    QVERIFY(texture.textureGeometryDone());
    QCOMPARE(geometryDone.size(), 1);
    QCOMPARE(texture.size(), tiles * 256);
    QCOMPARE(texture.format(), QQuick3DTextureData::RGBA32F);
    // Each pixel is four 32-bit floats, 16 bytes, so 10 x 10 tiles take 104857600 bytes. The first
    // factor is widened to qsizetype so that the whole product is computed in that type.
    QCOMPARE(texture.textureData().size(), qsizetype(tiles.width()) * tiles.height() * 256 * 256 * 16);
    // The query may go away a little after the texture is done, so this polls.
    QTRY_VERIFY(!texture.tileQuery());
    qInfo() << "texture bytes per load:" << texture.textureData().size();
}

void Viewer3DTerrainTextureTest::invalidFallbackDropsTheLoad()
{
    Viewer3DTerrainTexture texture;
    texture.setFallbackCenter(QGeoCoordinate(46.0, 7.0, 0));
    // A query exists for as long as the load runs. No event loop runs between the two calls, so
    // the first load cannot finish before it is dropped.
    QVERIFY(texture.tileQuery());
    QSignalSpy loaded(&texture, &Viewer3DTerrainTexture::textureLoadedChanged);
    // An invalid centre leaves nothing to show: the query is gone on return, and the change is
    // signalled once.
    texture.setFallbackCenter(QGeoCoordinate());
    QVERIFY(!texture.tileQuery());
    QCOMPARE(loaded.size(), 1);
    QVERIFY(!texture.textureLoaded());
    QVERIFY(!texture.textureGeometryDone());
}

void Viewer3DTerrainTextureTest::loadedMapDecidesTheRegion()
{
    OsmTestFile file;
    file.setBounds(QGeoCoordinate(46.5, 7.5, 0), QGeoCoordinate(46.502, 7.503, 0));
    file.addSquare(10, 1, 46.5005, 7.5005, 0.0002, {{QStringLiteral("building"), QStringLiteral("yes")}});
    const QString path = _dir.filePath(QStringLiteral("region.osm"));
    QVERIFY(file.write(path));
    OsmParser parser;
    parser.parseOsmFile(path);
    // Parsing ends later, through the event loop. The provider has to be loaded before it is
    // handed over, or there would be no region to start a load from.
    QTRY_VERIFY_WITH_TIMEOUT(parser.mapLoaded(), kTextureLoadWaitMs);

    // Declared after the parser, so it is destroyed first, while its provider still exists.
    Viewer3DTerrainTexture texture;
    QSignalSpy loaded(&texture, &Viewer3DTerrainTexture::textureLoadedChanged);
    texture.setMapProvider(&parser);
    QCOMPARE(loaded.size(), 1);
    // The tiles cover the map's region.
    QVERIFY(texture.roiMinCoordinate().latitude() <= 46.5);
    QVERIFY(texture.roiMinCoordinate().longitude() <= 7.5);
    QVERIFY(texture.roiMaxCoordinate().latitude() >= 46.502);
    QVERIFY(texture.roiMaxCoordinate().longitude() >= 7.503);
    // The region is widened to whole tiles, but by less than 0.002 degrees, about 220 m, on the
    // northern side.
    QVERIFY(texture.roiMaxCoordinate().latitude() - 46.502 < 0.002);

    // The same provider again, or a fallback point beside a loaded map, starts no load.
    texture.setMapProvider(&parser);
    QSignalSpy fallback(&texture, &Viewer3DTerrainTexture::fallbackCenterChanged);
    const QGeoCoordinate roiMin = texture.roiMinCoordinate();
    texture.setFallbackCenter(QGeoCoordinate(10.0, 10.0, 0));
    // The new fallback centre is stored and signalled even though the loaded map keeps it from
    // being used.
    QCOMPARE(fallback.size(), 1);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(texture.roiMinCoordinate(), roiMin);
    // The load started by the first setMapProvider() call still runs to its end after the calls
    // that had to leave it alone.
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), kTextureLoadWaitMs);
}

OBK_REGISTER_TEST(Viewer3DTerrainTextureTest);
#include "Viewer3DTerrainTextureTest.moc"
