/*
 * Checks the map providers without sending a request: their catalogue, the lookups by id and type,
 * the tile arithmetic, the URLs and request headers they build, and the image format read from
 * tile bytes. Expected values are written out as literals, so a change in the engine shows up as a
 * failed comparison. The cases share the process-wide settings, which URL building reads; these
 * are initialised once at the start, and init() empties the tokens, keys and custom URL again
 * before each case and each data row. Map ids follow the row order of the catalogue table, and
 * other cases use those ids as bare numbers.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MapEngine/MapProvider.h"
#include "MapEngine/MapProviderCatalogue.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/QGeoTileFetcherOBK.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtTest/QTest>

#include <limits>

// QtTest finds the cases by name through the private slots: X_data() fills a table and X() then
// runs once per row, with init() before each run. Renaming one half of such a pair cuts the case
// off from its rows.
class MapProviderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void catalogue_data();
    void catalogue();
    void lookupsWarnOnlyForRealMisses();
    void tileArithmetic();
    void tileUrls_data();
    void tileUrls();
    void customUrlZoomSpellings();
    void tileRequestHeaders();
    void outOfRangeTilesAskNothing_data();
    void outOfRangeTilesAskNothing();
    void detectImageFormat_data();
    void detectImageFormat();

private:
    // Takes a pointer to the getter, so a misspelt setting fails to compile. tileUrls() has the
    // setting's name from its table instead and must look it up at run time.
    static void setApp(Fact *(AppSettings::*getter)(), const QString &value)
    {
        (SettingsManager::instance()->appSettings()->*getter)()->setRawValue(value);
    }
};

void MapProviderTest::init()
{
    // The loop variable's type is deduced from the whole list, so each getter here must have the
    // same signature. A provider that reads a further setting needs that setting added, or a value
    // from an earlier row would turn up in the URLs of later ones.
    for (auto getter : {&AppSettings::tiandituToken, &AppSettings::mapboxToken, &AppSettings::esriToken,
                        &AppSettings::openaipToken, &AppSettings::vworldToken, &AppSettings::customURL,
                        &AppSettings::linzKey, &AppSettings::mapboxAccount, &AppSettings::mapboxStyle}) {
        setApp(getter, QString());
    }
}

// One row per provider, in map id order. An empty format stands for a provider that names none, as
// the Esri rows do; detectImageFormat() then has nothing to fall back on.
void MapProviderTest::catalogue_data()
{
    QTest::addColumn<int>("mapId");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("format");
    QTest::addColumn<uint>("averageSize");

    using M = MapProvider;
    const struct
    {
        const char *type;
        int style;
        const char *format;
        uint size;
    } rows[] = {
        {"Google Street Map", M::StreetMap, "png", 4913},
        {"Google Satellite", M::SatelliteMapDay, "jpg", 56887},
        {"Google Terrain", M::TerrainMap, "png", 19391},
        {"Google Hybrid", M::HybridMap, "png", 56887},
        {"Google Labels", M::CustomMap, "png", 13652},
        {"Bing Road", M::StreetMap, "png", 1297},
        {"Bing Satellite", M::SatelliteMapDay, "jpg", 19597},
        {"Bing Hybrid", M::HybridMap, "jpg", 19597},
        {"TianDiTu Road", M::StreetMap, "png", 1297},
        {"TianDiTu Satellite", M::SatelliteMapDay, "jpg", 19597},
        {"Statkart Topo", M::StreetMap, "png", 13652},
        {"Statkart Basemap", M::StreetMap, "png", 13652},
        {"Svalbard Topo", M::StreetMap, "png", 13652},
        {"Eniro Topo", M::StreetMap, "png", 13652},
        {"Esri World Street", M::StreetMap, "", 13652},
        {"Esri World Satellite", M::SatelliteMapDay, "", 13652},
        {"Esri Terrain", M::TerrainMap, "", 13652},
        {"Mapbox Streets", M::StreetMap, "jpg", 5648},
        {"Mapbox Light", M::CustomMap, "jpg", 13652},
        {"Mapbox Dark", M::CustomMap, "jpg", 13652},
        {"Mapbox Satellite", M::SatelliteMapDay, "jpg", 15739},
        {"Mapbox Hybrid", M::HybridMap, "jpg", 15739},
        {"Mapbox StreetsBasic", M::StreetMap, "jpg", 13652},
        {"Mapbox Outdoors", M::CustomMap, "jpg", 13652},
        {"Mapbox Bright", M::CustomMap, "jpg", 13652},
        {"Mapbox Custom", M::CustomMap, "jpg", 13652},
        {"MapQuest Map", M::StreetMap, "jpg", 13652},
        {"MapQuest Sat", M::SatelliteMapDay, "jpg", 13652},
        {"VWorld Street Map", M::StreetMap, "png", 13652},
        {"VWorld Satellite Map", M::SatelliteMapDay, "jpeg", 13652},
        {"Japan-GSI Contour", M::StreetMap, "png", 13652},
        {"Japan-GSI Seamless", M::StreetMap, "jpg", 13652},
        {"Japan-GSI Anaglyph", M::StreetMap, "png", 13652},
        {"Japan-GSI Slope", M::StreetMap, "png", 13652},
        {"Japan-GSI Relief", M::StreetMap, "png", 13652},
        {"LINZ Basemap", M::SatelliteMapDay, "png", 13652},
        {"Street Map", M::StreetMap, "png", 13652},
        {"OpenAIP", M::CustomMap, "png", 13652},
        {"CustomURL Custom", M::CustomMap, "", 13652},
        {"Copernicus", M::TerrainMap, "bin", 2786},
    };
    // Ids start at 1 and come from the row's position: Google Hybrid, the fourth row, is map id 4,
    // and Copernicus, the last, is 40. A row put in the middle would shift the expected id of
    // those after it, so new providers go at the end.
    int id = 1;
    for (const auto &row : rows) {
        QTest::newRow(row.type) << id++ << QString::fromLatin1(row.type) << row.style << QString::fromLatin1(row.format)
                                << row.size;
    }
}

// Map ids are stored in the cache file: a reordered list would show other maps' tiles.
void MapProviderTest::catalogue()
{
    QFETCH(int, mapId);
    QFETCH(QString, type);
    QFETCH(int, style);
    QFETCH(QString, format);
    QFETCH(uint, averageSize);

    // Stops the case before at() if the list has another length, and makes a new provider without
    // a row here fail. Adding one means raising this number as well.
    QCOMPARE(OBKMapUrlEngine::providerList().size(), 40);
    // The list counts from 0 and the ids from 1, hence the subtraction: id 40 sits at index 39.
    const SharedMapProvider provider = OBKMapUrlEngine::providerList().at(mapId - 1);
    QCOMPARE(provider->mapId(), mapId);
    QCOMPARE(provider->type(), type);
    QCOMPARE(int(provider->mapStyle()), style);
    QCOMPARE(provider->imageFormat(), format);
    QCOMPARE(provider->averageSize(), averageSize);
    // Type and id must lead to each other in both directions, which also rules out two providers
    // sharing a type name.
    QCOMPARE(OBKMapUrlEngine::mapIdForType(type), mapId);
    QCOMPARE(OBKMapUrlEngine::typeForMapId(mapId), type);
    QCOMPARE(provider->isBing(), type.startsWith(QLatin1String("Bing")));
    QCOMPARE(provider->isElevation(), mapId == 40);
    // Referrers name a web site, never a plain-text one.
    QVERIFY(!provider->referrer().startsWith(QLatin1String("http:")));
}

// Each miss is pinned from both sides: a warning that was not announced fails the case through
// failOnWarning(), and an announced one that never comes fails it through ignoreMessage(). The
// announcement must therefore stand before the call that warns, with the exact text, including the
// quotes that QDebug puts around a QString.
void MapProviderTest::lookupsWarnOnlyForRealMisses()
{
    // Empty or -1: quiet misses.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(OBKMapUrlEngine::mapIdForType(QString()), -1);
    QCOMPARE(OBKMapUrlEngine::typeForMapId(-1), QString());
    QVERIFY(!OBKMapUrlEngine::providerForMapId(-1));
    QVERIFY(!OBKMapUrlEngine::providerForType(QString()));

    // Letter case counts.
    QTest::ignoreMessage(QtWarningMsg, "type not found: \"google hybrid\"");
    QCOMPARE(OBKMapUrlEngine::mapIdForType(QStringLiteral("google hybrid")), -1);
    // One past the last id. Like 0 below, it is a real miss and warns, while -1 is the quiet "no
    // map" value that mapIdForType() itself returns.
    QTest::ignoreMessage(QtWarningMsg, "map id not found: 41");
    QCOMPARE(OBKMapUrlEngine::typeForMapId(41), QString());
    QTest::ignoreMessage(QtWarningMsg, "provider not found from id: 0");
    QVERIFY(!OBKMapUrlEngine::providerForMapId(0));

    // The key is made of zero-padded fields: ten digits of map id (0000000004), eight of x
    // (00000003), eight of y (00000005) and three of zoom (004).
    QCOMPARE(OBKMapUrlEngine::tileHash(QStringLiteral("Google Hybrid"), 3, 5, 4),
             QStringLiteral("00000000040000000300000005004"));
    QTest::ignoreMessage(QtWarningMsg, "provider not found for type: \"Nowhere\"");
    // An unknown type still gives a key: its id is -1, padded to the same ten places with the sign
    // in front, so it cannot match the key of a listed provider.
    QVERIFY(OBKMapUrlEngine::tileHash(QStringLiteral("Nowhere"), 0, 0, 0).startsWith(QLatin1String("-000000001")));
}

void MapProviderTest::tileArithmetic()
{
    // Google stands for the Web Mercator grid, 2^zoom tiles each way. At zoom 1 longitude 0 is (0
    // + 180) / 360 * 2 = 1, the first column of the eastern half. Row 0 starts at the projection's
    // northern limit, about 85.0511 degrees.
    const SharedMapProvider google = OBKMapUrlEngine::providerForMapId(1);
    QCOMPARE(google->lonToTileX(-180, 7), 0);
    QCOMPARE(google->lonToTileX(0, 1), 1);
    QCOMPARE(google->latToTileY(0, 1), 1);
    QCOMPARE(google->tileXToLon(0, 5), -180.0);
    QVERIFY(qAbs(google->tileYToLat(0, 5) - 85.0511) < 1e-4);

    // The area is given as zoom, west, north, east, south. Both corners fall into the same tile,
    // and the count must still be 1, as the first and last tile are both included.
    const OBKTileSet one = google->tileSetForArea(10, 8.001, 47.001, 8.002, 47.0);
    QCOMPARE(one.tileX0, one.tileX1);
    QCOMPARE(one.tileY0, one.tileY1);
    QCOMPARE(one.tileCount, quint64(1));
    QCOMPARE(one.tileSize, quint64(4913));

    // Counts past 32 bits must not wrap.
    const OBKTileSet world = google->tileSetForArea(23, -180, 85, 179.9999, -85);
    QVERIFY(world.tileCount > quint64(1) << 32);
    QCOMPARE(world.tileSize, world.tileCount * 4913);

    const SharedMapProvider copernicus = OBKMapUrlEngine::providerForMapId(40);
    // Elevation tiles are 0.01 degree wide whatever the zoom: (0.005 + 180) / 0.01 = 18000.5 gives
    // column 18000, and (-0.005 + 90) / 0.01 = 8999.5 gives row 8999. The inputs lie in the middle
    // of a cell so that floating-point rounding cannot tip them into the next one.
    QCOMPARE(copernicus->lonToTileX(0.005, 3), 18000);
    QCOMPARE(copernicus->latToTileY(-0.005, 3), 8999);
    // Rows grow northwards: the southern edge gives the first row.
    const OBKTileSet grid = copernicus->tileSetForArea(1, 0.005, 0.015, 0.015, -0.005);
    QCOMPARE(grid.tileY0, 8999);
    QCOMPARE(grid.tileY1, 9001);
    // Columns 18000 to 18001 by rows 8999 to 9001: 2 * 3 = 6.
    QCOMPARE(grid.tileCount, quint64(6));
    QCOMPARE(grid.tileSize, quint64(6 * 2786));

    // One base-4 digit per zoom level, highest bit first, each being the x bit plus twice the y
    // bit. With x = 011 and y = 101 in binary that gives 2, 1, 3. Zoom 0 has no bits and so an
    // empty key.
    QCOMPARE(MapProvider::quadKey(3, 5, 3), QStringLiteral("213"));
    QCOMPARE(MapProvider::quadKey(3, 5, 0), QString());
}

// A row names at most one setting to fill in before the URL is built; an empty expected URL means
// that no tile is asked for. The %L in an expected URL stands for the provider's language, which
// tileUrls() puts in, so the rows do not depend on the locale of the machine.
void MapProviderTest::tileUrls_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("url");

    const QString none;
    QTest::newRow("Google Hybrid") << "Google Hybrid" << none << none << 3 << 5 << 4
                                   << "https://mt1.google.com/vt/lyrs=y&hl=%L&x=3&y=5&z=4&s=Galile&scale=1";
    // From this far down the expected URL has an extra "&s=" between x and y, which the row above,
    // at y = 5, lacks.
    QTest::newRow("Google row 10000") << "Google Street Map" << none << none << 0 << 10000 << 15
                                      << "https://mt0.google.com/vt/lyrs=m&hl=%L&x=0&s=&y=10000&z=15&s=&scale=1";
    QTest::newRow("Bing Road") << "Bing Road" << none << none << 3 << 5 << 3
                               << "https://ecn.t1.tiles.virtualearth.net/tiles/r213.png?g=2981&mkt=%L";
    // Eniro counts rows from the south: at zoom 2 there are 4 rows, so y = 0 becomes 4 - 1 - 0 =
    // 3.
    QTest::newRow("Eniro row from south") << "Eniro Topo" << none << none << 1 << 0 << 2
                                          << "https://map.eniro.com/geowebcache/service/tms1.0.0/map/2/1/3.png";
    QTest::newRow("TianDiTu without token") << "TianDiTu Road" << none << none << 1 << 3 << 5 << "";
    QTest::newRow("TianDiTu server 7") << "TianDiTu Road" << "tiandituToken" << "abc" << 1 << 3 << 5
                                       << "https://t7.tianditu.gov.cn/DataServer?tk=abc&T=cia_w&x=1&y=3&l=5";
    QTest::newRow("Mapbox without token") << "Mapbox Streets" << none << none << 1 << 2 << 3 << "";
    QTest::newRow("Mapbox") << "Mapbox Streets" << "mapboxToken" << "tok" << 1 << 2 << 3
                            << "https://api.mapbox.com/styles/v1/mapbox/streets-v10/tiles/3/1/2?access_token=tok";
    // The VWorld rows feel out the edges of its coverage. At zoom 6, x = 54 and y = 25 still give
    // a URL while x = 55 or y = 26 give none. The path has y before x, unlike Mapbox or OpenAIP.
    QTest::newRow("VWorld zoom 4") << "VWorld Street Map" << none << none << 53 << 22 << 4 << "";
    QTest::newRow("VWorld zoom 20") << "VWorld Street Map" << none << none << 53 << 22 << 20 << "";
    QTest::newRow("VWorld x 53") << "VWorld Street Map" << none << none << 53 << 22 << 6
                                 << "https://api.vworld.kr/req/wmts/1.0.0//Base/6/22/53.png";
    QTest::newRow("VWorld x 54") << "VWorld Street Map" << none << none << 54 << 25 << 6
                                 << "https://api.vworld.kr/req/wmts/1.0.0//Base/6/25/54.png";
    QTest::newRow("VWorld x 55") << "VWorld Street Map" << none << none << 55 << 22 << 6 << "";
    QTest::newRow("VWorld y 26") << "VWorld Street Map" << none << none << 53 << 26 << 6 << "";
    QTest::newRow("OpenAIP without token") << "OpenAIP" << none << none << 1 << 2 << 3
                                           << "https://api.tiles.openaip.net/api/data/openaip/3/1/2.png";
    QTest::newRow("OpenAIP with token") << "OpenAIP" << "openaipToken" << "k" << 1 << 2 << 3
                                        << "https://api.tiles.openaip.net/api/data/openaip/3/1/2.png?apiKey=k";
    QTest::newRow("LINZ without key") << "LINZ Basemap" << none << none << 1 << 2 << 3 << "";
    QTest::newRow("LINZ with key") << "LINZ Basemap" << "linzKey" << "key1" << 1 << 2 << 3
                                   << "https://basemaps.linz.govt.nz/v1/tiles/aerial/EPSG:3857/3/1/2.png?api=key1";
    QTest::newRow("custom keeps its scheme") << "CustomURL Custom" << "customURL" << "http://tiles.local/{z}/{x}/{y}"
                                             << 1 << 2 << 3 << "http://tiles.local/3/1/2";
    QTest::newRow("custom without placeholders") << "CustomURL Custom" << "customURL" << "http://a/b" << 1 << 2 << 3
                                                 << "http://a/b";
    // The elevation service has no public default: nothing is asked until an origin is configured.
    QTest::newRow("Copernicus without origin") << "Copernicus" << none << none << 18000 << 8999 << 1 << "";
}

void MapProviderTest::tileUrls()
{
    QFETCH(QString, type);
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, zoom);
    QFETCH(QString, url);

    if (!setting.isEmpty()) {
        // The table holds the setting as a property name. A name that AppSettings lacks gives an
        // invalid QVariant and so a null Fact, which the next line reports instead of crashing.
        Fact *fact = qvariant_cast<Fact *>(SettingsManager::instance()->appSettings()->property(qPrintable(setting)));
        QVERIFY(fact);
        fact->setRawValue(value);
    }
    const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type);
    QVERIFY(provider);
    QCOMPARE(provider->buildTileUrl(x, y, zoom), QString(url).replace(QStringLiteral("%L"), provider->language()));
}

// Both {z} and {zoom} must be filled with the zoom level. The same provider object is used
// throughout, so the case also shows that a changed setting takes effect at the next URL, without
// a new lookup.
void MapProviderTest::customUrlZoomSpellings()
{
    const SharedMapProvider custom = OBKMapUrlEngine::providerForType(QStringLiteral("CustomURL Custom"));
    setApp(&AppSettings::customURL, QStringLiteral("https://t.example/{z}/{x}/{y}.png"));
    const QString withZ = custom->buildTileUrl(4, 5, 6);
    setApp(&AppSettings::customURL, QStringLiteral("https://t.example/{zoom}/{x}/{y}.png"));
    QCOMPARE(custom->buildTileUrl(4, 5, 6), withZ);
    QCOMPARE(withZ, QStringLiteral("https://t.example/6/4/5.png"));
}

void MapProviderTest::tileRequestHeaders()
{
    // An id outside the catalogue gives a request with an empty URL, which is how callers can tell
    // that there is nothing to fetch.
    QVERIFY(QGeoTileFetcherOBK::tileRequest(99, 0, 0, 0).url().isEmpty());

    setApp(&AppSettings::esriToken, QStringLiteral("secret-token"));
    // Id 15 is Esri World Street in the catalogue table. Its token travels in a header, so it must
    // be set before the request is built.
    const QNetworkRequest esri = QGeoTileFetcherOBK::tileRequest(15, 1, 2, 3);
    QCOMPARE(esri.url().scheme(), QStringLiteral("https"));
    QCOMPARE(esri.rawHeader("User-Token"), QByteArray("secret-token"));
    QVERIFY(!esri.hasRawHeader("Referer"));
    QCOMPARE(esri.transferTimeout(), 10000);
    QCOMPARE(esri.rawHeader("Accept"), QByteArray("*/*"));
    QCOMPARE(esri.rawHeader("Connection"), QByteArray("keep-alive"));
    QVERIFY(esri.rawHeader("User-Agent").startsWith("Mozilla/5.0"));

    // Id 4 is Google Hybrid. The Esri token is still set at this point, so the missing User-Token
    // header shows that it is not sent along to another provider.
    const QNetworkRequest google = QGeoTileFetcherOBK::tileRequest(4, 3, 5, 4);
    QCOMPARE(google.rawHeader("Referer"), QByteArray("https://www.google.com/maps/preview"));
    QVERIFY(!google.hasRawHeader("User-Token"));
    QCOMPARE(google.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::PreferCache));
    QCOMPARE(google.attribute(QNetworkRequest::BackgroundRequestAttribute).toBool(), true);
}

void MapProviderTest::outOfRangeTilesAskNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("valid");

    const int most = std::numeric_limits<int>::max();
    QTest::newRow("Google x near INT_MAX") << "Google Street Map" << most << most << 23 << false;
    // Columns and rows run from 0 to 2^zoom - 1, here 8388607; the next row has x = 16 at zoom 4,
    // one past the last column, 15.
    QTest::newRow("Google last tile of zoom 23") << "Google Street Map" << (1 << 23) - 1 << (1 << 23) - 1 << 23 << true;
    QTest::newRow("Google x = 2^zoom") << "Google Street Map" << 16 << 0 << 4 << false;
    QTest::newRow("Google negative y") << "Google Street Map" << 0 << -1 << 4 << false;
    // A zoom this large exceeds the bits of a 32-bit int, so computing 1 << zoom for the range
    // check would be undefined. Zoom has to be checked before any shift.
    QTest::newRow("Bing zoom 33") << "Bing Road" << 1 << 1 << 33 << false;
    QTest::newRow("Bing zoom 2^31-1") << "Bing Road" << 1 << 1 << most << false;
    QTest::newRow("Bing zoom -1") << "Bing Road" << 0 << 0 << -1 << false;
    QTest::newRow("Bing zoom 0") << "Bing Road" << 0 << 0 << 0 << true;
    QTest::newRow("OSM zoom 24") << "Street Map" << 0 << 0 << 24 << false;
    // The elevation grid counts hundredths of a degree at any zoom.
    QTest::newRow("Copernicus grid") << "Copernicus" << 36000 << 18000 << 1 << true;
    QTest::newRow("Copernicus past the grid") << "Copernicus" << 36001 << 0 << 1 << false;
}

// Tiles read from an imported set reach the URL builders: numbers outside the tile arithmetic
// build no request and no key.
void MapProviderTest::outOfRangeTilesAskNothing()
{
    QFETCH(QString, type);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, zoom);
    QFETCH(bool, valid);

    const SharedMapProvider provider = OBKMapUrlEngine::providerForType(type);
    QVERIFY(provider);
    QCOMPARE(provider->isValidTile(x, y, zoom), valid);
    // Elevation is left out because its URL is empty without a configured origin, even for a valid
    // tile. The other providers in the table need no token or key, so for them an empty URL can be
    // put down to the tile numbers.
    if (!provider->isElevation()) {
        QCOMPARE(QGeoTileFetcherOBK::tileRequest(provider->mapId(), x, y, zoom).url().isEmpty(), !valid);
        // The key's length depends on the zoom alone: x = 16 at zoom 4 is no valid tile but still
        // gives four digits. Outside zooms 0 to 23 the key is empty, so a zoom of 2^31 - 1 does
        // not build a string of that length.
        QCOMPARE(MapProvider::quadKey(x, y, zoom).size(), zoom >= 0 && zoom <= 23 ? zoom : 0);
    }
}

// The ids are chosen so that the provider's own format differs from the one in the bytes: id 1
// lists png and id 2 jpg. A right answer can then not come from the fallback by chance.
void MapProviderTest::detectImageFormat_data()
{
    QTest::addColumn<int>("mapId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");

    // Too short to judge: the result is empty, not the png that provider 1 lists. The four unknown
    // bytes further down do fall back to the provider's format.
    QTest::newRow("two bytes") << 1 << QByteArray("\xFF\xD8", 2) << QString();
    QTest::newRow("jpeg") << 1 << QByteArray("\xFF\xD8\xFF\xE0", 4) << "jpg";
    QTest::newRow("png") << 2 << QByteArray("\x89PNG\r\n\x1a\nrest", 12) << "png";
    QTest::newRow("gif") << 1 << QByteArray("GIF89a") << "gif";
    QTest::newRow("unknown, provider's format") << 2 << QByteArray("abcd") << "jpg";
    QTest::newRow("unknown, no format") << 15 << QByteArray("abcd") << QString();
}

void MapProviderTest::detectImageFormat()
{
    QFETCH(int, mapId);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QCOMPARE(OBKMapUrlEngine::providerForMapId(mapId)->detectImageFormat(bytes), format);
}

// QtTest runs this once before the first init(), wherever it stands in the file, so the settings
// are initialised before init() writes to them.
void MapProviderTest::initTestCase()
{
    SettingsManager::instance()->init();
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it; without that its meta-object would be undefined at link time.
OBK_REGISTER_TEST(MapProviderTest);
#include "MapProviderTest.moc"
