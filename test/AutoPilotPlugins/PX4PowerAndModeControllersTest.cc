/*
 * Checks two PX4 setup controllers without a window, against one scripted vehicle that the cases
 * share. The vehicle is loaded with parameters and made active before any case runs, and each case
 * that needs a controller builds its own. Input goes in by emitting the vehicle's own signals, so
 * the checks that follow directly rely on the controllers reacting during the emit. Only the
 * command sent to the vehicle is waited for. The switch position arithmetic is checked through a
 * static call with no vehicle at all.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/PX4/PX4SimpleFlightModesController.h"
#include "AutoPilotPlugins/PX4/PowerComponentController.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The PX4 power page's calibration line reader and the flight-mode page's switch position, on a
// scripted quad with PX4's offline parameters.
class PX4PowerAndModeControllersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test pairs these by name: the _data slot fills a table and the slot without the suffix
    // runs once for each row.
    void escCalibrationLines_data();
    void escCalibrationLines();
    void modeSlot_data();
    void modeSlot();
    void activeModeFromChannels();

private:
    // A negative vehicleId stands for the scripted vehicle itself.
    void send(const QString &text, int vehicleId = -1);

    std::unique_ptr<ParameterPeer> _peer;
};

void PX4PowerAndModeControllersTest::initTestCase()
{
    _peer = std::make_unique<ParameterPeer>();
    // The mode switch is put on channel 5, so that channel's range, trim and direction are fixed
    // too; activeModeFromChannels depends on these values.
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true},
                          {"values", QJsonObject{{"RC_MAP_FLTMODE", 5}, {"RC5_MIN", 1000}, {"RC5_TRIM", 1500}, {"RC5_MAX", 2000},
                                                 {"RC5_REV", 1}}}},
                         MAV_AUTOPILOT_PX4));
    QVERIFY(_peer->loadAll());
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
}

void PX4PowerAndModeControllersTest::cleanupTestCase()
{
    // The active vehicle comes from the peer's fixture, so it is deselected before the peer is
    // destroyed.
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

void PX4PowerAndModeControllersTest::send(const QString &text, int vehicleId)
{
    Vehicle *vehicle = _peer->fixture().vehicle();
    emit vehicle->textMessageReceived(vehicleId < 0 ? vehicle->id() : vehicleId, 1, 6, text, QString());
}

void PX4PowerAndModeControllersTest::escCalibrationLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    // Four lines but three signals: a well-formed start line reports nothing. With no warnings the
    // joined list is empty, which leaves "success:".
    QTest::newRow("success") << QStringList{"[cal] calibration started: 2 esc", "[cal] Connect battery now",
                                            "[cal] Battery connected", "[cal] calibration done: "}
                             << QStringList{"connectBattery", "batteryConnected", "success:"};
    // A warning emits nothing by itself; its text arrives with the success.
    QTest::newRow("warning kept") << QStringList{"[cal] config warning: low voltage", "[cal] calibration done:"}
                                  << QStringList{"success:low voltage"};
    // This failure has its own signal and must not also appear as a general "failed:" entry.
    QTest::newRow("battery still in")
        << QStringList{"[cal] calibration failed: Disconnect battery and try again"} << QStringList{"disconnectBattery"};
    QTest::newRow("other failure") << QStringList{"[cal] calibration failed: timeout"} << QStringList{"failed:timeout"};
    QTest::newRow("bus failure keeps the blank") << QStringList{"[cal] bus conf fail: no ESC"} << QStringList{"failed: no ESC"};
    // The start line has no number before "esc", unlike "2 esc" in the first row.
    QTest::newRow("odd start line") << QStringList{"[cal] calibration started: esc"} << QStringList{"incorrectFirmware"};
    // Not calibration lines, or after the end: nothing.
    QTest::newRow("no prefix") << QStringList{"Connect battery now", "cal] Battery connected"} << QStringList{};
    QTest::newRow("stops listening") << QStringList{"[cal] calibration done:", "[cal] Connect battery now"}
                                     << QStringList{"success:"};
}

void PX4PowerAndModeControllersTest::escCalibrationLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    PowerComponentController controller;
    QStringList seen;
    connect(&controller, &PowerComponentController::connectBattery, this, [&] { seen << "connectBattery"; });
    connect(&controller, &PowerComponentController::batteryConnected, this, [&] { seen << "batteryConnected"; });
    connect(&controller, &PowerComponentController::disconnectBattery, this, [&] { seen << "disconnectBattery"; });
    connect(&controller, &PowerComponentController::incorrectFirmwareRevReporting, this, [&] { seen << "incorrectFirmware"; });
    connect(&controller, &PowerComponentController::calibrationFailed, this, [&](const QString &text) { seen << "failed:" + text; });
    connect(&controller, &PowerComponentController::calibrationSuccess, this,
            [&](const QStringList &warnings) { seen << "success:" + warnings.join('|'); });
    // Must precede the lines, as the controller is expected to act on them only during a
    // calibration.
    controller.startBusConfigureActuators();
    // Another vehicle's lines are not ours.
    send("[cal] Connect battery now", _peer->fixture().vehicle()->id() + 1);
    for (const QString &line : lines) {
        send(line);
    }
    QCOMPARE(seen, expected);
    // The command has to travel to the peer, so this polls, unlike the comparison above.
    QTRY_VERIFY(!_peer->framesAtPeer("COMMAND_LONG", {{"command", MAV_CMD_PREFLIGHT_UAVCAN}, {"param1", 1}}).isEmpty());
}

void PX4PowerAndModeControllersTest::modeSlot_data()
{
    QTest::addColumn<int>("pwm");
    QTest::addColumn<int>("rev");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("slot");
    // The expected slots fit 1000 to 2000 cut into six equal parts: 1800 is 0.8 of the way, 4.8
    // parts, so slot 5. The top end stays in slot 6.
    QTest::newRow("1000") << 1000 << 1 << 2000 << 1;
    QTest::newRow("1500") << 1500 << 1 << 2000 << 4;
    QTest::newRow("1800") << 1800 << 1 << 2000 << 5;
    QTest::newRow("2000") << 2000 << 1 << 2000 << 6;
    // Reversed, the top of the range counts as the bottom.
    QTest::newRow("reversed 2000") << 2000 << -1 << 2000 << 1;
    // Maximum equals the trim of 1500, so the half above trim has no width to divide by.
    QTest::newRow("zero span") << 1600 << 1 << 1500 << 6;
    QTest::newRow("far beyond the end") << 30000 << 1 << 2000 << 6;
}

void PX4PowerAndModeControllersTest::modeSlot()
{
    QFETCH(int, pwm);
    QFETCH(int, rev);
    QFETCH(int, max);
    QFETCH(int, slot);
    QCOMPARE(PX4SimpleFlightModesController::modeSlot(pwm, rev, 1000, max, 1500), slot);
}

void PX4PowerAndModeControllersTest::activeModeFromChannels()
{
    PX4SimpleFlightModesController controller;
    QSignalSpy active(&controller, &PX4SimpleFlightModesController::activeFlightModeChanged);
    Vehicle *vehicle = _peer->fixture().vehicle();
    // Channel 5 is index 4 in the list; its 1800 gives slot 5.
    emit vehicle->rcChannelsClampedChanged({1500, 1500, 1000, 1500, 1800, 1500, 1500, 1500});
    QCOMPARE(controller.activeFlightMode(), 5);
    QCOMPARE(controller.channelCount(), 8);
    QCOMPARE(controller.rcChannelValues().at(4).toInt(), 1800);
    // A channel without a value.
    emit vehicle->rcChannelsClampedChanged({1500, 1500, 1000, 1500, -1, 1500, 1500, 1500});
    QCOMPARE(controller.activeFlightMode(), 0);
    // Fewer channels than the mode channel: no answer at all.
    active.clear();
    emit vehicle->rcChannelsClampedChanged({1500, 1500});
    QCOMPARE(active.count(), 0);
    QCOMPARE(controller.channelCount(), 2);
}

// The class is declared in a .cc file, so its moc output is included below; without it the
// meta-object would be undefined at link time.
OBK_REGISTER_TEST(PX4PowerAndModeControllersTest);
#include "PX4PowerAndModeControllersTest.moc"
