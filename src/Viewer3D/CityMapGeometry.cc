/*
 * Turns the parser's building outlines into a vertex buffer for Qt Quick 3D. A changed file path
 * or map provider makes loadOsmMap() hand the path to the parser; the mapChanged and
 * buildingLevelHeightChanged signals lead to _updateViewer(), which rebuilds the whole mesh with
 * buildMesh() and uploads it with its bounds. Until a provider that is an OsmParser is set, paths
 * are only stored. Each clear() of the geometry is followed by _setLayout(), as clearing drops the
 * attributes along with the vertices.
 */
#include "CityMapGeometry.h"

#include "Earcut.h"
#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/Viewer3DSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Viewer3D/Providers/Osm/OsmParser.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QVector3D>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <vector>

OBK_LOGGING_CATEGORY(CityMapGeometryLog, "Viewer3d.CityMapGeometry")

namespace {

constexpr int kMeshStride = 3 * sizeof(float);

// Both windings of every edge of a ring, so each wall is seen from either side.
void appendMeshWalls(const QList<QVector2D> &ring, float h, std::vector<QVector3D> &out)
{
    const qsizetype n = ring.size();
    // Splits the quad into triangles a-b-d and b-c-d; with both passes below an edge gives 12
    // vertices, so a square ring gives 48.
    auto quad = [&out](const QVector3D &a, const QVector3D &b, const QVector3D &c, const QVector3D &d) {
        out.insert(out.end(), {a, b, d, b, c, d});
    };
    for (qsizetype j = 0; j < n; ++j) {
        const QVector2D &p = ring[j];
        // The modulo joins the last point back to the first, so a ring need not repeat its first
        // point.
        const QVector2D &q = ring[(j + 1) % n];
        quad({p, 0}, {q, 0}, {q, h}, {p, h});
    }
    for (qsizetype j = 0; j < n; ++j) {
        const QVector2D &p = ring[j];
        const QVector2D &q = ring[(j + 1) % n];
        quad({q, 0}, {p, 0}, {p, h}, {q, h});
    }
}

} // namespace

CityMapGeometry::CityMapGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    Fact *path = SettingsManager::instance()->viewer3DSettings()->osmFilePath();
    // No provider is set yet, so this stores the path, and nothing is parsed before
    // setMapProvider().
    _setOsmFilePath(path->rawValue());
    connect(path, &Fact::rawValueChanged, this, &CityMapGeometry::_setOsmFilePath);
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
    if (provider == _mapProvider) {
        return;
    }
    // Without this, signals of the former provider would go on rebuilding this mesh.
    if (_osmParser) {
        disconnect(_osmParser, &OsmParser::buildingLevelHeightChanged, this, &CityMapGeometry::_updateViewer);
    }
    if (_mapProvider) {
        disconnect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &CityMapGeometry::_updateViewer);
    }
    _mapProvider = provider;
    // Null for a null provider or one of another kind; loadOsmMap() then does nothing.
    _osmParser = qobject_cast<OsmParser *>(provider);
    if (_osmParser) {
        connect(_osmParser, &OsmParser::buildingLevelHeightChanged, this, &CityMapGeometry::_updateViewer);
    }
    if (_mapProvider) {
        connect(_mapProvider, &Viewer3DMapProvider::mapChanged, this, &CityMapGeometry::_updateViewer);
    }
    emit mapProviderChanged();
    loadOsmMap();
}

bool CityMapGeometry::loadOsmMap()
{
    if (!_osmParser) {
        return false;
    }
    _osmParser->parseOsmFile(_osmFilePath);
    // True says that the parser was given the path, not that the file could be read.
    return true;
}

QByteArray CityMapGeometry::buildMesh(const QMap<qint64, BuildingRecord> &buildings, float levelHeight)
{
    QByteArray buffer;
    buffer.reserve(qsizetype(buildings.size()) * 1000);
    std::vector<QVector3D> vertices;
    for (const BuildingRecord &building : buildings) {
        float h;
        // A stated height wins over the number of levels: with no height, 4 levels at 3.0 give
        // 12.0. A building with neither is left out.
        if (building.height > 0) {
            h = building.height;
        } else if (building.levels > 0) {
            h = building.levels * levelHeight;
        } else {
            continue;
        }

        vertices.clear();
        QList<QList<QVector2D>> rings{building.outerPoints};
        if (!building.innerPoints.isEmpty()) {
            rings.append(building.innerPoints);
        }
        // earcut() numbers the points through the rings in order, so with 4 outer points index 5
        // is innerPoints[1].
        const qsizetype outerCount = building.outerPoints.size();
        auto point = [&](quint32 k) {
            return k < quint32(outerCount) ? building.outerPoints[k] : building.innerPoints[k - outerCount];
        };
        const QList<quint32> triangles = earcut(rings);
        for (qsizetype t = 0; t + 2 < triangles.size(); t += 3) {
            const QVector2D p0 = point(triangles[t]);
            const QVector2D p1 = point(triangles[t + 1]);
            const QVector2D p2 = point(triangles[t + 2]);
            // The roof triangle at h, then the same triangle at 0 in reverse order, so that roof
            // and floor face opposite ways.
            vertices.insert(vertices.end(), {{p0, h}, {p1, h}, {p2, h}, {p2, 0}, {p1, 0}, {p0, 0}});
        }
        if (h > 0) {
            appendMeshWalls(building.outerPoints, h, vertices);
            appendMeshWalls(building.innerPoints, h, vertices);
        }
        // The buffer is a raw copy of the vectors, so the stride has to be exactly their size.
        static_assert(sizeof(QVector3D) == kMeshStride);
        buffer.append(reinterpret_cast<const char *>(vertices.data()), qsizetype(vertices.size()) * kMeshStride);
    }
    return buffer;
}

void CityMapGeometry::_setLayout()
{
    // The renderer divides by the stride even when there is nothing to draw.
    setStride(kMeshStride);
    setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
}

void CityMapGeometry::_updateViewer()
{
    clear();
    _setLayout();
    if (!_osmParser) {
        qCDebug(CityMapGeometryLog) << "updateViewer: no OSM parser set";
        return;
    }
    if (!_osmParser->mapLoaded()) {
        return;
    }
    _vertexData = buildMesh(_osmParser->buildings(), _osmParser->buildingLevelHeight());
    qCDebug(CityMapGeometryLog) << "Building mesh generated:" << _vertexData.size() << "bytes";
    if (!_vertexData.isEmpty()) {
        setVertexData(_vertexData);
        // Without bounds the renderer's frustum culling would drop the model.
        const auto *v = reinterpret_cast<const QVector3D *>(_vertexData.constData());
        QVector3D lo = v[0];
        QVector3D hi = v[0];
        for (qsizetype i = 1; i < _vertexData.size() / kMeshStride; ++i) {
            lo = QVector3D(std::min(lo.x(), v[i].x()), std::min(lo.y(), v[i].y()), std::min(lo.z(), v[i].z()));
            hi = QVector3D(std::max(hi.x(), v[i].x()), std::max(hi.y(), v[i].y()), std::max(hi.z(), v[i].z()));
        }
        setBounds(lo, hi);
        update();
    }
}

void CityMapGeometry::_setOsmFilePath(const QVariant &value)
{
    // The old buildings go before the new path is parsed, so they do not stay on show under
    // another file's path.
    clear();
    _setLayout();
    _vertexData.clear();
    update();
    _osmFilePath = value.toString();
    qCDebug(CityMapGeometryLog) << "OSM file path set to:" << _osmFilePath;
    emit osmFilePathChanged();
    loadOsmMap();
}

// Run by Qt as the application object is constructed, so no caller has to register the QML type.
static void obkRegisterCityMapGeometry()
{
    qmlRegisterType<CityMapGeometry>("OBK", 1, 0, "CityMapGeometry");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterCityMapGeometry)
