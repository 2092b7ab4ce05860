#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "OsmTestFile.h"
#include "Settings/SettingsManager.h"
#include "Settings/Viewer3DSettings.h"
#include "Viewer3D/CityMapGeometry.h"
#include "Viewer3D/Providers/Osm/OsmParser.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QVector3D>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

namespace {

constexpr int kMeshParseWaitMs = 60000;

QList<QVector2D> square(float side, bool closed)
{
    QList<QVector2D> points{{0, 0}, {side, 0}, {side, side}, {0, side}};
    if (closed) {
        points.append(points.first());
    }
    return points;
}

QList<QVector3D> vertices(const QByteArray &data)
{
    const auto *v = reinterpret_cast<const QVector3D *>(data.constData());
    return QList<QVector3D>(v, v + data.size() / qsizetype(sizeof(QVector3D)));
}

float top(const QByteArray &data)
{
    float z = 0;
    for (const QVector3D &v : vertices(data)) {
        z = std::max(z, v.z());
    }
    return z;
}

} // namespace

// A map source that is not a parser and never loads anything.
class EmptyMapProvider : public Viewer3DMapProvider
{
public:
    bool mapLoaded() const override { return false; }
    QGeoCoordinate gpsRef() const override { return {}; }
    QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const override { return {}; }
};

// The building mesh: prisms with roof, floor and two-sided walls, rebuilt from the parsed map.
class CityMapGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void meshOfOneBuilding_data();
    void meshOfOneBuilding();
    void holeGetsWallsToo();
    void followsTheMapAndTheLevelHeight();
    void anotherProviderLeavesTheOldOneBehind();

private:
    QTemporaryDir _dir;
};

void CityMapGeometryTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_dir.isValid());
}

void CityMapGeometryTest::cleanup()
{
    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->buildingLevelHeight()->setRawValue(3.0);
    settings->osmFilePath()->setRawValue(QString());
}

void CityMapGeometryTest::meshOfOneBuilding_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("levels");
    QTest::addColumn<int>("vertexCount");
    QTest::addColumn<float>("wallTop");

    // 2 roof and 2 floor triangles, 4 edges x 2 triangles x 2 windings of walls.
    QTest::newRow("square, height 5") << false << 5.0f << 0.0f << 60 << 5.0f;
    // The repeated point is left out of roof and floor, and gives a zero-length fifth wall.
    QTest::newRow("closed way") << true << 5.0f << 0.0f << 72 << 5.0f;
    QTest::newRow("height over levels") << false << 12.0f << 3.0f << 60 << 12.0f;
    QTest::newRow("3 levels of 3 m") << false << 0.0f << 3.0f << 60 << 9.0f;
    QTest::newRow("neither") << false << 0.0f << 0.0f << 0 << 0.0f;
}

void CityMapGeometryTest::meshOfOneBuilding()
{
    QFETCH(bool, closed);
    QFETCH(float, height);
    QFETCH(float, levels);
    QFETCH(int, vertexCount);
    QFETCH(float, wallTop);

    BuildingRecord record;
    record.outerPoints = square(10, closed);
    record.height = height;
    record.levels = levels;
    const QByteArray mesh = CityMapGeometry::buildMesh({{1, record}}, 3.0f);
    QCOMPARE(mesh.size(), vertexCount * 12);
    QCOMPARE(top(mesh), wallTop);
    if (vertexCount > 0) {
        // Roof first, then the floor with the opposite winding.
        const QList<QVector3D> v = vertices(mesh);
        QCOMPARE(v[0].z(), wallTop);
        QCOMPARE(v[3], QVector3D(v[2].toVector2D(), 0));
        QCOMPARE(v[5], QVector3D(v[0].toVector2D(), 0));
    }
}

void CityMapGeometryTest::holeGetsWallsToo()
{
    BuildingRecord record;
    record.outerPoints = square(10, false);
    record.innerPoints = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    record.height = 4;
    const QList<QVector3D> v = vertices(CityMapGeometry::buildMesh({{1, record}}, 3.0f));
    // 8 triangles of roof and of floor, and 8 edges x 2 windings x 2 triangles of walls.
    QCOMPARE(v.size(), (8 + 8 + 32) * 3);
    const qsizetype innerWalls = v.size() - 48;
    QCOMPARE(v[innerWalls], QVector3D(3, 3, 0));
}

void CityMapGeometryTest::followsTheMapAndTheLevelHeight()
{
    OsmTestFile file;
    file.addSquare(10, 1, 47.0, 8.0, 0.0002, {{QStringLiteral("building:levels"), QStringLiteral("4")}});
    file.addSquare(11, 11, 47.001, 8.001, 0.0002, {{QStringLiteral("height"), QStringLiteral("20")}});
    const QString path = _dir.filePath(QStringLiteral("city.osm"));
    QVERIFY(file.write(path));
    QCOMPARE(OsmTestFile::osmiumInfo(path, QStringLiteral("data.count.ways")), QStringLiteral("2"));
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(path);

    OsmParser parser;
    CityMapGeometry geometry;
    QSignalSpy reference(&parser, &Viewer3DMapProvider::gpsRefChanged);
    QCOMPARE(geometry.osmFilePath(), path);
    QVERIFY(geometry.vertexData().isEmpty());
    // Nothing to draw yet, but a layout the renderer can divide by.
    QCOMPARE(geometry.stride(), 12);
    geometry.setMapProvider(&parser);
    QTRY_COMPARE_WITH_TIMEOUT(geometry.vertexData().size(), 2 * 60 * 12, kMeshParseWaitMs);
    QCOMPARE(top(geometry.vertexData()), 20.0f);
    const QByteArray first = geometry.vertexData();
    const int referenceSignals = int(reference.size());

    // The same provider again asks for nothing.
    geometry.setMapProvider(&parser);
    QCOMPARE(reference.size(), referenceSignals);

    // 4 levels of 6 m outgrow the 20 m building, without parsing again.
    SettingsManager::instance()->viewer3DSettings()->buildingLevelHeight()->setRawValue(6.0);
    QCOMPARE(top(geometry.vertexData()), 24.0f);
    QCOMPARE(reference.size(), referenceSignals);
    QVERIFY(geometry.vertexData() != first);

    // Another file path empties the mesh until the new parse is in.
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QString());
    QVERIFY(geometry.vertexData().isEmpty());
    QVERIFY(!parser.mapLoaded());
}

void CityMapGeometryTest::anotherProviderLeavesTheOldOneBehind()
{
    OsmTestFile file;
    file.addSquare(10, 1, 47.0, 8.0, 0.0002, {{QStringLiteral("height"), QStringLiteral("20")}});
    const QString path = _dir.filePath(QStringLiteral("other.osm"));
    QVERIFY(file.write(path));
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(path);

    OsmParser parser;
    CityMapGeometry geometry;
    geometry.setMapProvider(&parser);
    // What the renderer is given, not only the last mesh built.
    const QQuick3DGeometry &drawn = geometry;
    QTRY_COMPARE_WITH_TIMEOUT(drawn.vertexData().size(), 60 * 12, kMeshParseWaitMs);
    const QByteArray mesh = drawn.vertexData();

    // Handed another source, the geometry no longer follows the parser: neither its next map nor
    // a new level height touches the mesh.
    EmptyMapProvider other;
    QSignalSpy provider(&geometry, &CityMapGeometry::mapProviderChanged);
    geometry.setMapProvider(&other);
    QCOMPARE(provider.size(), 1);
    QSignalSpy loaded(&parser, &Viewer3DMapProvider::mapChanged);
    parser.parseOsmFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(parser.mapLoaded(), kMeshParseWaitMs);
    QVERIFY(loaded.size() >= 2);
    SettingsManager::instance()->viewer3DSettings()->buildingLevelHeight()->setRawValue(7.0);
    QCOMPARE(drawn.vertexData(), mesh);
    // The new source's own announcement is followed.
    emit other.mapChanged();
    QVERIFY(drawn.vertexData().isEmpty());
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QString());
}

OBK_REGISTER_TEST(CityMapGeometryTest);
#include "CityMapGeometryTest.moc"
