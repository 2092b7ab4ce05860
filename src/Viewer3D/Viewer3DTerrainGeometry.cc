/*
 * Builds a flat, textured ground mesh for a rectangle of latitude and longitude, placed relative
 * to a reference coordinate. _buildTerrain lays out a grid and cuts it into triangles, and
 * updateEarthData packs their vertices into one interleaved buffer. A new reference coordinate
 * triggers that rebuild, while the sector, stack and region setters only store and signal. Those
 * values therefore have to be set before the reference, or updateEarthData called afterwards. A
 * change of the map file setting empties the mesh.
 */
#include "Viewer3DTerrainGeometry.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/Viewer3DSettings.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(Viewer3DTerrainGeometryLog, "Viewer3d.Viewer3DTerrainGeometry")

namespace {

// 32 bytes a vertex: three floats of position, three of normal and two of texture coordinate. The
// offsets in _setLayout and the write order in updateEarthData have to agree with it.
constexpr int kTerrainStride = 8 * sizeof(float);
// Web Mercator stops short of the poles.
constexpr double kTerrainMercatorLimit = 85.05112878;

} // namespace

Viewer3DTerrainGeometry::Viewer3DTerrainGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    _setLayout();
    connect(SettingsManager::instance()->viewer3DSettings()->osmFilePath(), &Fact::rawValueChanged, this,
            &Viewer3DTerrainGeometry::_clearScene);
    connect(this, &Viewer3DTerrainGeometry::refCoordinateChanged, this, &Viewer3DTerrainGeometry::updateEarthData);
}

Viewer3DTerrainGeometry::~Viewer3DTerrainGeometry() = default;

void Viewer3DTerrainGeometry::setSectorCount(int count)
{
    if (count != _sectorCount) {
        _sectorCount = count;
        emit sectorCountChanged();
    }
}

void Viewer3DTerrainGeometry::setStackCount(int count)
{
    if (count != _stackCount) {
        _stackCount = count;
        emit stackCountChanged();
    }
}

void Viewer3DTerrainGeometry::setRoiMin(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMin) {
        _roiMin = coordinate;
        emit roiMinChanged();
    }
}

void Viewer3DTerrainGeometry::setRoiMax(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMax) {
        _roiMax = coordinate;
        emit roiMaxChanged();
    }
}

void Viewer3DTerrainGeometry::setRefCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate != _refCoordinate) {
        _refCoordinate = coordinate;
        emit refCoordinateChanged();
    }
}

void Viewer3DTerrainGeometry::_setLayout()
{
    // The renderer divides by the stride even when there is nothing to draw.
    setStride(kTerrainStride);
    setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, 12, QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::TexCoord0Semantic, 24, QQuick3DGeometry::Attribute::F32Type);
}

void Viewer3DTerrainGeometry::_clearScene()
{
    // This also drops the stride and the attributes, so the layout has to be set again.
    clear();
    _setLayout();
    // With zero counts a later rebuild yields nothing until new counts are set; region and
    // reference are kept.
    setSectorCount(0);
    setStackCount(0);
    _positions.clear();
    _normals.clear();
    _texCoords.clear();
    update();
}

void Viewer3DTerrainGeometry::updateEarthData()
{
    clear();
    _setLayout();
    if (!_buildTerrain()) {
        qCDebug(Viewer3DTerrainGeometryLog) << "buildTerrain returned false (sector/stack count likely 0)";
        return;
    }
    qCDebug(Viewer3DTerrainGeometryLog) << "Terrain built:" << _positions.size() << "vertices," << _sectorCount
                                        << "sectors," << _stackCount << "stacks";

    // Left uninitialised because the loop fills it completely. There is no index buffer, so shared
    // corners repeat: one sector and one stack give 2 triangles, 6 vertices and 192 bytes.
    QByteArray buffer(_positions.size() * kTerrainStride, Qt::Uninitialized);
    auto *out = reinterpret_cast<float *>(buffer.data());
    // Seeded from a vertex, not from zero, so that the box does not stretch to an origin outside
    // the mesh.
    QVector3D lo = _positions.isEmpty() ? QVector3D() : _positions.first();
    QVector3D hi = lo;
    for (qsizetype i = 0; i < _positions.size(); ++i) {
        const QVector3D &p = _positions[i];
        const QVector3D &n = _normals[i];
        const QVector2D &t = _texCoords[i];
        *out++ = p.x();
        *out++ = p.y();
        *out++ = p.z();
        *out++ = n.x();
        *out++ = n.y();
        *out++ = n.z();
        *out++ = t.x();
        *out++ = t.y();
        lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), 0);
        hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), 0);
    }
    setVertexData(buffer);
    setBounds(lo, hi);
    update();
}

bool Viewer3DTerrainGeometry::_buildTerrain()
{
    _positions.clear();
    _normals.clear();
    _texCoords.clear();
    if (_sectorCount <= 0 || _stackCount <= 0) {
        return false;
    }
    const int n = _sectorCount;
    const int s = _stackCount;
    // Rows run south from roiMax's latitude and columns east from roiMin's longitude, so roiMin
    // has to be the south-west corner and roiMax the north-east one. Latitudes 47.0 to 47.2 in 4
    // stacks put the rows 0.05 degrees apart.
    const float top = float(_roiMax.latitude());
    const float dLat = float(std::abs(_roiMax.latitude() - _roiMin.latitude())) / float(s);
    const float dLon = float(std::abs(_roiMax.longitude() - _roiMin.longitude())) / float(n);
    const float left = float(_roiMin.longitude());

    QList<QVector3D> points;
    QList<QVector2D> uvs;
    QList<float> rowLatitudes;
    points.reserve(qsizetype(s + 1) * (n + 1));
    uvs.reserve(points.capacity());
    float uMin = 10, vMin = 10, uMax = -10, vMax = -10;
    for (int i = 0; i <= s; ++i) {
        const float lat = top - float(i) * dLat;
        rowLatitudes.append(lat);
        for (int j = 0; j <= n; ++j) {
            const float lon = float(j) * dLon + left;
            const QVector3D enu = OBKGeo::convertGeodeticToEnu(QGeoCoordinate(lat, lon, 0), _refCoordinate);
            // The up component is dropped, as it falls away with the earth's curvature, by about 8
            // m at 10 km; the mesh stays level at z = 0.
            points.append(QVector3D(enu.x(), enu.y(), 0));
            const float u = (lon + 180.0f) / 360.0f;
            float v;
            if (std::abs(lat) < kTerrainMercatorLimit) {
                // Mercator's v shrinks towards the north: the equator gives 0.5 and 60 degrees
                // north 0.29. At a pole the logarithm would diverge.
                const float sigma = std::sin(lat * 0.017453292f);
                v = float(0.5 - std::log((1.0 + double(sigma)) / (1.0 - double(sigma))) / (4.0 * M_PI));
            } else {
                v = (top - lat) / 180.0f;
            }
            uvs.append(QVector2D(u, v));
            uMin = std::min(uMin, u);
            uMax = std::max(uMax, u);
            vMin = std::min(vMin, v);
            vMax = std::max(vMax, v);
        }
    }

    const float uSpan = uMax - uMin;
    const float vSpan = vMax - vMin;
    auto emitTriangle = [&](int a, int b, int c) {
        const QVector3D cross = QVector3D::crossProduct(points[b] - points[a], points[c] - points[a]);
        const QVector3D normal = cross.length() > 1e-6f ? cross.normalized() : QVector3D();
        for (int k : {a, b, c}) {
            _positions.append(points[k]);
            _normals.append(normal);
            // Stretched so that the region spans 0 to 1: with u between 0.52 and 0.54, 0.525
            // becomes 0.25.
            _texCoords.append(QVector2D((uvs[k].x() - uMin) / uSpan, (uvs[k].y() - vMin) / vSpan));
        }
    };
    for (int i = 0; i < s; ++i) {
        const float lat = rowLatitudes[i];
        for (int j = 0; j < n; ++j) {
            // The cell's north-west corner, with k2 the south-west one below it. With 2 sectors a
            // row holds 3 points, so the first cell gives triangles 0, 3, 1 and 1, 3, 4:
            // counterclockwise from above, which points the normals up.
            const int k1 = i * (n + 1) + j;
            const int k2 = (i + 1) * (n + 1) + j;
            // At the north pole the row's points coincide, so this triangle would have no area.
            if (lat < 90) {
                emitTriangle(k1, k2, k1 + 1);
            }
            if (lat > -90) {
                emitTriangle(k1 + 1, k2, k2 + 1);
            }
        }
    }
    return true;
}

static void obkRegisterViewer3DTerrainGeometry()
{
    qmlRegisterType<Viewer3DTerrainGeometry>("OBK", 1, 0, "Viewer3DTerrainGeometry");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterViewer3DTerrainGeometry)
