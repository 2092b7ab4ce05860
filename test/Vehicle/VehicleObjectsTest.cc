/*
 * Builds a Vehicle in process, takes one of its helper objects from it and compares what that
 * object reports with the source behind it: a parameter, an obstacle reading, a setter or the
 * firmware plug-in. Signal spies are attached after the setup, so their counts cover just the
 * calls under test and keep adding up through a test. One test reaches the same objects from QML,
 * where the C++ compiler cannot check the names used.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/RemoteIDManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/VehicleLinkManager.h"
#include "Vehicle/VehicleObjectAvoidance.h"
#include "Vehicle/VehicleSupports.h"
#include "FirmwarePlugin/FirmwarePlugin.h"

#include "mavlink_enums.h"

#include <QtCore/QRegularExpression>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The small per-vehicle objects QML binds to: obstacle avoidance over the "CP_DIST" parameter
// and the Remote ID emergency.
class VehicleObjectsTest : public QObject
{
    Q_OBJECT

private slots:
    void collisionPreventionFollowsParameter_data();
    void collisionPreventionFollowsParameter();
    void obstacleGridOutOfRangeReadsZero();
    void emergencyDeclaredAndCleared();
    void qmlBindsEveryProperty();
    void supportsFollowPlugin_data();
    void supportsFollowPlugin();
};

// The row at 0 marks the edge: -1 is off, while 0 already counts as enabled. Without the parameter
// the value column is unused.
void VehicleObjectsTest::collisionPreventionFollowsParameter_data()
{
    QTest::addColumn<bool>("hasParameter");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("no CP_DIST") << false << 0 << false;
    QTest::newRow("CP_DIST -1") << true << -1 << false;
    QTest::newRow("CP_DIST 0") << true << 0 << true;
    QTest::newRow("CP_DIST 5") << true << 5 << true;
}

void VehicleObjectsTest::collisionPreventionFollowsParameter()
{
    QFETCH(bool, hasParameter);
    QFETCH(int, value);
    QFETCH(bool, enabled);

    // A vehicle without parameters of its own (an offline PX4 vehicle carries PX4's whole set).
    Vehicle vehicle(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    Fact *distance = nullptr;
    if (hasParameter) {
        // Given its value before it is added, so that the first read of enabled below already sees
        // the row's value.
        distance = new Fact(vehicle.heartbeatComponentId(), QStringLiteral("CP_DIST"), FactMetaData::valueTypeFloat);
        distance->setRawValue(value);
        vehicle.parameterManager()->addParameter(distance);
    }
    VehicleObjectAvoidance &avoidance = *vehicle.objectAvoidance();
    QCOMPARE(avoidance.enabled(), enabled);

    QSignalSpy changed(&avoidance, &VehicleObjectAvoidance::objectAvoidanceChanged);
    // In the row with -1, start(250) moves the parameter from -1 to 250, which turns avoidance on
    // and is announced once. In the row with 5 it was on already, yet the new value is announced
    // just the same. Without the parameter the call has nothing to write and stays silent.
    avoidance.start(250);
    QCOMPARE(changed.count(), hasParameter ? 1 : 0);
    QCOMPARE(avoidance.enabled(), hasParameter);
    if (distance) {
        QCOMPARE(distance->rawValue().toInt(), 250);
    }
    // Stopping stores -1 rather than 0, because 0 would still read as enabled. The spy's count
    // runs on from start, hence 2.
    avoidance.stop();
    QCOMPARE(changed.count(), hasParameter ? 2 : 0);
    QCOMPARE(avoidance.enabled(), false);
    if (distance) {
        QCOMPARE(distance->rawValue().toInt(), -1);
    }
}

void VehicleObjectsTest::obstacleGridOutOfRangeReadsZero()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    VehicleObjectAvoidance &avoidance = *vehicle.objectAvoidance();
    QVERIFY(!avoidance.available());
    QCOMPARE(avoidance.grid(0), QPointF());

    VehicleObjectAvoidance::Obstacles obstacles;
    obstacles.distances = {120, 300};
    obstacles.increment = 5.0;
    obstacles.minDistance = 20;
    obstacles.maxDistance = 1000;
    obstacles.grid = {QPointF(1.5, -2.0), QPointF(3.0, 4.0)};
    obstacles.gridDistances = {120, 300};
    // The whole reading is handed over in one call and must be announced once, not once per field.
    QSignalSpy changed(&avoidance, &VehicleObjectAvoidance::objectAvoidanceChanged);
    avoidance.setObstacles(obstacles);
    QCOMPARE(changed.count(), 1);
    QVERIFY(avoidance.available());
    QCOMPARE(avoidance.gridSize(), 2);
    QCOMPARE(avoidance.grid(1), QPointF(3.0, 4.0));
    QCOMPARE(avoidance.distance(0), 120);
    QCOMPARE(avoidance.grid(-1), QPointF());
    // gridSize() is 2 here, the first index past the end; a getter that accepted it would read
    // beyond the list.
    QCOMPARE(avoidance.grid(avoidance.gridSize()), QPointF());
    QCOMPARE(avoidance.distance(-1), 0);
    QCOMPARE(avoidance.distance(avoidance.gridSize()), 0);
}

// The signal reports calls, not changes of state: the first three calls bring the count to 3
// although the second true changes nothing. selfIDSentEveryCycle() starts false, is set by the
// first call even though that call clears, and stays set once a real emergency is over.
void VehicleObjectsTest::emergencyDeclaredAndCleared()
{
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    RemoteIDManager &remoteID = *vehicle.remoteIDManager();
    QSignalSpy declared(&remoteID, &RemoteIDManager::emergencyDeclaredChanged);
    QVERIFY(!remoteID.selfIDSentEveryCycle());

    // Clearing an emergency never declared is still announced, and SELF_ID goes out from then on.
    remoteID.setEmergency(false);
    QCOMPARE(declared.count(), 1);
    QVERIFY(!remoteID.emergencyDeclared());
    QVERIFY(remoteID.selfIDSentEveryCycle());

    remoteID.setEmergency(true);
    remoteID.setEmergency(true);
    QCOMPARE(declared.count(), 3);
    QVERIFY(remoteID.emergencyDeclared());
    remoteID.setEmergency(false);
    QVERIFY(!remoteID.emergencyDeclared());
    QVERIFY(remoteID.selfIDSentEveryCycle());
}

void VehicleObjectsTest::qmlBindsEveryProperty()
{
    // Declaration order matters for teardown: the QML object goes first, then the component and
    // the engine, and the vehicle last, so no binding outlives the vehicle's objects it reads.
    Vehicle vehicle(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("links"), vehicle.vehicleLinkManager());
    engine.rootContext()->setContextProperty(QStringLiteral("avoidance"), vehicle.objectAvoidance());
    engine.rootContext()->setContextProperty(QStringLiteral("remoteID"), vehicle.remoteIDManager());
    engine.rootContext()->setContextProperty(QStringLiteral("manager"), MultiVehicleManager::instance());
    // QML reports a script error, such as a call to a missing method or a write to a read-only
    // property, as a warning and carries on. Matching any text turns that into a test failure; it
    // has to be in place before the object is created.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    QQmlComponent component(&engine);
    component.setData(R"(import QtQml
QtObject {
    property var linkFace: [links.primaryLinkName, links.linkNames, links.linkStatuses, links.communicationLost,
                            links.communicationLostEnabled, links.autoDisconnect]
    property var avoidanceFace: [avoidance.available, avoidance.enabled, avoidance.distances, avoidance.increment,
                                 avoidance.minDistance, avoidance.maxDistance, avoidance.angleOffset,
                                 avoidance.gridSize, avoidance.grid(0), avoidance.distance(0)]
    property var remoteIDFace: [remoteID.available, remoteID.armStatusGoodToArm, remoteID.armStatusError,
                                remoteID.ridDeviceCommsGood, remoteID.gcsPositionUsable,
                                remoteID.vehicleReportsBasicIDMissing, remoteID.emergencyDeclared]
    property var managerFace: [manager.activeVehicleAvailable, manager.parameterReadyVehicleAvailable,
                               manager.activeVehicle, manager.vehicles, manager.selectedVehicles,
                               manager.offlineEditingVehicle, manager.getVehicleById(7)]
    Component.onCompleted: {
        links.communicationLostEnabled = false
        links.autoDisconnect = true
        links.primaryLinkName = "No Such Link"
        avoidance.stop()
        remoteID.setEmergency(true)
        manager.selectVehicle(7)
        manager.deselectAllVehicles()
    }
})",
                      QUrl());
    // create() runs the completion handler before it returns, so the writes made there can be
    // checked straight away. It returns null if the QML does not compile, and the reason then
    // comes from the component.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // The sizes match the entries written in the QML. An expression that threw would leave its
    // property without a list, and the size would be 0.
    QCOMPARE(object->property("linkFace").toList().size(), 6);
    QCOMPARE(object->property("avoidanceFace").toList().size(), 10);
    QCOMPARE(object->property("remoteIDFace").toList().size(), 7);
    QCOMPARE(object->property("managerFace").toList().size(), 7);
    QVERIFY(!vehicle.vehicleLinkManager()->communicationLostEnabled());
    QVERIFY(vehicle.vehicleLinkManager()->autoDisconnect());
    QVERIFY(vehicle.remoteIDManager()->emergencyDeclared());
}

void VehicleObjectsTest::supportsFollowPlugin_data()
{
    // Enum values travel as plain int, a type the data table handles without registration, and are
    // cast back in the test.
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("type");

    QTest::newRow("PX4 quadrotor") << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_QUADROTOR);
    QTest::newRow("ArduPilot quadrotor") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR);
    QTest::newRow("ArduPilot rover") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_GROUND_ROVER);
    QTest::newRow("ArduPilot submarine") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_SUBMARINE);
}

// Apart from the terrain frame, the expected answers are asked of the same vehicle's plug-in, so a
// plug-in may change its capabilities without breaking this test.
void VehicleObjectsTest::supportsFollowPlugin()
{
    QFETCH(int, autopilot);
    QFETCH(int, type);

    Vehicle vehicle{MAV_AUTOPILOT(autopilot), MAV_TYPE(type)};
    FirmwarePlugin *plugin = vehicle.firmwarePlugin();
    QVERIFY(plugin);
    VehicleSupports supports(&vehicle);
    // The capability bits as the plug-in interface numbers them.
    const auto capable = [&](int bit) { return plugin->isCapable(&vehicle, FirmwarePlugin::FirmwareCapabilities(bit)); };

    QCOMPARE(supports.guidedMode(), capable(4));
    QCOMPARE(supports.pauseVehicle(), capable(2));
    QCOMPARE(supports.orbitMode(), capable(8));
    QCOMPARE(supports.roiMode(), capable(32));
    QCOMPARE(supports.takeoffMissionCommand(), capable(16));
    QCOMPARE(supports.guidedTakeoffWithAltitude(), capable(128));
    // Derived from two bits: true with 16 set and 128 clear, false with both set, so the two
    // guided takeoff answers cannot both be true.
    QCOMPARE(supports.guidedTakeoffWithoutAltitude(), capable(16) && !capable(128));
    QCOMPARE(supports.changeHeading(), capable(64));
    // Decided by the autopilot alone: false in the PX4 row, true in the three ArduPilot rows.
    QCOMPARE(supports.terrainFrame(), autopilot != MAV_AUTOPILOT_PX4);
    QCOMPARE(supports.throttleModeCenterZero(), plugin->supportsThrottleModeCenterZero());
    QCOMPARE(supports.negativeThrust(), plugin->supportsNegativeThrust(&vehicle));
    QCOMPARE(supports.jsButton(), plugin->supportsJSButton());
    QCOMPARE(supports.radio(), plugin->supportsRadio());
    QCOMPARE(supports.motorInterference(), plugin->supportsMotorInterference());
    QCOMPARE(supports.smartRTL(), plugin->supportsSmartRTL());
}

OBK_REGISTER_TEST(VehicleObjectsTest);
#include "VehicleObjectsTest.moc"
