#include "CityMapGeometry.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Viewer3D/Providers/Osm/OsmParser.h"

OBK_LOGGING_CATEGORY(CityMapGeometryLog, "Viewer3d.CityMapGeometry")

CityMapGeometry::CityMapGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
}

CityMapGeometry::~CityMapGeometry() = default;

void CityMapGeometry::setModelName(const QString &name)
{
    if (name != _modelName) {
        _modelName = name;
        emit modelNameChanged();
    }
}

void CityMapGeometry::setMapProvider(Viewer3DMapProvider *provider)
{
    Q_UNUSED(provider)
}

bool CityMapGeometry::loadOsmMap()
{
    return false;
}

QByteArray CityMapGeometry::buildMesh(const QMap<qint64, BuildingRecord> &buildings, float levelHeight)
{
    Q_UNUSED(buildings)
    Q_UNUSED(levelHeight)
    return {};
}

void CityMapGeometry::_updateViewer() {}

void CityMapGeometry::_setOsmFilePath(const QVariant &value)
{
    Q_UNUSED(value)
}
