/*
 * Drives a TransformPositionController through its facts, without a window. initValues writes the
 * current coordinate out to the geographic, UTM and MGRS facts; setFromGeo, setFromUTM and
 * setFromMGRS read one notation back into the coordinate. Tests of the way back therefore fill the
 * facts first and then look at the coordinate or at coordinateChanged. The vehicle's position
 * comes from a source function set statically, not per controller, so the test that sets it also
 * clears it.
 */
#include "QmlControls/TransformPositionController.h"

#include "FactSystem/Fact.h"
#include "Utilities/Geo/GeoTestTools.h"
#include "common/OBKTestMain.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Coordinate entry: the silent first coordinate, the three notations checked
// against GeographicLib's GeoConvert in both hemispheres, and bad input.
class TransformPositionControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void firstCoordinateIsSilent();
    void initValuesMatchGeoConvert_data();
    void initValuesMatchGeoConvert();
    void setFromGeoKeepsAltitude();
    void utmRoundTripAndHemisphere();
    void badMgrsRestoresFacts();
    void invalidCoordinate();
    void fromVehicle();
};

// Three further rules in one run: the first coordinate is stored without a signal, an equal one is
// no change, and a changed latitude is signalled once with the new coordinate as the argument.
void TransformPositionControllerTest::firstCoordinateIsSilent()
{
    TransformPositionController controller;
    QSignalSpy spy(&controller, &TransformPositionController::coordinateChanged);
    controller.setCoordinate(QGeoCoordinate(47.0, 8.0));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(controller.coordinate(), QGeoCoordinate(47.0, 8.0));
    controller.setCoordinate(QGeoCoordinate(47.0, 8.0));
    QCOMPARE(spy.count(), 0);
    controller.setCoordinate(QGeoCoordinate(47.5, 8.0));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QGeoCoordinate>(), QGeoCoordinate(47.5, 8.0));
}

void TransformPositionControllerTest::initValuesMatchGeoConvert_data()
{
    QTest::addColumn<QGeoCoordinate>("coordinate");
    QTest::addColumn<int>("hemisphere");

    QTest::newRow("Zurich") << QGeoCoordinate(47.3769, 8.5417) << 0;
    QTest::newRow("Sydney") << QGeoCoordinate(-33.8688, 151.2093) << 1;
    QTest::newRow("-33 exactly") << QGeoCoordinate(-33.0, -70.0) << 1;
    // About 11 m south of the equator. Southern northings count from 10,000,000 m, so this one is
    // near 9,999,989, where a wrong hemisphere would give a value near zero.
    QTest::newRow("near the equator, south") << QGeoCoordinate(-0.0001, 30.0) << 1;
}

void TransformPositionControllerTest::initValuesMatchGeoConvert()
{
    QFETCH(QGeoCoordinate, coordinate);
    QFETCH(int, hemisphere);

    TransformPositionController controller;
    controller.setCoordinate(coordinate);
    // A value initValues must not touch; the last check expects it unchanged.
    controller.offsetEast()->setRawValue(12.0);
    controller.initValues();

    // Nine decimals of a degree are about 0.1 mm, well below the 0.01 m allowed for the UTM
    // values.
    const QByteArray input = QByteArray::number(coordinate.latitude(), 'f', 9) + ' '
                             + QByteArray::number(coordinate.longitude(), 'f', 9) + '\n';
    QByteArray utm;
    QByteArray mgrs;
    QString error;
    // Precision is relative to one metre: 3 gives UTM in millimetres, and 0 below gives MGRS to
    // the metre.
    QVERIFY2(GeoTestTools::run(QStringLiteral("GeoConvert"), {QStringLiteral("-u"), QStringLiteral("-p"), QStringLiteral("3")},
                               input, utm, error),
             qPrintable(error));
    QVERIFY2(GeoTestTools::run(QStringLiteral("GeoConvert"), {QStringLiteral("-m"), QStringLiteral("-p"), QStringLiteral("0")},
                               input, mgrs, error),
             qPrintable(error));

    // "56s 334368.634 6250948.345"
    const QList<QByteArray> fields = utm.simplified().split(' ');
    QCOMPARE(fields.size(), 3);
    // Cuts the hemisphere letter off the zone: "56s" becomes 56.
    QCOMPARE(controller.zone()->rawValue().toInt(), fields.at(0).chopped(1).toInt());
    QCOMPARE(controller.hemisphere()->rawValue().toInt(), hemisphere);
    QCOMPARE(fields.at(0).endsWith('s') ? 1 : 0, hemisphere);
    QVERIFY(qAbs(controller.easting()->rawValue().toDouble() - fields.at(1).toDouble()) < 0.01);
    QVERIFY(qAbs(controller.northing()->rawValue().toDouble() - fields.at(2).toDouble()) < 0.01);
    // Blanks are taken out of the controller's grid reference before comparing, so its grouping of
    // the digits does not matter.
    QCOMPARE(controller.mgrs()->rawValue().toString().remove(QLatin1Char(' ')), QString::fromLatin1(mgrs.trimmed()));
    QCOMPARE(controller.latitude()->rawValue().toDouble(), coordinate.latitude());
    QCOMPARE(controller.longitude()->rawValue().toDouble(), coordinate.longitude());
    QCOMPARE(controller.offsetEast()->rawValue().toDouble(), 12.0);
}

void TransformPositionControllerTest::setFromGeoKeepsAltitude()
{
    TransformPositionController controller;
    controller.setCoordinate(QGeoCoordinate(47.0, 8.0, 512.0));
    QSignalSpy spy(&controller, &TransformPositionController::coordinateChanged);
    controller.latitude()->setRawValue(46.5);
    controller.longitude()->setRawValue(7.25);
    controller.setFromGeo();
    QCOMPARE(spy.count(), 1);
    // Just latitude and longitude were entered, so the 512 m come from the coordinate set before.
    QCOMPARE(controller.coordinate(), QGeoCoordinate(46.5, 7.25, 512.0));
}

void TransformPositionControllerTest::utmRoundTripAndHemisphere()
{
    const QGeoCoordinate start(-33.8688, 151.2093, 40.0);
    TransformPositionController controller;
    controller.setCoordinate(start);
    controller.initValues();
    // Nudge so the round trip is a change the page hears about.
    controller.setCoordinate(QGeoCoordinate(0.5, 0.5));
    // The facts still describe start, since setCoordinate does not refresh them, so this leads
    // back from (0.5, 0.5) to start.
    controller.setFromUTM();
    QVERIFY(controller.coordinate().distanceTo(start) < 0.01);
    // UTM holds no altitude, so the 40 m of start are gone rather than kept as setFromGeo keeps
    // them.
    QVERIFY(qIsNaN(controller.coordinate().altitude()));

    // The northing of about 6,250,948 m stays and is now counted from the equator northwards,
    // which puts the point near 56 degrees north.
    controller.hemisphere()->setRawValue(0);
    controller.setFromUTM();
    QVERIFY(controller.coordinate().latitude() > 0.0);
}

void TransformPositionControllerTest::badMgrsRestoresFacts()
{
    TransformPositionController controller;
    controller.setCoordinate(QGeoCoordinate(47.3769, 8.5417));
    controller.initValues();
    const QString good = controller.mgrs()->rawValue().toString();
    controller.mgrs()->setRawValue(QStringLiteral("not a grid"));
    // A second fact is spoilt as well, to show that a failed grid reference resets the other
    // notations too; a real UTM easting is far above 1000 m.
    controller.easting()->setRawValue(1.0);
    QSignalSpy spy(&controller, &TransformPositionController::coordinateChanged);
    controller.setFromMGRS();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(controller.mgrs()->rawValue().toString(), good);
    QVERIFY(controller.easting()->rawValue().toDouble() > 1000.0);

    // Blanks in typed grid references are fine.
    controller.mgrs()->setRawValue(QStringLiteral("32T MT 65403 47150"));
    controller.setFromMGRS();
    QCOMPARE(spy.count(), 1);
    // Five digits each way name a square of 1 m, so the result can be off by up to its diagonal of
    // about 1.4 m.
    QVERIFY(controller.coordinate().distanceTo(QGeoCoordinate(47.3769, 8.5417)) < 2.0);
}

void TransformPositionControllerTest::invalidCoordinate()
{
    TransformPositionController controller;
    controller.latitude()->setRawValue(1.0);
    // With no coordinate set yet, initValues leaves the facts alone and the typed 1.0 stays.
    controller.initValues();
    QCOMPARE(controller.latitude()->rawValue().toDouble(), 1.0);
    // Announced before the call, and the test fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "Attempt to set invalid coordinate");
    controller.setCoordinate(QGeoCoordinate());
    QVERIFY(!controller.coordinate().isValid());
}

void TransformPositionControllerTest::fromVehicle()
{
    TransformPositionController controller;
    controller.setCoordinate(QGeoCoordinate(1.0, 1.0));
    // An empty source stands for no active vehicle: the call below warns and keeps the old
    // coordinate.
    TransformPositionController::setVehicleCoordinateSource({});
    QTest::ignoreMessage(QtWarningMsg, "Cannot set coordinate from vehicle: no active vehicle");
    controller.setFromVehicle();
    QCOMPARE(controller.coordinate(), QGeoCoordinate(1.0, 1.0));

    TransformPositionController::setVehicleCoordinateSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(2.0, 3.0, 4.0)); });
    controller.setFromVehicle();
    QCOMPARE(controller.coordinate(), QGeoCoordinate(2.0, 3.0, 4.0));
    // The source is static and would outlast this controller, so it is emptied for whatever runs
    // next.
    TransformPositionController::setVehicleCoordinateSource({});
}

OBK_REGISTER_TEST(TransformPositionControllerTest);
#include "TransformPositionControllerTest.moc"
