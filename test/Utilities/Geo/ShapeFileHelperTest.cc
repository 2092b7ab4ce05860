#include "common/OBKTestMain.h"

#include "GeoTestTools.h"
#include "Utilities/Geo/ShapeFileHelper.h"

#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>

using GeoList = QList<QGeoCoordinate>;
using GeoLists = QList<QList<QGeoCoordinate>>;

class ShapeFileHelperTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _dir;

    static QString unsupported()
    {
        return QStringLiteral("Shape file load failed. Unsupported file type. Only kml and shp are supported.");
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void shapeFileType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::newRow("upper-case kml") << QStringLiteral("/plans/Area.KML") << int(ShapeFileHelper::KML);
        QTest::newRow("mixed-case shp") << QStringLiteral("area.Shp") << int(ShapeFileHelper::SHP);
        QTest::newRow("kmz") << QStringLiteral("area.kmz") << int(ShapeFileHelper::Error);
        QTest::newRow("suffix without dot") << QStringLiteral("areakml") << int(ShapeFileHelper::Error);
        QTest::newRow("kml inside the name") << QStringLiteral("area.kml.txt") << int(ShapeFileHelper::Error);
        QTest::newRow("empty") << QString() << int(ShapeFileHelper::Error);
    }

    void shapeFileType()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QString error = QStringLiteral("stale");
        QCOMPARE(int(ShapeFileHelper::shapeFileType(file, error)), type);
        QCOMPARE(error, type == ShapeFileHelper::Error ? unsupported() : QString());
    }

    // One polygon and one line, written as KML and turned into shapefiles by
    // ogr2ogr: both routes give the same vertices.
    void dispatchesToBothReaders()
    {
        const QString kml = _dir.filePath(QStringLiteral("shapes.kml"));
        QVERIFY(GeoTestTools::writeFile(
            kml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                 "<Placemark><name>area</name><Polygon><outerBoundaryIs><LinearRing><coordinates>"
                 "8,47 8.01,47 8.01,47.01 8,47.01 8,47</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>"
                 "<Placemark><name>route</name><LineString><coordinates>8,47 8.1,47.1 8.2,47</coordinates></LineString></Placemark>"
                 "</Document></kml>\n"));
        const QString polygonShp = _dir.filePath(QStringLiteral("area.shp"));
        const QString lineShp = _dir.filePath(QStringLiteral("route.shp"));
        QByteArray out;
        QString error;
        QVERIFY2(GeoTestTools::run(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), QStringLiteral("-where"),
                                                               QStringLiteral("Name='area'"), QStringLiteral("-nlt"), QStringLiteral("POLYGON"),
                                                               polygonShp, kml},
                                   {}, out, error),
                 qPrintable(error));
        QVERIFY2(GeoTestTools::run(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), QStringLiteral("-where"),
                                                               QStringLiteral("Name='route'"), QStringLiteral("-nlt"), QStringLiteral("LINESTRING"),
                                                               lineShp, kml},
                                   {}, out, error),
                 qPrintable(error));

        GeoLists fromKml;
        GeoLists fromShp;
        QVERIFY2(ShapeFileHelper::loadPolygonFromFile(kml, fromKml, error, 5.0), qPrintable(error));
        QVERIFY2(ShapeFileHelper::loadPolygonFromFile(polygonShp, fromShp, error, 5.0), qPrintable(error));
        QCOMPARE(fromKml.size(), 1);
        QCOMPARE(fromShp.size(), 1);
        QCOMPARE(fromKml.first().size(), 4);
        // Both clockwise and open; they may start at another vertex, and only KML has altitudes.
        const auto flat = [](const GeoList &ring) {
            GeoList out;
            for (const QGeoCoordinate &c : ring) {
                out << QGeoCoordinate(c.latitude(), c.longitude());
            }
            return out;
        };
        GeoList shpRing = flat(fromShp.first());
        const GeoList kmlRing = flat(fromKml.first());
        const qsizetype start = shpRing.indexOf(kmlRing.first());
        QVERIFY(start >= 0);
        std::rotate(shpRing.begin(), shpRing.begin() + start, shpRing.end());
        QCOMPARE(shpRing, kmlRing);
        QVERIFY(GeoTestTools::isClockwise(kmlRing));

        QVERIFY2(ShapeFileHelper::loadPolylineFromFile(kml, fromKml, error, 5.0), qPrintable(error));
        QVERIFY2(ShapeFileHelper::loadPolylineFromFile(lineShp, fromShp, error, 5.0), qPrintable(error));
        QCOMPARE(fromKml, GeoLists{(GeoList{QGeoCoordinate(47, 8, 0), QGeoCoordinate(47.1, 8.1, 0), QGeoCoordinate(47, 8.2, 0)})});
        QCOMPARE(fromShp, GeoLists{(GeoList{QGeoCoordinate(47, 8), QGeoCoordinate(47.1, 8.1), QGeoCoordinate(47, 8.2)})});
    }

    void errorsPassThrough()
    {
        GeoLists shapes;
        QString error;
        QVERIFY(!ShapeFileHelper::loadPolygonFromFile(_dir.filePath(QStringLiteral("area.kmz")), shapes, error, 5.0));
        QCOMPARE(error, unsupported());
        QVERIFY(!ShapeFileHelper::loadPolylineFromFile(_dir.filePath(QStringLiteral("route.gpx")), shapes, error, 5.0));
        QCOMPARE(error, unsupported());

        const QString missingKml = _dir.filePath(QStringLiteral("missing.kml"));
        QVERIFY(!ShapeFileHelper::loadPolylineFromFile(missingKml, shapes, error, 5.0));
        QCOMPARE(error, QStringLiteral("KML file load failed. File not found: %1").arg(missingKml));

        const QString missingShp = _dir.filePath(QStringLiteral("missing.SHP"));
        QVERIFY(!ShapeFileHelper::loadPolygonFromFile(missingShp, shapes, error, 5.0));
        QCOMPARE(error, QStringLiteral("SHP file load failed. File not found: %1").arg(_dir.filePath(QStringLiteral("missing.prj"))));
    }

    void fileDialogFilters()
    {
        const ShapeFileHelper helper;
        QCOMPARE(helper.fileDialogKMLFilters(), QStringList{QStringLiteral("KML Files (*.kml)")});
        QCOMPARE(helper.fileDialogKMLOrSHPFilters(), QStringList{QStringLiteral("KML/SHP Files (*.kml *.shp)")});
    }

    void qmlSingleton()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "import Orbisk.Geo\n"
                          "QtObject {\n"
                          "    property var kml: ShapeFileHelper.fileDialogKMLFilters\n"
                          "    property var both: ShapeFileHelper.fileDialogKMLOrSHPFilters\n"
                          "    property int shp: ShapeFileHelper.SHP\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/ShapeFileHelperTest.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("kml").toStringList(), QStringList{QStringLiteral("KML Files (*.kml)")});
        QCOMPARE(object->property("both").toStringList(), QStringList{QStringLiteral("KML/SHP Files (*.kml *.shp)")});
        QCOMPARE(object->property("shp").toInt(), int(ShapeFileHelper::SHP));
    }
};

OBK_REGISTER_TEST(ShapeFileHelperTest);
#include "ShapeFileHelperTest.moc"
