/*
 * Holds a button bound to a gimbal action and counts the rate messages that reach the scripted
 * peer. The manager hooks and the fixture are built first; the case then starts the peer, brings
 * the gimbal up, and only after that creates the joystick and begins polling. Repeats are paced by
 * the fixture's manual clock while delivery takes real time, so each clock step is followed by a
 * timed wait on the message count.
 */
#include "FakeJoystick.h"
#include "Gimbal/GimbalPeer.h"
#include "common/OBKTestMain.h"

#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QSettings>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

// A joystick button assigned "Gimbal Up", held and released, moving the scripted vehicle's gimbal
// over real UDP: the joystick reaches the vehicle's gimbal controller by slot name, and the
// controller keeps the rate going on the fixture's manual clock.
class JoystickGimbalTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void heldGimbalUpRepeatsTheRate();

private:
    QList<QJsonObject> ratesAtPeer();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<FakeJoystick> _joystick;
};

void JoystickGimbalTest::init()
{
    QSettings().clear();
    Joystick::ManagerHooks hooks;
    hooks.activeJoystickEnabledForActiveVehicle = []() { return true; };
    hooks.joystickEnabledForVehicle = [](Vehicle *) { return true; };
    // The pointer is read at each call, so the hook gives null until the case has created the
    // joystick, and again once cleanup() has reset it.
    hooks.activeJoystick = [this]() -> Joystick * { return _joystick.get(); };
    hooks.checkForAddedOrRemovedJoysticks = []() {};
    Joystick::setManagerHooks(hooks);
    _fixture = std::make_unique<PeerVehicleFixture>();
    SettingsManager::instance()->gimbalControllerSettings()->joystickButtonsSpeed()->setRawValue(20);
}

void JoystickGimbalTest::cleanup()
{
    // The joystick goes first, while its vehicle and the hooks still exist. The clock must then
    // pass the phase delay for the change to no active vehicle to take effect before the fixture
    // is destroyed. The hooks come last because one of them captures this object.
    _joystick.reset();
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
    Joystick::setManagerHooks({});
}

QList<QJsonObject> JoystickGimbalTest::ratesAtPeer()
{
    // A failed flush reads as no messages, so a QTRY comparison on the size simply tries again.
    if (!_fixture->flushToPeer()) {
        return {};
    }
    return _fixture->peer().events(QStringLiteral("gimbalRates"));
}

void JoystickGimbalTest::heldGimbalUpRepeatsTheRate()
{
    QString error;
    QVERIFY2(_fixture->start(GimbalPeer::config({{"control", QJsonObject{{"sysid", MAVLinkProtocol::getSystemId()},
                                                                          {"compid", 190}}}}),
                             &error),
             qPrintable(error));
    QVERIFY(GimbalPeer::bringUp(*_fixture));
    storeCalibratedSticks(QStringLiteral("Pad"));
    _joystick = std::make_unique<FakeJoystick>(QStringLiteral("Pad"), 6, 8);
    _joystick->setButtonAction(0, QStringLiteral("Gimbal Up"));
    MultiVehicleManager::instance()->setActiveVehicle(_fixture->vehicle());
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _joystick->_startPollingForVehicle(*_fixture->vehicle());

    _joystick->setButton(0, true);
    // The setting of 20 from init(), in degrees, times pi/180: about 0.349 radians.
    constexpr double kRate = 20 * 0.017453292;
    const auto pitchRate = [](const QJsonObject &sent) { return sent.value("y").toDouble(); };
    QTRY_COMPARE_WITH_TIMEOUT(ratesAtPeer().size(), 1, 10000);
    QVERIFY(std::abs(pitchRate(ratesAtPeer().first()) - kRate) < 1e-6);
    QVERIFY(std::abs(ratesAtPeer().first().value("z").toDouble()) < 1e-9);

    // Held: again every 500 ms, the same rate.
    for (int sends = 2; sends <= 4; ++sends) {
        // One interval per pass must add exactly one message, so the totals run 2, 3, 4.
        _fixture->clock().advance(GimbalController::kRateSendMsecs);
        QTRY_COMPARE_WITH_TIMEOUT(ratesAtPeer().size(), sends, 10000);
        QVERIFY(std::abs(pitchRate(ratesAtPeer().last()) - kRate) < 1e-6);
    }

    // Released: one zero rate, then nothing.
    _joystick->setButton(0, false);
    QTRY_COMPARE_WITH_TIMEOUT(ratesAtPeer().size(), 5, 10000);
    QCOMPARE(pitchRate(ratesAtPeer().last()), 0.0);
    // Five more intervals would bring five more messages if the repeat were still on; the total
    // stays at four held rates plus the zero.
    _fixture->clock().advance(5 * GimbalController::kRateSendMsecs);
    QCOMPARE(ratesAtPeer().size(), 5);
}

OBK_REGISTER_TEST(JoystickGimbalTest);
#include "JoystickGimbalTest.moc"
