/*
 * Chooses the region and zoom level for the ground texture, has a tile query assemble the image
 * and hands the finished pixels to Qt Quick 3D. A new provider, a changed map, a new fallback
 * center or another map id leads to loadTexture(), which clears both status flags and starts the
 * query. The query reports back twice: first the outer corners and tile count, so the ground can
 * be laid out early, then completion, when _updateTexture() copies the image and retires the
 * query. A zoom drop inside the query repeats the first report.
 */
#include "Viewer3DTerrainTexture.h"

#include "FactSystem/Fact.h"
#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Viewer3D/Providers/Viewer3DMapProvider.h"
#include "Viewer3D/Viewer3DTileQuery.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include <algorithm>

OBK_LOGGING_CATEGORY(Viewer3DTerrainTextureLog, "Viewer3d.Viewer3DTerrainTexture")

namespace {
// Half the side of the square shown around the fallback point.
constexpr double kTextureFallbackHalfSideM = 500.0;
// The search starts here and only goes coarser; it is also the answer when a map id has no
// provider.
constexpr int kTextureStartZoom = 23;
} // namespace

Viewer3DTerrainTexture::Viewer3DTerrainTexture(QQuick3DObject *parent)
    : QQuick3DTextureData(parent)
    , _flightMapSettings(SettingsManager::instance()->flightMapSettings())
{
    // With neither provider nor fallback center set yet, this records the map type and id but
    // cannot start a fetch.
    _onMapTypeChanged();
    connect(_flightMapSettings->mapType(), &Fact::rawValueChanged, this, &Viewer3DTerrainTexture::_onMapTypeChanged);
}

Viewer3DTerrainTexture::~Viewer3DTerrainTexture() = default;

void Viewer3DTerrainTexture::setMapProvider(Viewer3DMapProvider *provider)
{
    // Setting the same provider again must not restart the download. Clearing the provider starts
    // no load, so the present texture stays.
    if (provider == _mapProvider) {
        return;
    }
    if (_mapProvider) {
        disconnect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &Viewer3DTerrainTexture::loadTexture);
    }
    _mapProvider = provider;
    if (_mapProvider) {
        connect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &Viewer3DTerrainTexture::loadTexture);
        loadTexture();
    }
    emit mapProviderChanged();
}

void Viewer3DTerrainTexture::setFallbackCenter(const QGeoCoordinate &center)
{
    if (center == _fallbackCenter) {
        return;
    }
    _fallbackCenter = center;
    emit fallbackCenterChanged();
    // A loaded map outranks the fallback point, so the new center is only remembered.
    if (_mapProvider && _mapProvider->mapLoaded()) {
        return;
    }
    // Without a valid center there is no region left to fetch. The query is disconnected first
    // because deleteLater() leaves it alive until the event loop runs, and a late completion would
    // otherwise still fill the texture.
    if (!center.isValid() && _tileQuery) {
        disconnect(_tileQuery, nullptr, this, nullptr);
        _tileQuery->deleteLater();
        _tileQuery = nullptr;
        _setTextureLoaded(false, true);
        _setTextureGeometryDone(false);
        return;
    }
    loadTexture();
}

// Each geometry report from the query overwrites this value, so one set from outside lasts only
// until the next report.
void Viewer3DTerrainTexture::setRoiMinCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMinCoordinate) {
        _roiMinCoordinate = coordinate;
        emit roiMinCoordinateChanged();
    }
}

void Viewer3DTerrainTexture::setRoiMaxCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMaxCoordinate) {
        _roiMaxCoordinate = coordinate;
        emit roiMaxCoordinateChanged();
    }
}

void Viewer3DTerrainTexture::_onMapTypeChanged()
{
    // The lookup name is the provider and the type joined by a space. The name is stored even if
    // the id turns out unchanged, but only a new id reloads.
    _mapType = _flightMapSettings->mapProvider()->rawValue().toString() + QLatin1Char(' ') +
               _flightMapSettings->mapType()->rawValue().toString();
    const int id = OBKMapUrlEngine::mapIdForType(_mapType);
    if (id == _mapId) {
        return;
    }
    qCDebug(Viewer3DTerrainTextureLog) << "Map type changed:" << _mapType << "mapId:" << id;
    _mapId = id;
    loadTexture();
}

int Viewer3DTerrainTexture::zoomForRegion(int mapId, const QGeoCoordinate &min, const QGeoCoordinate &max)
{
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(mapId);
    if (!provider) {
        return kTextureStartZoom;
    }
    const double minLon = std::min(min.longitude(), max.longitude());
    const double maxLon = std::max(min.longitude(), max.longitude());
    const double minLat = std::min(min.latitude(), max.latitude());
    const double maxLat = std::max(min.latitude(), max.latitude());
    int zoom = kTextureStartZoom;
    for (; zoom > 0; --zoom) {
        // Widening to 64 bits keeps the later product from overflowing. The +1 counts both end
        // tiles: columns 10 to 13 are 4.
        const qint64 columns = qint64(provider->lonToTileX(maxLon, zoom)) - provider->lonToTileX(minLon, zoom) + 1;
        // Tile rows count from north to south, so the southern latitude has the larger row number.
        const qint64 rows = qint64(provider->latToTileY(minLat, zoom)) - provider->latToTileY(maxLat, zoom) + 1;
        // A long thin region can stay under the tile count yet pass the drivers' largest texture.
        const qint64 side = kMaxTextureSide / Viewer3DTileQuery::kTileSize;
        // The side limit is 16384 / 256 = 64 tiles. A region of 10 x 20 tiles is refused because
        // 200 is not below 200, and 1 x 100 is refused for its length. Zoom 0 is returned without
        // this test.
        if (columns * rows < kMaxTiles && columns <= side && rows <= side) {
            break;
        }
    }
    return zoom;
}

void Viewer3DTerrainTexture::loadTexture()
{
    // Notifies even if the flag was already false, so that each load is announced.
    _setTextureLoaded(false, true);
    _setTextureGeometryDone(false);

    QGeoCoordinate min;
    QGeoCoordinate max;
    if (_mapProvider && _mapProvider->mapLoaded()) {
        const auto box = _mapProvider->mapBoundingBox();
        min = box.first;
        max = box.second;
    } else if (!_fallbackCenter.isValid()) {
        qCDebug(Viewer3DTerrainTextureLog) << "loadTexture: no map loaded and no fallback center";
        return;
    } else {
        // Four points 500 m from the center give the edges of a square 1000 m across; the corners
        // combine the latitude of one point with the longitude of another.
        const QGeoCoordinate south = _fallbackCenter.atDistanceAndAzimuth(kTextureFallbackHalfSideM, 180);
        const QGeoCoordinate west = _fallbackCenter.atDistanceAndAzimuth(kTextureFallbackHalfSideM, 270);
        const QGeoCoordinate north = _fallbackCenter.atDistanceAndAzimuth(kTextureFallbackHalfSideM, 0);
        const QGeoCoordinate east = _fallbackCenter.atDistanceAndAzimuth(kTextureFallbackHalfSideM, 90);
        min = QGeoCoordinate(south.latitude(), west.longitude(), 0);
        max = QGeoCoordinate(north.latitude(), east.longitude(), 0);
    }

    // A query still at work is reused; its new load replaces the old one.
    if (!_tileQuery) {
        _tileQuery = new Viewer3DTileQuery(this);
    }
    // On a reused query these connections already exist, and a second copy would run each slot
    // twice.
    connect(_tileQuery, &Viewer3DTileQuery::loadingMapCompleted, this, &Viewer3DTerrainTexture::_updateTexture,
            Qt::UniqueConnection);
    connect(_tileQuery, &Viewer3DTileQuery::textureGeometryReady, this,
            &Viewer3DTerrainTexture::_onTextureGeometryReady, Qt::UniqueConnection);
    // The id has to be set before loading, since the query looks up its provider by it.
    _tileQuery->setMapId(_mapId);
    _tileQuery->setMapType(_mapType);
    const int zoom = zoomForRegion(_mapId, min, max);
    _tileQuery->setZoomLevel(zoom);
    // The query keeps the requested corners because it needs them again when it reloads at a
    // coarser zoom.
    _tileQuery->setRoiMin(min);
    _tileQuery->setRoiMax(max);
    const Viewer3DTileStatistics statistics = _tileQuery->loadTilesForRegion(zoom, min, max);
    // Sent on the query's behalf, so the first geometry takes the same path as that of a later
    // zoom drop.
    emit _tileQuery->textureGeometryReady(statistics);
}

// These corners are the outer edges of whole tiles, so they usually reach beyond the requested
// region. The texture only lines up with the ground if the ground uses them.
void Viewer3DTerrainTexture::_onTextureGeometryReady(const TileStatistics_t &tileInfo)
{
    setRoiMinCoordinate(tileInfo.coordinateMin);
    setRoiMaxCoordinate(tileInfo.coordinateMax);
    if (tileInfo.tileCounts != _tileCount) {
        _tileCount = tileInfo.tileCounts;
        emit tileCountChanged();
    }
}

void Viewer3DTerrainTexture::_updateTexture()
{
    if (!_tileQuery) {
        return;
    }
    const QImage &image = _tileQuery->textureImage();
    qCDebug(Viewer3DTerrainTextureLog) << "Texture loaded:" << image.size();
    setSize(image.size());
    // Matches the query's image format, four floats or 16 bytes per pixel. One 256 x 256 tile thus
    // takes 1 MiB, and 196 tiles take 196 MiB.
    setFormat(QQuick3DTextureData::RGBA32F);
    setHasTransparency(false);
    // This constructor copies the pixels, so the texture does not depend on the query's image,
    // which goes away with the query.
    setTextureData(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));

    _setTextureLoaded(true, true);
    if (!_textureGeometryDone) {
        _setTextureGeometryDone(true);
    }
    disconnect(_tileQuery, &Viewer3DTileQuery::loadingMapCompleted, this, &Viewer3DTerrainTexture::_updateTexture);
    // This slot runs inside a signal of the query, so the query must not be deleted on the spot.
    // Clearing the pointer makes the next load create a new one.
    _tileQuery->deleteLater();
    _tileQuery = nullptr;
}

void Viewer3DTerrainTexture::_setTextureLoaded(bool loaded, bool always)
{
    if (always || loaded != _textureLoaded) {
        _textureLoaded = loaded;
        emit textureLoadedChanged();
    }
}

void Viewer3DTerrainTexture::_setTextureGeometryDone(bool done)
{
    if (done != _textureGeometryDone) {
        _textureGeometryDone = done;
        emit textureGeometryDoneChanged();
    }
}

static void obkRegisterViewer3DTerrainTexture()
{
    qmlRegisterType<Viewer3DTerrainTexture>("OBK", 1, 0, "Viewer3DTerrainTexture");
}
// Runs when the application object is constructed, so the type is known before QML that uses it is
// loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterViewer3DTerrainTexture)
