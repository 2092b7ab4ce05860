#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapType.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

#include <memory>

// The flight map component without a window: its map type from the settings, the one-time
// centring and the visible region that can be set again.
class FlightMapTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mapTypeFollowsTheSettings();
    void centresOnceOnWhicheverComesFirst_data();
    void centresOnceOnWhicheverComesFirst();
    void sameVisibleRegionMovesBackEachTime();

private:
    std::unique_ptr<OBKTiledMapItem> _flightMap(const QByteArray &properties = {});
    static QString _typeName(const OBKTiledMapItem &map)
    {
        return qobject_cast<OBKMapType *>(map.activeMapType())->name();
    }

    QTemporaryDir _dir;
    QQmlEngine _engine;
};

void FlightMapTest::initTestCase()
{
    SettingsManager::instance()->init();
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    _engine.addImportPath(QStringLiteral("qrc:/qml"));
}

std::unique_ptr<OBKTiledMapItem> FlightMapTest::_flightMap(const QByteArray &properties)
{
    QQmlComponent component(&_engine);
    component.setData("import QtQuick\nimport QtPositioning\nimport Orbisk.FlightMap\nFlightMap { width: 800; height: 600\n"
                          + properties + "\n}",
                      QUrl());
    std::unique_ptr<OBKTiledMapItem> map(qobject_cast<OBKTiledMapItem *>(component.create()));
    if (!map) {
        qWarning() << component.errorString();
    }
    return map;
}

void FlightMapTest::mapTypeFollowsTheSettings()
{
    FlightMapSettings *settings = SettingsManager::instance()->flightMapSettings();
    settings->mapProvider()->setRawValue(QStringLiteral("Google"));
    settings->mapType()->setRawValue(QStringLiteral("Hybrid"));
    std::unique_ptr<OBKTiledMapItem> map = _flightMap();
    QVERIFY(map);
    QCOMPARE(_typeName(*map), QStringLiteral("Google Hybrid"));
    QVERIFY(map->property("isSatelliteMap").toBool());

    settings->mapType()->setRawValue(QStringLiteral("Satellite"));
    QCOMPARE(_typeName(*map), QStringLiteral("Google Satellite"));
    settings->mapProvider()->setRawValue(QStringLiteral("Bing"));
    QCOMPARE(_typeName(*map), QStringLiteral("Bing Satellite"));
    settings->mapType()->setRawValue(QStringLiteral("Road"));
    QCOMPARE(_typeName(*map), QStringLiteral("Bing Road"));
    QVERIFY(!map->property("isSatelliteMap").toBool());
    // A pair no provider offers leaves the type as it is.
    settings->mapType()->setRawValue(QStringLiteral("Nothing"));
    QCOMPARE(_typeName(*map), QStringLiteral("Bing Road"));
    settings->mapProvider()->setRawValue(QStringLiteral("Google"));
    settings->mapType()->setRawValue(QStringLiteral("Hybrid"));
}

void FlightMapTest::centresOnceOnWhicheverComesFirst_data()
{
    QTest::addColumn<bool>("allowVehicle");
    QTest::addColumn<bool>("keepOnVehicle");
    QTest::addColumn<bool>("vehicleFirst");
    QTest::addColumn<QString>("centredOn");
    QTest::newRow("vehicle first: never the ground station after") << true << false << true << "vehicle";
    QTest::newRow("ground station first, the vehicle once after") << true << false << false << "vehicle";
    QTest::newRow("vehicle known, not to centre on") << false << false << true << "nothing";
    QTest::newRow("vehicle known, kept on the ground station") << false << true << true << "gcs";
}

void FlightMapTest::centresOnceOnWhicheverComesFirst()
{
    QFETCH(bool, allowVehicle);
    QFETCH(bool, keepOnVehicle);
    QFETCH(bool, vehicleFirst);
    QFETCH(QString, centredOn);
    SettingsManager::instance()->flyViewSettings()->keepMapCenteredOnVehicle()->setRawValue(keepOnVehicle);
    std::unique_ptr<OBKTiledMapItem> map = _flightMap(
        "allowGCSLocationCenter: true; allowVehicleLocationCenter: " + QByteArray(allowVehicle ? "true" : "false")
        + "; zoomLevel: 5; center: QtPositioning.coordinate(10, 10)");
    QVERIFY(map);
    const QGeoCoordinate vehicle(47.1, 8.1);
    const QGeoCoordinate gcs(46.2, 7.2);
    const auto setVehicle = [&map](const QGeoCoordinate &c) { map->setProperty("activeVehicleCoordinate", QVariant::fromValue(c)); };
    const auto setGcs = [&map](const QGeoCoordinate &c) { map->setProperty("gcsPosition", QVariant::fromValue(c)); };
    if (vehicleFirst) {
        setVehicle(vehicle);
        setGcs(gcs);
    } else {
        setGcs(gcs);
        QCOMPARE(map->center(), gcs);
        setVehicle(vehicle);
    }
    const QGeoCoordinate expected =
        centredOn == QLatin1String("vehicle") ? vehicle : (centredOn == QLatin1String("gcs") ? gcs : QGeoCoordinate(10, 10));
    QCOMPARE(map->center(), expected);
    QCOMPARE(map->zoomLevel() > 5, centredOn == QLatin1String("vehicle"));
    // Later positions move nothing.
    setGcs(QGeoCoordinate(40, 5));
    setVehicle(QGeoCoordinate(41, 6));
    QCOMPARE(map->center(), expected);
    SettingsManager::instance()->flyViewSettings()->keepMapCenteredOnVehicle()->setRawValue(false);
}

void FlightMapTest::sameVisibleRegionMovesBackEachTime()
{
    std::unique_ptr<OBKTiledMapItem> map = _flightMap();
    QVERIFY(map);
    const QGeoRectangle region(QGeoCoordinate(47.0005, 8.0), QGeoCoordinate(47.0, 8.0005));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(QMetaObject::invokeMethod(map.get(), "setVisibleRegion", Q_ARG(QVariant, QVariant::fromValue(QGeoShape(region)))));
        QVERIFY(qAbs(map->center().latitude() - 47.00025) < 1e-6);
        QVERIFY(qAbs(map->center().longitude() - 8.00025) < 1e-6);
        // A small region would need more than 20: limited.
        QCOMPARE(map->zoomLevel(), 20.0);
        map->pan(5000, 4000);
        QVERIFY(qAbs(map->center().longitude() - 8.00025) > 1e-3);
    }
}

OBK_REGISTER_TEST(FlightMapTest);
#include "FlightMapTest.moc"
