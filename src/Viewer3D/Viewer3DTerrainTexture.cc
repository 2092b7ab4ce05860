#include "Viewer3DTerrainTexture.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Viewer3D/Providers/Viewer3DMapProvider.h"
#include "Viewer3D/Viewer3DTileQuery.h"

OBK_LOGGING_CATEGORY(Viewer3DTerrainTextureLog, "Viewer3d.Viewer3DTerrainTexture")

Viewer3DTerrainTexture::Viewer3DTerrainTexture(QQuick3DObject *parent)
    : QQuick3DTextureData(parent)
{
}

Viewer3DTerrainTexture::~Viewer3DTerrainTexture() = default;

void Viewer3DTerrainTexture::setMapProvider(Viewer3DMapProvider *provider) { _mapProvider = provider; }
void Viewer3DTerrainTexture::setFallbackCenter(const QGeoCoordinate &center) { _fallbackCenter = center; }
void Viewer3DTerrainTexture::setRoiMinCoordinate(const QGeoCoordinate &coordinate) { _roiMinCoordinate = coordinate; }
void Viewer3DTerrainTexture::setRoiMaxCoordinate(const QGeoCoordinate &coordinate) { _roiMaxCoordinate = coordinate; }
void Viewer3DTerrainTexture::loadTexture() {}
int Viewer3DTerrainTexture::zoomForRegion(int mapId, const QGeoCoordinate &min, const QGeoCoordinate &max)
{
    Q_UNUSED(mapId)
    Q_UNUSED(min)
    Q_UNUSED(max)
    return 23;
}
void Viewer3DTerrainTexture::_onMapTypeChanged() {}
void Viewer3DTerrainTexture::_updateTexture() {}
void Viewer3DTerrainTexture::_onTextureGeometryReady(const TileStatistics_t &tileInfo) { Q_UNUSED(tileInfo) }
void Viewer3DTerrainTexture::_setTextureLoaded(bool loaded, bool always)
{
    Q_UNUSED(loaded)
    Q_UNUSED(always)
}
void Viewer3DTerrainTexture::_setTextureGeometryDone(bool done) { Q_UNUSED(done) }
