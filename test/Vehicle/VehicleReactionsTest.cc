/*
 * Each test brings up a vehicle through the fixture, pushes a stimulus into it from the program's
 * side, then compares its signals and getters with what reached the peer. Answers of the firmware
 * plug-in are set before the connection starts, because the vehicle meets the plug-in from then
 * on. The plug-in, position manager and settings are singletons that outlive a test, so init() and
 * cleanup() put them back. Traffic is asynchronous, so frames are flushed before they are counted
 * where timing matters. Slots ending in _data supply the rows that QFETCH reads in the slot of the
 * same name.
 */
#include "PeerVehicleFixture.h"
#include "TestFirmwarePlugin.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "Vehicle/ParameterManager.h"
#include "Comms/LinkInterface.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include <QtCore/QJsonArray>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// How a vehicle answers its parameters becoming ready (time sent, the auto-disarm parameter,
// speed limits), the ground station moving (home follows it) and the operator's disconnect,
// against the scripted vehicle over UDP, with a generic plug-in whose answers each test sets.
class VehicleReactionsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parametersReady_data();
    void parametersReady();
    void absentAutoDisarmParameter();
    void homeFollowsGroundStation_data();
    void homeFollowsGroundStation();
    void disconnectDropsEveryLink();

private:
    // Keys of acks are command numbers as decimal text and values are the peer's answer, for
    // example "179" with "accept" for MAV_CMD_DO_SET_HOME. A failed start logs its reason and
    // returns false, so callers wrap the call in QVERIFY to stop there.
    bool startPeer(const QJsonObject &acks = {});
    // The fields of every frame of one message the peer received, once all sent has arrived.

    std::unique_ptr<PeerVehicleFixture> _fixture;
};

void VehicleReactionsTest::init()
{
    // The plug-in is reset before the fixture exists, so no answer set by an earlier test can
    // shape this one.
    TestFirmwarePlugin::instance()->reset();
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void VehicleReactionsTest::cleanup()
{
    // The fixture goes first, so that clearing the position and the setting below happens after
    // the test's own vehicle setup has been dropped.
    _fixture.reset();
    TestFirmwarePlugin::instance()->reset();
    OBKPositionManager::instance()->setGcsPosition(QGeoCoordinate());
    SettingsManager::instance()->flyViewSettings()->updateHomePosition()->setRawValue(false);
}

bool VehicleReactionsTest::startPeer(const QJsonObject &acks)
{
    QString error;
    if (!_fixture->start({{"acks", acks}}, &error, false, MAV_AUTOPILOT_GENERIC)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void VehicleReactionsTest::parametersReady_data()
{
    QTest::addColumn<QList<bool>>("readiness"); // the parameter manager's ready states, in order
    QTest::addColumn<int>("timesSent");

    // One handled report accounts for two SYSTEM_TIME frames: one report gives 2, and false
    // followed by true gives 4.
    QTest::newRow("ready") << QList<bool>{true} << 2;
    // Not ready yet still sends the time; the handler only lets go after the first true.
    QTest::newRow("not ready, then ready") << QList<bool>{false, true} << 4;
    QTest::newRow("ready again later sends nothing") << QList<bool>{true, false, true} << 2;
}

// Drives the handler by emitting the manager's signal directly, so the order of ready states is
// exactly that of the row and does not depend on a real parameter download.
void VehicleReactionsTest::parametersReady()
{
    QFETCH(QList<bool>, readiness);
    QFETCH(int, timesSent);
    TestFirmwarePlugin *plugin = TestFirmwarePlugin::instance();
    plugin->autoDisarmParameterName = QStringLiteral("DISARM_DELAY");
    plugin->multirotorSpeedLimits = true;
    QVERIFY(startPeer());
    Vehicle *vehicle = _fixture->vehicle();
    // The vehicle is the QObject parent and so deletes the fact. The fact must be added before the
    // signal is emitted, because the handler looks the parameter up by the plug-in's name for it.
    auto *delay = new Fact(-1, QStringLiteral("DISARM_DELAY"), FactMetaData::valueTypeInt32, vehicle);
    delay->setRawValue(0);
    vehicle->parameterManager()->addParameter(delay);
    // The spies start after the fact has its value 0, so setting it up is not counted.
    QSignalSpy autoDisarmSpy(vehicle, &Vehicle::autoDisarmChanged);
    QSignalSpy speedLimitSpy(vehicle, &Vehicle::haveMRSpeedLimChanged);

    // As the parameter manager reports each change of its ready state.
    for (bool ready : readiness) {
        emit vehicle->parameterManager()->parametersReadyChanged(ready);
    }

    QCOMPARE(_fixture->fieldsAtPeer(QStringLiteral("SYSTEM_TIME")).size(), timesSent);
    QVERIFY(vehicle->haveMRSpeedLimits());
    QVERIFY(!vehicle->haveFWSpeedLimits());
    // Connected once, announced once; the parameter's value rules from then on.
    QCOMPARE(autoDisarmSpy.count(), 1);
    QVERIFY(!vehicle->autoDisarm());
    // A second connection to the fact would show here: one change of value must add exactly one
    // signal, taking the count from 1 to 2 and not to 3.
    delay->setRawValue(5);
    QCOMPARE(autoDisarmSpy.count(), 2);
    QVERIFY(vehicle->autoDisarm());
    // Speed limits are announced once for each handled report, and timesSent / 2 is that number: 1
    // for the first and last rows, 2 for the middle one.
    QCOMPARE(speedLimitSpy.count(), timesSent / 2);
}

// The plug-in names a parameter that is never added, and a recording reporter shows whether
// looking for it was treated as an error.
void VehicleReactionsTest::absentAutoDisarmParameter()
{
    TestFirmwarePlugin::instance()->autoDisarmParameterName = QStringLiteral("DISARM_DELAY");
    QStringList reported;
    const ParameterManager::MissingParameterReporter previous = ParameterManager::setMissingParameterReporter(
        [&reported](int, const QString &name) { reported.append(name); });
    QVERIFY(startPeer());
    Vehicle *vehicle = _fixture->vehicle();
    QSignalSpy autoDisarmSpy(vehicle, &Vehicle::autoDisarmChanged);

    emit vehicle->parameterManager()->parametersReadyChanged(true);
    // Read while the recording reporter is still installed, so a lookup made by the getter itself
    // would also end up in the list.
    const bool autoDisarm = vehicle->autoDisarm();
    (void) ParameterManager::setMissingParameterReporter(previous);

    // A firmware without the parameter has no auto-disarm; that is not a missing parameter.
    QVERIFY(!autoDisarm);
    QCOMPARE(autoDisarmSpy.count(), 0);
    QCOMPARE(reported, QStringList());
}

void VehicleReactionsTest::homeFollowsGroundStation_data()
{
    QTest::addColumn<bool>("setHomeSupported");
    QTest::addColumn<bool>("settingOn");
    QTest::addColumn<bool>("vehiclePositionKnown");
    QTest::addColumn<QList<QGeoCoordinate>>("gcsPositions");
    QTest::addColumn<int>("homesSent");

    // These values are exact in 32-bit floats (8.25 is 33/4), so nothing is lost on the way
    // through the command's parameters.
    const QGeoCoordinate first(47.5, 8.25, 400);
    const QGeoCoordinate second(47.75, 8.5, 420);
    // The remaining rows each take away one condition from this one; homesSent counts the commands
    // expected over all positions of the row.
    QTest::newRow("every move") << true << true << true << QList<QGeoCoordinate>{first, second} << 2;
    // The empty braces make an invalid coordinate, so only the valid position before it leads to a
    // command.
    QTest::newRow("lost fix sends nothing") << true << true << true << QList<QGeoCoordinate>{second, {}} << 1;
    QTest::newRow("setting off") << true << false << true << QList<QGeoCoordinate>{second} << 0;
    QTest::newRow("firmware without the command") << false << true << true << QList<QGeoCoordinate>{second} << 0;
    QTest::newRow("vehicle position unknown") << true << true << false << QList<QGeoCoordinate>{second} << 0;
}

void VehicleReactionsTest::homeFollowsGroundStation()
{
    QFETCH(bool, setHomeSupported);
    QFETCH(bool, settingOn);
    QFETCH(bool, vehiclePositionKnown);
    QFETCH(QList<QGeoCoordinate>, gcsPositions);
    QFETCH(int, homesSent);
    if (setHomeSupported) {
        // Without this the command is left out of the plug-in's list, which is how the unsupported
        // row is made.
        TestFirmwarePlugin::instance()->missionCommands = {MAV_CMD_NAV_WAYPOINT, MAV_CMD_DO_SET_HOME};
    }
    SettingsManager::instance()->flyViewSettings()->updateHomePosition()->setRawValue(settingOn);
    QVERIFY(startPeer({{QString::number(MAV_CMD_DO_SET_HOME), "accept"}}));
    if (vehiclePositionKnown) {
        _fixture->vehicle()->_setCoordinate(QGeoCoordinate(47.0, 8.0, 390));
    }

    // Counts the commands already seen and answered. A larger number at the peer means that the
    // latest move caused a new one.
    qsizetype sent = 0;
    for (const QGeoCoordinate &position : gcsPositions) {
        OBKPositionManager::instance()->setGcsPosition(position);
        QVERIFY(_fixture->flushToPeer());
        // Answered before the next move, so that the next is no duplicate of a pending one.
        if (_fixture->commandsAtPeer(MAV_CMD_DO_SET_HOME).size() > sent) {
            ++sent;
            // Two steps are needed: the event shows that the peer has sent its answer, and the
            // flush then lets the vehicle take it in, which ends the pending command.
            QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", MAV_CMD_DO_SET_HOME}}).isEmpty());
            QVERIFY(_fixture->flushFromPeer());
        }
    }

    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> frames = _fixture->commandsAtPeer(MAV_CMD_DO_SET_HOME);
    QCOMPARE(frames.size(), homesSent);
    if (homesSent > 0) {
        // Relies on positions that lead to a command coming first in a row. With {second, invalid}
        // and homesSent 1, index 0 is the one sent; a row with the invalid position in front would
        // compare the wrong one.
        const QGeoCoordinate last = gcsPositions.at(homesSent - 1);
        const QJsonObject fields = frames.last().value("fields").toObject();
        QCOMPARE(frames.last().value("name").toString(), QStringLiteral("COMMAND_LONG"));
        // Zero in param1 means the given location and not the vehicle's current one, so params 5
        // to 7 carry latitude, longitude and altitude.
        QCOMPARE(fields.value("param1").toDouble(), 0.0);
        // COMMAND_LONG carries 32-bit floats, so the expected value takes the same rounding before
        // it is compared.
        QCOMPARE(fields.value("param5").toDouble(), double(float(last.latitude())));
        QCOMPARE(fields.value("param6").toDouble(), double(float(last.longitude())));
        QCOMPARE(fields.value("param7").toDouble(), double(float(last.altitude())));
    }
}

// Uses two links, since with one it could not be told whether the disconnect reaches more than the
// primary link.
void VehicleReactionsTest::disconnectDropsEveryLink()
{
    const QJsonObject udp{{"transport", "udp"}};
    QString error;
    QVERIFY2(_fixture->start({{"links", QJsonArray{udp, udp}}}, &error, false, MAV_AUTOPILOT_GENERIC), qPrintable(error));
    LinkInterface *second = _fixture->openLink(1);
    QVERIFY(second);
    // The vehicle takes the second link on from the peer's next frame there.
    QVERIFY(_fixture->flushFromPeer());
    Vehicle *vehicle = _fixture->vehicle();
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->vehicleLinkManager()->links().size(), 2, 10000);
    // The spies are made once both links belong to the vehicle. The removal signal must come once
    // for the whole set, not once per link.
    QSignalSpy removedSpy(vehicle->vehicleLinkManager(), &VehicleLinkManager::allLinksRemoved);
    QSignalSpy firstGone(_fixture->link(), &LinkInterface::disconnected);
    QSignalSpy secondGone(second, &LinkInterface::disconnected);

    vehicle->disconnectVehicle();

    QTRY_COMPARE_WITH_TIMEOUT(removedSpy.count(), 1, 10000);
    QCOMPARE(firstGone.count(), 1);
    QCOMPARE(secondGone.count(), 1);
    QVERIFY(vehicle->vehicleLinkManager()->links().isEmpty());
}

OBK_REGISTER_TEST(VehicleReactionsTest);
#include "VehicleReactionsTest.moc"
