/*
 * Plays a submarine through a scripted peer and checks which status texts the motor controller
 * stores. init() loads the sub's parameters and makes its vehicle the active one before the test
 * creates its controller. enterMode() and say() then drive the peer and wait for the vehicle to
 * react, so each check runs after the event it depends on has been handled.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/APM/APMSubMotorComponentController.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The submarine motor page's detection log, on a scripted sub: what the vehicle says about its
// thrusters while it detects their directions, and nothing at other times.
class APMSubMotorComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() before and cleanup() after each test slot, so a test starts with a fresh
    // peer and vehicle.
    void init();
    void cleanup();
    void collectsDetectionTexts();

private:
    // ArduSub's custom mode numbers: 19 manual, 20 motor detection.
    bool enterMode(int customMode, const QString &name);
    // Sends a STATUSTEXT and waits until the vehicle has handled it.
    bool say(const QString &text);

    std::unique_ptr<ParameterPeer> _peer;
};

void APMSubMotorComponentControllerTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Sub.OfflineEditing.params")}},
                         MAV_AUTOPILOT_ARDUPILOTMEGA, {}, MAV_TYPE_SUBMARINE));
    QVERIFY(_peer->loadAll());
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
}

void APMSubMotorComponentControllerTest::cleanup()
{
    // The vehicle comes from the peer's fixture, so the active vehicle is cleared first; otherwise
    // it would still be set while the peer is torn down.
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

bool APMSubMotorComponentControllerTest::enterMode(int customMode, const QString &name)
{
    Vehicle *vehicle = _peer->fixture().vehicle();
    _peer->peer().command({{"do", "mode"}, {"customMode", customMode}});
    // The peer reports its mode asynchronously, so the name is polled with the event loop running.
    // False means that it did not appear within peerStartMs.
    return QTest::qWaitFor([vehicle, name] { return vehicle->flightMode() == name; }, OBKTest::peerStartMs);
}

bool APMSubMotorComponentControllerTest::say(const QString &text)
{
    QSignalSpy received(_peer->fixture().vehicle(), &Vehicle::textMessageReceived);
    _peer->peer().command(
        {{"do", "send"}, {"name", "STATUSTEXT"}, {"fields", QJsonObject{{"severity", 6}, {"text", text}}}});
    // wait() counts emissions from this call on and returns false on timeout. It accepts any text
    // message, so texts are sent one at a time.
    return received.wait(OBKTest::peerStartMs);
}

void APMSubMotorComponentControllerTest::collectsDetectionTexts()
{
    Vehicle *vehicle = _peer->fixture().vehicle();
    APMSubMotorComponentController controller;
    QSignalSpy changed(&controller, &APMSubMotorComponentController::motorDetectionMessagesChanged);

    // Outside the detection mode nothing is kept, even about thrusters.
    QVERIFY(enterMode(19, QStringLiteral("Manual")));
    QVERIFY(say(QStringLiteral("Thruster 1 is forward")));
    QVERIFY(controller.motorDetectionMessages().isEmpty());

    QCOMPARE(vehicle->motorDetectionFlightMode(), QStringLiteral("Motor Detection"));
    QVERIFY(enterMode(20, vehicle->motorDetectionFlightMode()));
    QVERIFY(say(QStringLiteral("THRUSTER 2 reversed")));
    QVERIFY(say(QStringLiteral("EKF3 IMU0 is using GPS")));
    QVERIFY(say(QStringLiteral("motor 3: no response")));
    QCOMPARE(controller.motorDetectionMessages(), QStringLiteral("THRUSTER 2 reversed\nmotor 3: no response\n"));
    // One signal per stored text: the mode change, the "Manual" text and the EKF text add none.
    QCOMPARE(changed.count(), 2);
}

OBK_REGISTER_TEST(APMSubMotorComponentControllerTest);
#include "APMSubMotorComponentControllerTest.moc"
