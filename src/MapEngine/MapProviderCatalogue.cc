/*
 * Builds the tile URL for each map service and creates the full list of providers. A
 * buildTileUrl() takes its host from tileOrigin(), which lets configuration replace the built-in
 * one, and appends the service's own path; several return an empty string when a token is missing
 * or the tile lies outside their coverage. Tokens are read from the settings on each call, so a
 * change applies without rebuilding the providers. The elevation provider differs: it uses a grid
 * in degrees, fixes its origin at construction and shares one converter, guarded by a mutex.
 */
#include "MapProviderCatalogue.h"

#include "OBKMapUrlEngine.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace {

// Takes the getter as a member pointer, so each caller names its setting in one place and gets the
// value as it stands at that moment, as text.
QString providerSetting(Fact *(AppSettings::*getter)())
{
    AppSettings *settings = SettingsManager::instance()->appSettings();
    return (settings->*getter)()->rawValue().toString();
}

// Built-in services are asked over https; an override keeps the scheme it names. The key
// "tiles" stands for every tile service not named itself.
QString tileOrigin(const char *key, const char *builtIn, int server = -1)
{
    // The inner lookup supplies the fallback of the outer one, so a service's own entry wins over
    // "tiles", and "tiles" wins over the built-in host.
    QString origin = OBKMapUrlEngine::origin(
        QString::fromLatin1(key), OBKMapUrlEngine::origin(QStringLiteral("tiles"), QString::fromLatin1(builtIn)));
    // Server 2 turns mt%1 into mt2. The default of -1 skips this for services with a single host.
    // An origin without the marker passes through unchanged, since replace() then finds nothing.
    if (server >= 0) {
        origin.replace(QStringLiteral("%1"), QString::number(server));
    }
    return origin;
}

// Turning numbers into text first lets them join the strings in one multi-argument arg() call.
// That call fills all markers in a single pass, so a percent sequence inside a token or layer is
// not taken for another marker.
QString decimal(int value)
{
    return QString::number(value);
}

// Guards the converter below, which serializeTile() reads and setSerializer() replaces.
QMutex s_elevationSerializerMutex;
CopernicusElevationProvider::Serializer s_elevationSerializer;

} // namespace

// The key and value become the first query pair, such as lyrs=m, and are what tells the Google
// layers apart in the URL.
GoogleMapProvider::GoogleMapProvider(const QString &type, MapStyle style, const QString &format, quint32 averageSize,
                                     const QString &key, const QString &value)
    : MapProvider(type, QStringLiteral("https://www.google.com/maps/preview"), format, averageSize, style)
    , _key(key)
    , _value(value)
{
}

QString GoogleMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    static const QString galileo = QStringLiteral("Galileo");
    // Takes the first (3x + y) mod 8 letters of the seven-letter word, so the length runs from
    // none to all of it. Tile x 5, y 3 gives 18 mod 8 = 2, hence "Ga". The 64-bit product keeps a
    // large x from overflowing.
    const QString signature = galileo.left(int((3 * qint64(x) + y) % 8));
    // Goes straight after the x value, and is empty for rows below 10000 or from 100000 up.
    const QString sep = (y >= 10000 && y < 100000) ? QStringLiteral("&s=") : QString();
    // arg() binds to the path literal alone, so percent sequences in a configured origin stay as
    // they are. Tile x 5, y 3 goes to server (5 + 6) mod 4 = 3.
    return tileOrigin("google", "https://mt%1.google.com", serverNumber(x, y, 4))
        + QStringLiteral("/vt/%1=%2&hl=%3&x=%4%5&y=%6&z=%7&s=%8&scale=%9")
              .arg(_key, _value, language(), decimal(x), sep, decimal(y), decimal(zoom), signature, QStringLiteral("1"));
}

BingMapProvider::BingMapProvider(const QString &type, MapStyle style, const QString &format, quint32 averageSize,
                                 const QString &layer)
    : MapProvider(type, QStringLiteral("https://www.bing.com/maps/"), format, averageSize, style)
    , _layer(layer)
{
}

// The quad key carries x, y and zoom together: layer r with tile x 3, y 5 at zoom 3 becomes
// r213.png on server (3 + 10) mod 4 = 1. A zoom outside 0-23 would leave the key empty, so the
// tile numbers must be checked beforehand.
QString BingMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    return tileOrigin("bing", "https://ecn.t%1.tiles.virtualearth.net", serverNumber(x, y, 4))
        + QStringLiteral("/tiles/%1%2.%3?g=%4&mkt=%5")
              .arg(_layer, quadKey(x, y, zoom), imageFormat(), QStringLiteral("2981"), language());
}

TianDiTuProvider::TianDiTuProvider(const QString &type, MapStyle style, const QString &format, quint32 averageSize,
                                   const QString &layer)
    : MapProvider(type, QStringLiteral("https://www.tianditu.gov.cn/"), format, averageSize, style)
    , _layer(layer)
{
}

QString TianDiTuProvider::buildTileUrl(int x, int y, int zoom) const
{
    const QString token = providerSetting(&AppSettings::tiandituToken);
    // Without a token there is no usable request, so the caller gets an empty URL instead of one
    // the service would have to refuse.
    if (token.isEmpty()) {
        return {};
    }
    // Spreads tiles over eight hosts, t0 to t7; a given tile maps to the same host each time.
    return tileOrigin("tianditu", "https://t%1.tianditu.gov.cn", serverNumber(x, y, 8))
        + QStringLiteral("/DataServer?tk=%1&T=%2&x=%3&y=%4&l=%5").arg(token, _layer, decimal(x), decimal(y), decimal(zoom));
}

StatkartMapProvider::StatkartMapProvider(const QString &type)
    : MapProvider(type, QStringLiteral("https://norgeskart.no/"), QStringLiteral("png"), 13652, StreetMap)
{
}

// Row comes before column in this path: zoom 3, x 4, y 2 gives 3/2/4.png. Swapping them would
// still yield a well-formed URL, but for another place.
QString StatkartMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    return tileOrigin("statkart", "https://cache.kartverket.no")
        + QStringLiteral("/v1/wmts/1.0.0/topo/default/webmercator/%1/%2/%3.png").arg(decimal(zoom), decimal(y), decimal(x));
}

SvalbardMapProvider::SvalbardMapProvider()
    : MapProvider(QStringLiteral("Svalbard Topo"), QStringLiteral("https://geodata.npolar.no/"), QStringLiteral("png"),
                  13652, StreetMap)
{
}

// Zoom, row, column, as for Statkart, but the path has no file extension, so imageFormat() plays
// no part in it.
QString SvalbardMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    return tileOrigin("svalbard", "https://geodata.npolar.no")
        + QStringLiteral("/arcgis/rest/services/Basisdata/NP_Basiskart_Svalbard_WMTS_3857/MapServer/WMTS/tile/1.0.0/"
                         "Basisdata_NP_Basiskart_Svalbard_WMTS_3857/default/default028mm/%1/%2/%3")
              .arg(decimal(zoom), decimal(y), decimal(x));
}

EniroMapProvider::EniroMapProvider()
    : MapProvider(QStringLiteral("Eniro Topo"), QStringLiteral("https://www.eniro.se/"), QStringLiteral("png"), 13652,
                  StreetMap)
{
}

QString EniroMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    // This service counts rows from the south, while y counts from the north. At zoom 3 there are
    // 8 rows, so y 2 becomes 8 - 1 - 2 = 5.
    const int row = static_cast<int>(std::pow(2.0, zoom)) - 1 - y;
    return tileOrigin("eniro", "https://map.eniro.com")
        + QStringLiteral("/geowebcache/service/tms1.0.0/map/%1/%2/%3.%4").arg(decimal(zoom), decimal(x), decimal(row), imageFormat());
}

// Referrer and image format are left empty, so detectImageFormat() returns an empty string for
// data it does not recognise.
EsriMapProvider::EsriMapProvider(const QString &type, MapStyle style, const QString &layer)
    : MapProvider(type, QString(), QString(), 13652, style)
    , _layer(layer)
{
}

// The token leaves through this call and not in the URL, so buildTileUrl() gives the same result
// with or without one. It is empty when the setting is.
QByteArray EsriMapProvider::userToken() const
{
    return providerSetting(&AppSettings::esriToken).toUtf8();
}

// Row before column here as well, and no extension.
QString EsriMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    return tileOrigin("esri", "https://server.arcgisonline.com")
        + QStringLiteral("/ArcGIS/rest/services/%1/MapServer/tile/%2/%3/%4").arg(_layer, decimal(zoom), decimal(y), decimal(x));
}

MapboxMapProvider::MapboxMapProvider(const QString &type, MapStyle style, quint32 averageSize, const QString &styleId)
    : MapProvider(type, QStringLiteral("https://www.mapbox.com/"), QStringLiteral("jpg"), averageSize, style)
    , _styleId(styleId)
{
}

// Serves both the fixed styles and the operator's own, and gives an empty URL for either while no
// token is set.
QString MapboxMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    const QString token = providerSetting(&AppSettings::mapboxToken);
    if (token.isEmpty()) {
        return {};
    }
    const QString origin = tileOrigin("mapbox", "https://api.mapbox.com");
    // This id is a marker inside the program: it selects the account and style named in the
    // settings in place of a style under the mapbox account.
    if (_styleId == QLatin1String("mapbox.custom")) {
        static const QString custom = QStringLiteral("/styles/v1/%1/%2/tiles/256/%3/%4/%5?access_token=%6");
        return origin
            + custom.arg(providerSetting(&AppSettings::mapboxAccount), providerSetting(&AppSettings::mapboxStyle), decimal(zoom), decimal(x),
                         decimal(y), token);
    }
    // For streets-v10 at zoom 3, x 4, y 2 the path is /styles/v1/mapbox/streets-v10/tiles/3/4/2.
    // Unlike the custom form it names no tile size.
    static const QString fixed = QStringLiteral("/styles/v1/mapbox/%1/tiles/%2/%3/%4?access_token=%5");
    return origin + fixed.arg(_styleId, decimal(zoom), decimal(x), decimal(y), token);
}

MapQuestMapProvider::MapQuestMapProvider(const QString &type, MapStyle style, const QString &layer)
    : MapProvider(type, QStringLiteral("https://mapquest.com"), QStringLiteral("jpg"), 13652, style)
    , _layer(layer)
{
}

// Column comes before row here. The extension is the jpg fixed in the constructor, for both
// layers.
QString MapQuestMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    return tileOrigin("mapquest", "https://otile%1.mqcdn.com", serverNumber(x, y, 4))
        + QStringLiteral("/tiles/1.0.0/%1/%2/%3/%4.%5").arg(_layer, decimal(zoom), decimal(x), decimal(y), imageFormat());
}

VWorldMapProvider::VWorldMapProvider(const QString &type, MapStyle style, const QString &format, const QString &layer)
    : MapProvider(type, QStringLiteral("www.vworld.kr"), format, 13652, style)
    , _layer(layer)
{
}

// Refuses tiles outside a window of the world grid before any URL is built. isValidTile() knows
// nothing of this window, so an accepted tile can still get an empty URL.
QString VWorldMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    if (zoom < 5 || zoom > 19) {
        return {};
    }
    // The window is given in zoom 6 tiles; f is 1 there and doubles with each further zoom.
    const double f = std::pow(2.0, zoom - 6);
    // Moves the upper limits outwards as the zoom grows. At zoom 7, f is 2 and g is 1, so columns
    // 106 to 111 and rows 44 to 53 are served.
    const int g = 2 * zoom - 13;
    if (x < static_cast<int>(53 * f) || x > static_cast<int>(55 * f + g) || y < static_cast<int>(22 * f)
        || y > static_cast<int>(26 * f + g)) {
        return {};
    }
    // The token is a path segment here, not a query value, and row precedes column.
    return tileOrigin("vworld", "https://api.vworld.kr")
        + QStringLiteral("/req/wmts/1.0.0/%1/%2/%3/%4/%5.%6")
              .arg(providerSetting(&AppSettings::vworldToken), _layer, decimal(zoom), decimal(y), decimal(x), imageFormat());
}

// The format has to suit the layer, because buildTileUrl() uses it as the file extension.
CyberJapanMapProvider::CyberJapanMapProvider(const QString &type, const QString &format, const QString &layer)
    : MapProvider(type, QStringLiteral("https://cyberjapandata.gsi.go.jp/xyz/std"), format, 13652, StreetMap)
    , _layer(layer)
{
}

// The layer is a directory above zoom, column and row: std at zoom 3, x 4, y 2 gives
// /xyz/std/3/4/2.png.
QString CyberJapanMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    return tileOrigin("japan", "https://cyberjapandata.gsi.go.jp")
        + QStringLiteral("/xyz/%1/%2/%3/%4.%5").arg(_layer, decimal(zoom), decimal(x), decimal(y), imageFormat());
}

LINZBasemapMapProvider::LINZBasemapMapProvider()
    : MapProvider(QStringLiteral("LINZ Basemap"), QStringLiteral("https://basemaps.linz.govt.nz/v1/tiles/aerial"),
                  QStringLiteral("png"), 13652, SatelliteMapDay)
{
}

QString LINZBasemapMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    // The service's key is the operator's, kept in the credential store: none ships with the program.
    const QString key = providerSetting(&AppSettings::linzKey);
    // An empty key gives an empty URL, so nothing is asked of the service until the operator has
    // entered one.
    if (key.isEmpty()) {
        return {};
    }
    // The key is joined on after arg() has run, so its text is kept exactly as written.
    return tileOrigin("linz", "https://basemaps.linz.govt.nz")
        + QStringLiteral("/v1/tiles/aerial/EPSG:3857/%1/%2/%3.%4?api=").arg(decimal(zoom), decimal(x), decimal(y), imageFormat())
        + key;
}

OpenStreetMapProvider::OpenStreetMapProvider()
    : MapProvider(QStringLiteral("Street Map"), QStringLiteral("https://www.openstreetmap.org"), QStringLiteral("png"),
                  13652, StreetMap)
{
}

// Needs neither key nor server number: one host and plain zoom, column, row.
QString OpenStreetMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    return tileOrigin("osm", "https://tile.openstreetmap.org") + QStringLiteral("/%1/%2/%3.png").arg(decimal(zoom), decimal(x), decimal(y));
}

OpenAIPMapProvider::OpenAIPMapProvider()
    : MapProvider(QStringLiteral("OpenAIP"), QStringLiteral("https://www.openaip.net"), QStringLiteral("png"), 13652,
                  CustomMap)
{
}

QString OpenAIPMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    QString url = tileOrigin("openaip", "https://api.tiles.openaip.net")
        + QStringLiteral("/api/data/openaip/%1/%2/%3.png").arg(decimal(zoom), decimal(x), decimal(y));
    const QString token = providerSetting(&AppSettings::openaipToken);
    // The token is optional here: without it the URL is still returned, just without the apiKey
    // parameter. Mapbox, TianDiTu and LINZ return an empty URL in that case.
    if (!token.isEmpty()) {
        url += QStringLiteral("?apiKey=") + token;
    }
    return url;
}

// Referrer and format stay empty because the operator's template may point to any host and image
// type.
CustomURLMapProvider::CustomURLMapProvider()
    : MapProvider(QStringLiteral("CustomURL Custom"), QString(), QString(), 13652, CustomMap)
{
}

// Fills in the operator's template: /{z}/{x}/{y}.png at zoom 3, x 4, y 2 becomes /3/4/2.png. Every
// occurrence is replaced, a placeholder that is absent is simply not filled, and an empty setting
// gives an empty URL.
QString CustomURLMapProvider::buildTileUrl(int x, int y, int zoom) const
{
    // Accepts {z} and {zoom} alike. Being static, the pattern is set up once and not for every
    // tile.
    static const QRegularExpression zoomPattern(QStringLiteral("\\{(z|zoom)\\}"));
    QString url = providerSetting(&AppSettings::customURL);
    url.replace(QStringLiteral("{x}"), decimal(x));
    url.replace(QStringLiteral("{y}"), decimal(y));
    url.replace(zoomPattern, decimal(zoom));
    return url;
}

// The configured origin is kept in the referrer field, where buildTileUrl() finds it. It is looked
// up once, here, so a later change has no effect on an existing provider.
CopernicusElevationProvider::CopernicusElevationProvider()
    : ElevationProvider(QStringLiteral("Copernicus"), OBKMapUrlEngine::origin(QStringLiteral("elevation"), QString()),
                        QStringLiteral("bin"), 2786, TerrainMap)
{
}

// Columns are hundredths of a degree counted from 180 west, and the zoom is ignored. Longitude
// 8.505 gives 188.505 / 0.01, rounded down to 18850.
int CopernicusElevationProvider::lonToTileX(double lon, int) const
{
    return static_cast<int>(std::floor((lon + 180.0) / 0.01));
}

// Rows count from the south pole northwards, the reverse of the base class. Latitude 47.005 gives
// 13700.
int CopernicusElevationProvider::latToTileY(double lat, int) const
{
    return static_cast<int>(std::floor((lat + 90.0) / 0.01));
}

// Since rows grow northwards, the bottom latitude supplies the first row and the top one the last.
// Latitudes 47.005 to 47.035 give rows 13700 to 13703, four in all; passed in the base class's
// order, the row count would come out wrong.
OBKTileSet CopernicusElevationProvider::tileSetForArea(int zoom, double topLeftLon, double topLeftLat,
                                                       double bottomRightLon, double bottomRightLat) const
{
    return fillTileSet(lonToTileX(topLeftLon, zoom), latToTileY(bottomRightLat, zoom), lonToTileX(bottomRightLon, zoom),
                       latToTileY(topLeftLat, zoom), averageSize());
}

// The upper bounds are included because longitude 180 yields column 36000 and latitude 90 yields
// row 18000.
bool CopernicusElevationProvider::isValidTile(int x, int y, int) const
{
    // One tile per hundredth of a degree, whatever the zoom.
    return x >= 0 && x <= 36000 && y >= 0 && y <= 18000;
}

QString CopernicusElevationProvider::buildTileUrl(int x, int y, int) const
{
    // No public service answers this query for everyone: without a configured origin nothing is asked.
    const QString origin = referrer();
    if (origin.isEmpty()) {
        return {};
    }
    // Asks for the cell's south-west corner, then its north-east one, latitude first in each pair.
    // Column 18850, row 13700 gives 47,8.5,47.01,8.51.
    return origin
        + QStringLiteral("/api/v1/carpet?points=%1,%2,%3,%4")
              .arg(y * 0.01 - 90)
              .arg(x * 0.01 - 180)
              .arg((y + 1) * 0.01 - 90)
              .arg((x + 1) * 0.01 - 180);
}

// Returns an empty array while no converter is installed. The lock is held during the conversion,
// so conversions run one at a time, and a converter must not call back into this method or
// setSerializer(): the mutex is not recursive and the thread would block itself.
QByteArray CopernicusElevationProvider::serializeTile(const QByteArray &data) const
{
    QMutexLocker lock(&s_elevationSerializerMutex);
    return s_elevationSerializer ? s_elevationSerializer(data) : QByteArray();
}

// Waits for a conversion in progress before swapping. Passing an empty function removes the
// converter again.
void CopernicusElevationProvider::setSerializer(Serializer serializer)
{
    QMutexLocker lock(&s_elevationSerializerMutex);
    s_elevationSerializer = std::move(serializer);
}

namespace MapProviderCatalogue {

// Each provider takes the next map id as it is constructed, so the order of these statements is
// data: with a fresh counter Google Street Map gets 1 and Copernicus 40. Inserting, removing or
// moving an entry shifts the ids after it, and tiles already cached under them would then belong
// to another provider. A second call would hand out a new range of ids.
QList<std::shared_ptr<const MapProvider>> build()
{
    using M = MapProvider;
    const QString png = QStringLiteral("png");
    const QString jpg = QStringLiteral("jpg");
    const QString lyrs = QStringLiteral("lyrs");
    QList<std::shared_ptr<const MapProvider>> list;
    // The list takes ownership of the raw pointer. The deleter sees just a MapProvider, so the
    // virtual destructor is needed to destroy the derived part.
    auto add = [&list](MapProvider *provider) { list.append(std::shared_ptr<const MapProvider>(provider)); };
    // The number is the average tile size, used for estimates: 100 tiles of this map count as
    // 491300.
    add(new GoogleMapProvider(QStringLiteral("Google Street Map"), M::StreetMap, png, 4913, lyrs, QStringLiteral("m")));
    add(new GoogleMapProvider(QStringLiteral("Google Satellite"), M::SatelliteMapDay, jpg, 56887, lyrs, QStringLiteral("s")));
    // Terrain sends v=t,r where the other Google layers send a lyrs pair.
    add(new GoogleMapProvider(QStringLiteral("Google Terrain"), M::TerrainMap, png, 19391, QStringLiteral("v"),
                              QStringLiteral("t,r")));
    add(new GoogleMapProvider(QStringLiteral("Google Hybrid"), M::HybridMap, png, 56887, lyrs, QStringLiteral("y")));
    add(new GoogleMapProvider(QStringLiteral("Google Labels"), M::CustomMap, png, 13652, lyrs, QStringLiteral("h")));
    add(new BingMapProvider(QStringLiteral("Bing Road"), M::StreetMap, png, 1297, QStringLiteral("r")));
    add(new BingMapProvider(QStringLiteral("Bing Satellite"), M::SatelliteMapDay, jpg, 19597, QStringLiteral("a")));
    add(new BingMapProvider(QStringLiteral("Bing Hybrid"), M::HybridMap, jpg, 19597, QStringLiteral("h")));
    // The two TianDiTu names pass through translate(), so type() depends on the translation in
    // force when build() runs.
    add(new TianDiTuProvider(QCoreApplication::translate("QObject", "TianDiTu Road"), M::StreetMap, png, 1297,
                             QStringLiteral("cia_w")));
    add(new TianDiTuProvider(QCoreApplication::translate("QObject", "TianDiTu Satellite"), M::SatelliteMapDay, jpg,
                             19597, QStringLiteral("img_w")));
    add(new StatkartMapProvider(QStringLiteral("Statkart Topo")));
    add(new StatkartMapProvider(QStringLiteral("Statkart Basemap")));
    add(new SvalbardMapProvider);
    add(new EniroMapProvider);
    add(new EsriMapProvider(QStringLiteral("Esri World Street"), M::StreetMap, QStringLiteral("World_Street_Map")));
    add(new EsriMapProvider(QStringLiteral("Esri World Satellite"), M::SatelliteMapDay, QStringLiteral("World_Imagery")));
    add(new EsriMapProvider(QStringLiteral("Esri Terrain"), M::TerrainMap, QStringLiteral("World_Terrain_Base")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox Streets"), M::StreetMap, 5648, QStringLiteral("streets-v10")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox Light"), M::CustomMap, 13652, QStringLiteral("light-v9")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox Dark"), M::CustomMap, 13652, QStringLiteral("dark-v9")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox Satellite"), M::SatelliteMapDay, 15739, QStringLiteral("satellite-v9")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox Hybrid"), M::HybridMap, 15739,
                              QStringLiteral("satellite-streets-v10")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox StreetsBasic"), M::StreetMap, 13652, QStringLiteral("basic-v9")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox Outdoors"), M::CustomMap, 13652, QStringLiteral("outdoors-v10")));
    add(new MapboxMapProvider(QStringLiteral("Mapbox Bright"), M::CustomMap, 13652, QStringLiteral("bright-v9")));
    // Must match the id that MapboxMapProvider::buildTileUrl() compares against.
    add(new MapboxMapProvider(QStringLiteral("Mapbox Custom"), M::CustomMap, 13652, QStringLiteral("mapbox.custom")));
    add(new MapQuestMapProvider(QStringLiteral("MapQuest Map"), M::StreetMap, QStringLiteral("map")));
    add(new MapQuestMapProvider(QStringLiteral("MapQuest Sat"), M::SatelliteMapDay, QStringLiteral("sat")));
    add(new VWorldMapProvider(QStringLiteral("VWorld Street Map"), M::StreetMap, png, QStringLiteral("Base")));
    // Spelled jpeg because it becomes the extension in the URL; detectImageFormat() still reports
    // jpg for such data.
    add(new VWorldMapProvider(QStringLiteral("VWorld Satellite Map"), M::SatelliteMapDay, QStringLiteral("jpeg"),
                              QStringLiteral("Satellite")));
    add(new CyberJapanMapProvider(QStringLiteral("Japan-GSI Contour"), png, QStringLiteral("std")));
    add(new CyberJapanMapProvider(QStringLiteral("Japan-GSI Seamless"), jpg, QStringLiteral("seamlessphoto")));
    add(new CyberJapanMapProvider(QStringLiteral("Japan-GSI Anaglyph"), png, QStringLiteral("anaglyphmap_color")));
    add(new CyberJapanMapProvider(QStringLiteral("Japan-GSI Slope"), png, QStringLiteral("slopemap")));
    add(new CyberJapanMapProvider(QStringLiteral("Japan-GSI Relief"), png, QStringLiteral("relief")));
    add(new LINZBasemapMapProvider);
    add(new OpenStreetMapProvider);
    add(new OpenAIPMapProvider);
    add(new CustomURLMapProvider);
    // Its constructor reads the elevation origin, so that has to be configured before build()
    // runs.
    add(new CopernicusElevationProvider);
    return list;
}

} // namespace MapProviderCatalogue
