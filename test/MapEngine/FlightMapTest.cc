/*
 * Creates the QML flight map from C++ and drives it as the application would: through settings,
 * properties, an invoked method and pointer events. _flightMap() builds a fresh 800 by 600 map for
 * each case, and the tests compare its map type, centre and zoom. Settings belong to a shared
 * instance and outlive the maps, so tests that change them put them back at the end. The pointer
 * test alone places the map in a window, because input events need one.
 */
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
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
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
    void placeNearZeroIsNoPosition();
    void sameVisibleRegionMovesBackEachTime();
    void pointerInputBecomesSignalsPansAndZooms();

private:
    std::unique_ptr<OBKTiledMapItem> _flightMap(const QByteArray &properties = {});
    static QString _typeName(const OBKTiledMapItem &map)
    {
        return qobject_cast<OBKMapType *>(map.activeMapType())->name();
    }

    // Holds the tile cache for this run, so the test neither reads nor fills a cache of the user;
    // the directory is deleted with the object.
    QTemporaryDir _dir;
    QQmlEngine _engine;
};

void FlightMapTest::initTestCase()
{
    SettingsManager::instance()->init();
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    // Lets the engine resolve the Orbisk.FlightMap import from the QML modules in the program's
    // resources.
    _engine.addImportPath(QStringLiteral("qrc:/qml"));
}

// Pastes `properties` as QML source into the body of the component, so a caller can set start
// values that are in place before any handler sees a change. The object has no parent, so the
// returned pointer owns it. Returns null, after logging the QML errors, if the source does not
// compile or the root is not the expected map item.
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
    // One of the two settings is enough to switch the type: the new provider is paired with the
    // "Satellite" still set.
    settings->mapProvider()->setRawValue(QStringLiteral("Bing"));
    QCOMPARE(_typeName(*map), QStringLiteral("Bing Satellite"));
    settings->mapType()->setRawValue(QStringLiteral("Road"));
    QCOMPARE(_typeName(*map), QStringLiteral("Bing Road"));
    QVERIFY(!map->property("isSatelliteMap").toBool());
    // A pair no provider offers leaves the type as it is.
    settings->mapType()->setRawValue(QStringLiteral("Nothing"));
    QCOMPARE(_typeName(*map), QStringLiteral("Bing Road"));
    // Puts back the pair the test began with, since later maps read the same settings. The first
    // line still pairs Google with "Nothing", the second completes a valid pair.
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
    // A ground station position does not use up the vehicle's turn: the map goes to the station
    // first and to the vehicle after.
    QTest::newRow("ground station first, the vehicle once after") << true << false << false << "vehicle";
    // Even the ground station is ignored here: it serves as a stand-by while no vehicle is known,
    // and one already is.
    QTest::newRow("vehicle known, not to centre on") << false << false << true << "nothing";
    // Differs from the row above in the keep-centred setting alone, which lets the ground station
    // centre the map although a vehicle is known.
    QTest::newRow("vehicle known, kept on the ground station") << false << true << true << "gcs";
}

void FlightMapTest::centresOnceOnWhicheverComesFirst()
{
    QFETCH(bool, allowVehicle);
    QFETCH(bool, keepOnVehicle);
    QFETCH(bool, vehicleFirst);
    QFETCH(QString, centredOn);
    // Set before the map is built, so the map starts with the value of this row.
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
        // Checks the step in between; the final comparison could not tell whether the map had been
        // at the station at all.
        QCOMPARE(map->center(), gcs);
        setVehicle(vehicle);
    }
    const QGeoCoordinate expected =
        centredOn == QLatin1String("vehicle") ? vehicle : (centredOn == QLatin1String("gcs") ? gcs : QGeoCoordinate(10, 10));
    QCOMPARE(map->center(), expected);
    // Centring on the vehicle also zooms in from level 5; centring on the ground station, or not
    // at all, must not raise the zoom.
    QCOMPARE(map->zoomLevel() > 5, centredOn == QLatin1String("vehicle"));
    // Later positions move nothing.
    setGcs(QGeoCoordinate(40, 5));
    setVehicle(QGeoCoordinate(41, 6));
    QCOMPARE(map->center(), expected);
    SettingsManager::instance()->flyViewSettings()->keepMapCenteredOnVehicle()->setRawValue(false);
}

// What a vehicle tells before its position estimate has an origin (metres from 0, 0) is not where
// it is: the map centres once it tells its place.
void FlightMapTest::placeNearZeroIsNoPosition()
{
    std::unique_ptr<OBKTiledMapItem> map =
        _flightMap("allowVehicleLocationCenter: true; zoomLevel: 5; center: QtPositioning.coordinate(10, 10)");
    QVERIFY(map);
    // These degrees are about 2.2 m north and 0.9 m west of 0, 0.
    map->setProperty("activeVehicleCoordinate", QVariant::fromValue(QGeoCoordinate(0.0000194, -0.0000083)));
    QCOMPARE(map->center(), QGeoCoordinate(10, 10));
    // The flag must stay false, or the one centring on the vehicle would be spent before its real
    // position arrives.
    QVERIFY(!map->property("firstVehiclePositionReceived").toBool());
    const QGeoCoordinate vehicle(-35.3632, 149.1652);
    map->setProperty("activeVehicleCoordinate", QVariant::fromValue(vehicle));
    QCOMPARE(map->center(), vehicle);
    QVERIFY(map->zoomLevel() > 5);
}

void FlightMapTest::sameVisibleRegionMovesBackEachTime()
{
    std::unique_ptr<OBKTiledMapItem> map = _flightMap();
    QVERIFY(map);
    // Top left and bottom right corners; the middle is 47.00025, 8.00025, which the checks below
    // expect.
    const QGeoRectangle region(QGeoCoordinate(47.0005, 8.0), QGeoCoordinate(47.0, 8.0005));
    // The second pass sets a region equal to the first. A plain property would see no change in
    // value and leave the map where it was panned to.
    for (int i = 0; i < 2; ++i) {
        // The function is written in QML, so it is called by name and takes its argument as a
        // QVariant.
        QVERIFY(QMetaObject::invokeMethod(map.get(), "setVisibleRegion", Q_ARG(QVariant, QVariant::fromValue(QGeoShape(region)))));
        QVERIFY(qAbs(map->center().latitude() - 47.00025) < 1e-6);
        QVERIFY(qAbs(map->center().longitude() - 8.00025) < 1e-6);
        // A small region would need more than 20: limited.
        QCOMPARE(map->zoomLevel(), 20.0);
        // Far enough to leave the region: at zoom 20 with 256-pixel tiles, 5000 pixels are about
        // 0.0067 degrees of longitude, well over the 0.001 checked below.
        map->pan(5000, 4000);
        QVERIFY(qAbs(map->center().longitude() - 8.00025) > 1e-3);
    }
}

void FlightMapTest::pointerInputBecomesSignalsPansAndZooms()
{
    std::unique_ptr<OBKTiledMapItem> map = _flightMap();
    QVERIFY(map);
    QQuickWindow window;
    window.resize(800, 600);
    map->setParentItem(window.contentItem());
    window.show();
    // Mouse events are sent to the window, so it has to be on screen before the first one.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    map->setCenter(QGeoCoordinate(47.0, 8.0));
    map->setZoomLevel(10);
    // The signals are declared in QML and have no C++ member to point to, hence the signatures as
    // text.
    QSignalSpy clicked(map.get(), SIGNAL(mapClicked(QVariant)));
    QSignalSpy rightClicked(map.get(), SIGNAL(mapRightClicked(QVariant)));
    QSignalSpy held(map.get(), SIGNAL(mapPressAndHold(QVariant)));
    QSignalSpy panStart(map.get(), SIGNAL(mapPanStart()));
    QSignalSpy panStop(map.get(), SIGNAL(mapPanStop()));

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(300, 200));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).toPointF(), QPointF(300, 200));
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(310, 210));
    QCOMPARE(rightClicked.size(), 1);
    // The count is still the one from the left click: a right click must not raise both signals.
    QCOMPARE(clicked.size(), 1);

    // A drag pans by what the pointer moved and is no click.
    const QGeoCoordinate grabbed = map->toCoordinate(QPointF(400, 300), false);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(400, 300));
    // Two moves, since a drag has to pass a threshold before it counts as one. The pointer travels
    // 100 by 50 pixels in all.
    QTest::mouseMove(&window, QPoint(440, 320));
    QTest::mouseMove(&window, QPoint(500, 350));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(500, 350));
    QCOMPARE(panStart.size(), 1);
    QCOMPARE(panStop.size(), 1);
    QCOMPARE(clicked.size(), 1);
    const QPointF grabbedNow = map->fromCoordinate(grabbed, false);
    // The place grabbed at 400, 300 must now lie under the pointer at 500, 350. If the distance
    // used up by the drag threshold were lost, it would lag behind by more than the pixel allowed.
    QVERIFY2(qAbs(grabbedNow.x() - 500) < 1 && qAbs(grabbedNow.y() - 350) < 1,
             qPrintable(QStringLiteral("%1,%2").arg(grabbedNow.x()).arg(grabbedNow.y())));

    // Held still, the press becomes a press-and-hold and its release no click.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 100));
    // Press-and-hold runs on a real timer, so the test polls for up to 10 s instead of relying on
    // a fixed delay.
    QTRY_COMPARE_WITH_TIMEOUT(held.size(), 1, 10000);
    QCOMPARE(held.first().at(0).toPointF(), QPointF(200, 100));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(200, 100));
    QCOMPARE(clicked.size(), 1);

    // One wheel notch is one zoom level, about the point under the pointer.
    const QPointF pointer(600, 150);
    const QGeoCoordinate under = map->toCoordinate(pointer, false);
    // Qt counts wheel angles in eighths of a degree; 120 is the usual 15 degree notch.
    QWheelEvent wheel(pointer, window.mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivered before the call returns, so the next line can read the new zoom at once.
    QCoreApplication::sendEvent(&window, &wheel);
    QCOMPARE(map->zoomLevel(), 11.0);
    const QPointF underNow = map->fromCoordinate(under, false);
    // Zooming about the centre would move this place away from 600, 150, as the pointer is well
    // off the middle at 400, 300.
    QVERIFY(qAbs(underNow.x() - pointer.x()) < 1 && qAbs(underNow.y() - pointer.y()) < 1);
    // The map belongs to its unique_ptr, not to the window. The window was declared later and is
    // destroyed first, so the map leaves it beforehand.
    map->setParentItem(nullptr);
}

OBK_REGISTER_TEST(FlightMapTest);
#include "FlightMapTest.moc"
