#include "Viewer3DTerrainGeometry.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(Viewer3DTerrainGeometryLog, "Viewer3d.Viewer3DTerrainGeometry")

Viewer3DTerrainGeometry::Viewer3DTerrainGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
}

Viewer3DTerrainGeometry::~Viewer3DTerrainGeometry() = default;

void Viewer3DTerrainGeometry::setSectorCount(int count) { _sectorCount = count; }
void Viewer3DTerrainGeometry::setStackCount(int count) { _stackCount = count; }
void Viewer3DTerrainGeometry::setRoiMin(const QGeoCoordinate &coordinate) { _roiMin = coordinate; }
void Viewer3DTerrainGeometry::setRoiMax(const QGeoCoordinate &coordinate) { _roiMax = coordinate; }
void Viewer3DTerrainGeometry::setRefCoordinate(const QGeoCoordinate &coordinate) { _refCoordinate = coordinate; }
void Viewer3DTerrainGeometry::updateEarthData() {}
void Viewer3DTerrainGeometry::_clearScene() {}
bool Viewer3DTerrainGeometry::_buildTerrain() { return false; }
