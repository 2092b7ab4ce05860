/*
 * Checks Viewer3DManager against a stub map provider and a vehicle made by hand. Before each test
 * init() switches the viewer setting off and builds a new manager around a new stub; cleanup()
 * takes the vehicle and the manager down again. The tests then move the vehicle, load or withdraw
 * the map, or change the setting, and compare the manager's getters with the signals counted by
 * spies. The active vehicle and the settings are process-wide, so they have to be reset between
 * tests. The last test works on the instance that QML reaches, not on the one init() builds.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/Viewer3DSettings.h"
#include "Vehicle/Vehicle.h"
#include "Viewer3D/Viewer3DManager.h"
#include "Viewer3D/Providers/Viewer3DMapProvider.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A map whose state the test sets, standing in for a parsed OpenStreetMap file.
class StubMapProvider : public Viewer3DMapProvider
{
public:
    bool mapLoaded() const override { return _loaded; }
    QGeoCoordinate gpsRef() const override { return _ref; }
    QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const override { return {_southWest, _northEast}; }

    void load(const QGeoCoordinate &ref, const QGeoCoordinate &southWest, const QGeoCoordinate &northEast)
    {
        // The fields are written before the signals go out, so a slot that reads the getters
        // during gpsRefChanged or mapChanged already sees the new map.
        _ref = ref;
        _southWest = southWest;
        _northEast = northEast;
        _loaded = true;
        emit gpsRefChanged(ref, true);
        emit mapChanged();
    }
    // What a new parse does first: the reference is withdrawn.
    void withdraw()
    {
        // Only the loaded flag is cleared. gpsRef() goes on returning the old coordinate, so a
        // listener has to go by the signal's arguments or by mapLoaded() to learn that the
        // reference is gone.
        _loaded = false;
        emit gpsRefChanged(QGeoCoordinate(), false);
        emit mapChanged();
    }

private:
    bool _loaded = false;
    QGeoCoordinate _ref;
    QGeoCoordinate _southWest;
    QGeoCoordinate _northEast;
};

namespace {

// The vehicle positions have altitudes well away from zero, so a reference that wrongly kept the
// vehicle's altitude would show up in the comparisons.
const QGeoCoordinate kFirst(47.3977, 8.5456, 488.0);
const QGeoCoordinate kSecond(47.4000, 8.5500, 520.0);
const QGeoCoordinate kMapRef(47.3900, 8.5400, 12.5);
const QGeoCoordinate kSouthWest(47.38, 8.53);
const QGeoCoordinate kNorthEast(47.40, 8.56);

} // namespace

// The 3D viewer's state: the guarded display mode, where the GPS reference comes from, whether the
// active vehicle is inside the loaded map, and the singleton QML reaches.
class Viewer3DManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void view3DOnlyWhileEnabled();
    void firstVehiclePositionSetsReference();
    void loadedMapTakesOverReference();
    void vehicleOutsideMapRegion_data();
    void vehicleOutsideMapRegion();
    void qmlReachesSingleton();

private:
    Fact *enabled() const { return SettingsManager::instance()->viewer3DSettings()->enabled(); }
    Vehicle *addActiveVehicle(const QGeoCoordinate &coordinate = QGeoCoordinate());

    // Declared before the manager and therefore destroyed after it, the same order that cleanup()
    // uses.
    std::unique_ptr<Vehicle> _vehicle;
    // Handed to the manager's constructor in init() and not deleted by this class. Each init()
    // replaces the pointer with a new stub.
    StubMapProvider *_map = nullptr;
    std::unique_ptr<Viewer3DManager> _manager;
};

void Viewer3DManagerTest::initTestCase()
{
    // Has to come before the settings manager is initialised, so that the settings are set up on
    // the test's own file.
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
}

void Viewer3DManagerTest::init()
{
    // The setting outlives each manager, and some tests leave it changed, so every test starts
    // from off.
    enabled()->setRawValue(false);
    _map = new StubMapProvider;
    _manager = std::make_unique<Viewer3DManager>(nullptr, _map);
}

void Viewer3DManagerTest::cleanup()
{
    // The active vehicle is cleared while both the vehicle and the manager still exist. Destroying
    // the vehicle first would leave a dangling pointer as the active vehicle.
    OBKTest::setActiveVehicleNow(nullptr);
    _manager.reset();
    _vehicle.reset();
}

// Makes a vehicle and activates it. With a valid coordinate the position is set before activation,
// so the manager meets a vehicle that already has one; with the default coordinate the vehicle is
// activated without a position, and the test can supply it later.
Vehicle *Viewer3DManagerTest::addActiveVehicle(const QGeoCoordinate &coordinate)
{
    _vehicle = std::make_unique<Vehicle>(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    if (coordinate.isValid()) {
        _vehicle->_setCoordinate(coordinate);
    }
    OBKTest::setActiveVehicleNow(_vehicle.get());
    return _vehicle.get();
}

void Viewer3DManagerTest::view3DOnlyWhileEnabled()
{
    QSignalSpy modeChanged(_manager.get(), &Viewer3DManager::displayModeChanged);
    _manager->setDisplayMode(Viewer3DManager::View3D);
    // While the setting is off the request is dropped: the mode stays Map and no signal is sent.
    QCOMPARE(_manager->displayMode(), Viewer3DManager::Map);
    QCOMPARE(modeChanged.count(), 0);

    enabled()->setRawValue(true);
    _manager->setDisplayMode(Viewer3DManager::View3D);
    QCOMPARE(_manager->displayMode(), Viewer3DManager::View3D);
    // Asking for the current mode again must not signal, so the count stays at 1 after two calls.
    _manager->setDisplayMode(Viewer3DManager::View3D);
    QCOMPARE(modeChanged.count(), 1);

    // Switching the viewer off leaves the 3D view.
    enabled()->setRawValue(false);
    QCOMPARE(_manager->displayMode(), Viewer3DManager::Map);
    QCOMPARE(modeChanged.count(), 2);
}

void Viewer3DManagerTest::firstVehiclePositionSetsReference()
{
    QSignalSpy refChanged(_manager.get(), &Viewer3DManager::gpsRefChanged);
    Vehicle *vehicle = addActiveVehicle();
    // A vehicle without a position sets nothing.
    QVERIFY(!_manager->gpsRef().isValid());
    QCOMPARE(refChanged.count(), 0);

    vehicle->_setCoordinate(kFirst);
    QCOMPARE(refChanged.count(), 1);
    // Latitude and longitude come from the vehicle, but the altitude becomes 0 instead of the 488
    // m it reported.
    QCOMPARE(_manager->gpsRef(), QGeoCoordinate(kFirst.latitude(), kFirst.longitude(), 0.0));

    // Only the first position counts: a reference that followed the vehicle would shift the whole
    // scene with every move.
    vehicle->_setCoordinate(kSecond);
    QCOMPARE(refChanged.count(), 1);
    QCOMPARE(_manager->gpsRef(), QGeoCoordinate(kFirst.latitude(), kFirst.longitude(), 0.0));

    // The vehicle that set it goes away: no reference.
    OBKTest::setActiveVehicleNow(nullptr);
    QVERIFY(!_manager->gpsRef().isValid());
    QCOMPARE(refChanged.count(), 2);
}

void Viewer3DManagerTest::loadedMapTakesOverReference()
{
    Vehicle *vehicle = addActiveVehicle(kFirst);
    QCOMPARE(_manager->gpsRef(), QGeoCoordinate(kFirst.latitude(), kFirst.longitude(), 0.0));

    _map->load(kMapRef, kSouthWest, kNorthEast);
    QCOMPARE(_manager->gpsRef(), kMapRef);
    // The map's own altitude is kept, unlike a vehicle's, which is replaced by 0.
    QCOMPARE(_manager->gpsRef().altitude(), 12.5);
    vehicle->_setCoordinate(kSecond);
    QCOMPARE(_manager->gpsRef(), kMapRef);

    // A new parse withdraws the map's reference: back on the vehicle where it is now.
    _map->withdraw();
    // The expected point is kSecond, not kFirst: the vehicle moved while the map held the
    // reference, and its current position is taken, not the one remembered from before the load.
    QCOMPARE(_manager->gpsRef(), QGeoCoordinate(kSecond.latitude(), kSecond.longitude(), 0.0));

    // Set by the map, the reference outlives the vehicle.
    _map->load(kMapRef, kSouthWest, kNorthEast);
    OBKTest::setActiveVehicleNow(nullptr);
    QCOMPARE(_manager->gpsRef(), kMapRef);
}

void Viewer3DManagerTest::vehicleOutsideMapRegion_data()
{
    QTest::addColumn<bool>("mapLoaded");
    QTest::addColumn<QGeoCoordinate>("position");
    QTest::addColumn<bool>("outside");

    QTest::newRow("inside") << true << QGeoCoordinate(47.39, 8.545) << false;
    // The borders belong to the region. The box runs from 47.38 to 47.40 north and 8.53 to 8.56
    // east, so 47.40 is still inside while 47.4001, about 11 m further north, is outside.
    QTest::newRow("on the south-west corner") << true << kSouthWest << false;
    QTest::newRow("on the north-east corner") << true << kNorthEast << false;
    QTest::newRow("on the northern border") << true << QGeoCoordinate(47.40, 8.545) << false;
    QTest::newRow("north of it") << true << QGeoCoordinate(47.4001, 8.545) << true;
    QTest::newRow("west of it") << true << QGeoCoordinate(47.39, 8.5299) << true;
    QTest::newRow("far away without a map") << false << QGeoCoordinate(10.0, 10.0) << false;
}

void Viewer3DManagerTest::vehicleOutsideMapRegion()
{
    QFETCH(bool, mapLoaded);
    QFETCH(QGeoCoordinate, position);
    QFETCH(bool, outside);

    // Starting inside the box makes the initial answer false in every row, so the move below is
    // the one possible change.
    Vehicle *vehicle = addActiveVehicle(QGeoCoordinate(47.39, 8.545));
    if (mapLoaded) {
        _map->load(kMapRef, kSouthWest, kNorthEast);
    }
    QVERIFY(!_manager->vehicleOutsideMapRegion());
    // Created after the map is loaded, so that only signals caused by the move are counted.
    QSignalSpy changed(_manager.get(), &Viewer3DManager::vehicleOutsideMapRegionChanged);
    vehicle->_setCoordinate(position);
    QCOMPARE(_manager->vehicleOutsideMapRegion(), outside);
    QCOMPARE(changed.count(), outside ? 1 : 0);
}

void Viewer3DManagerTest::qmlReachesSingleton()
{
    // The open() function in the QML below asks for the 3D view, which is refused while the
    // setting is off.
    enabled()->setRawValue(true);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport OBK\n"
                      "QtObject {\n"
                      "    property int mode: OBKViewer3DManager.displayMode\n"
                      "    property bool hasProvider: OBKViewer3DManager.mapProvider !== null && !OBKViewer3DManager.mapProvider.mapLoaded\n"
                      "    function open() { OBKViewer3DManager.setDisplayMode(OBKViewer3DManager.View3D) }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/test/Viewer3DManagerTest.qml")));
    std::unique_ptr<QObject> object(component.create());
    // create() returns null when the QML does not compile or a name in it is unknown; the error
    // string then says why.
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("mode").toInt(), int(Viewer3DManager::Map));
    QVERIFY(object->property("hasProvider").toBool());
    QVERIFY(QMetaObject::invokeMethod(object.get(), "open"));
    QCOMPARE(Viewer3DManager::instance()->displayMode(), Viewer3DManager::View3D);
    // The QML property is bound to displayMode, so it changes only if the singleton signals the
    // new mode.
    QCOMPARE(object->property("mode").toInt(), int(Viewer3DManager::View3D));
    // The singleton outlives this test, unlike the managers made in init(), so its mode is put
    // back.
    Viewer3DManager::instance()->setDisplayMode(Viewer3DManager::Map);
}

// The moc include below is needed because the Q_OBJECT class is defined in a source file and not
// in a header.
OBK_REGISTER_TEST(Viewer3DManagerTest);
#include "Viewer3DManagerTest.moc"
