/*
 * Checks the vertices that Viewer3DTerrainGeometry builds for a rectangular region. Each test sets
 * two corner coordinates and cell counts on a fresh geometry, has the grid built by
 * updateEarthData() or by a new reference, and looks at the resulting lists. Positions are in
 * metres from the reference coordinate, with x to the east and y to the north. The OSM file path
 * in the process-wide settings also acts on the geometry: changing it clears the grid.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/Viewer3DSettings.h"
#include "Viewer3D/Viewer3DTerrainGeometry.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The ground grid: cells over the region, normals up, texture coordinates spanning 0..1.
class Viewer3DTerrainGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellsAndNormals();
    void textureCoordinatesSpanTheRegion();
    void referenceRebuildsAndFilePathClears();
    void noCellsNoVertices();
};

void Viewer3DTerrainGeometryTest::initTestCase()
{
    // The geometry reacts to a setting, so the settings have to be ready before the first one is
    // constructed.
    SettingsManager::instance()->init();
}

void Viewer3DTerrainGeometryTest::cellsAndNormals()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(47.0, 8.0, 0));
    geometry.setRoiMax(QGeoCoordinate(47.01, 8.02, 0));
    geometry.setRefCoordinate(QGeoCoordinate(47.0, 8.0, 0));
    geometry.setSectorCount(2);
    geometry.setStackCount(1);
    geometry.updateEarthData();

    // 2 sectors by 1 stack are 2 cells, each drawn as 2 triangles of 3 vertices: 2 * 1 * 2 * 3 =
    // 12. Corners shared by triangles are repeated, not indexed.
    QCOMPARE(geometry.positions().size(), 12);
    for (const QVector3D &normal : geometry.normals()) {
        QCOMPARE(normal, QVector3D(0, 0, 1));
    }
    QCOMPARE(geometry.vertexData().size(), 12 * 32);
    // Eight floats of 4 bytes: three for the position, three for the normal and two for the
    // texture coordinate.
    QCOMPARE(geometry.stride(), 32);
    // The first triangle: north-west, south-west, then the next corner east.
    QVERIFY(geometry.positions()[0].y() > 1000);
    // The reference lies on the southern edge, so the south-west vertex has y near 0, while the
    // northern edge, 0.01 degrees away, is about 1.1 km up.
    QVERIFY(qAbs(geometry.positions()[1].y()) < 1.0f);
    QVERIFY(geometry.positions()[2].x() > geometry.positions()[0].x());
}

void Viewer3DTerrainGeometryTest::textureCoordinatesSpanTheRegion()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(0, 0, 0));
    geometry.setRoiMax(QGeoCoordinate(1, 1, 0));
    geometry.setRefCoordinate(QGeoCoordinate(0, 0, 0));
    geometry.setSectorCount(1);
    geometry.setStackCount(1);
    geometry.updateEarthData();

    // Triangles (north-west, south-west, north-east) and (north-east, south-west, south-east).
    const QList<QVector2D> &uv = geometry.texCoords();
    QCOMPARE(uv.size(), 6);
    // The second coordinate grows from north to south, as image rows do: the north-west corner is
    // (0, 0) and the south-west corner (0, 1).
    QCOMPARE(uv[0], QVector2D(0, 0));
    QCOMPARE(uv[1], QVector2D(0, 1));
    QCOMPARE(uv[2], QVector2D(1, 0));
    QCOMPARE(uv[5], QVector2D(1, 1));
}

void Viewer3DTerrainGeometryTest::referenceRebuildsAndFilePathClears()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(47.0, 8.0, 0));
    geometry.setRoiMax(QGeoCoordinate(47.01, 8.01, 0));
    geometry.setSectorCount(3);
    geometry.setStackCount(2);
    // Set last and without a call to updateEarthData(): the new reference alone has to build the
    // grid from the region and counts already set.
    geometry.setRefCoordinate(QGeoCoordinate(47.0, 8.0, 0));
    QCOMPARE(geometry.positions().size(), 3 * 2 * 6);
    // A copy, because the next reference replaces the list it comes from.
    const QVector3D before = geometry.positions().first();

    geometry.setRefCoordinate(QGeoCoordinate(47.01, 8.0, 0));
    QCOMPARE(geometry.positions().size(), 3 * 2 * 6);
    // The first vertex is on the northern edge. With the reference moved there, its y drops from
    // about 1.1 km to about 0, which shows that the positions were computed again.
    QVERIFY(qAbs(geometry.positions().first().y()) < 1.0f);
    QVERIFY(before.y() > 1000);

    // The spies start after the counts were set, so they see just the reset caused by the new
    // path.
    QSignalSpy sectors(&geometry, &Viewer3DTerrainGeometry::sectorCountChanged);
    QSignalSpy stacks(&geometry, &Viewer3DTerrainGeometry::stackCountChanged);
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QStringLiteral("/elsewhere.osm"));
    QCOMPARE(sectors.size(), 1);
    QCOMPARE(stacks.size(), 1);
    QCOMPARE(geometry.sectorCount(), 0);
    QVERIFY(geometry.vertexData().isEmpty());
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QString());
}

void Viewer3DTerrainGeometryTest::noCellsNoVertices()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(47.0, 8.0, 0));
    geometry.setRoiMax(QGeoCoordinate(47.01, 8.01, 0));
    // Only the sector count is set, so the grid has no cells to build.
    geometry.setSectorCount(2);
    // The stride has to be right even before the first build.
    QCOMPARE(geometry.stride(), 32);
    geometry.updateEarthData();
    QVERIFY(geometry.vertexData().isEmpty());
    QVERIFY(geometry.positions().isEmpty());
    // An empty grid in a scene: the renderer divides by the stride all the same.
    QCOMPARE(geometry.stride(), 32);
    QCOMPARE(geometry.attributeCount(), 3);
}

OBK_REGISTER_TEST(Viewer3DTerrainGeometryTest);
#include "Viewer3DTerrainGeometryTest.moc"
