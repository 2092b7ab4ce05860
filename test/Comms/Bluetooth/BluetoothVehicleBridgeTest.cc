#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "Comms/Bluetooth/BluetoothWorker.h"
#include "LinkTestHelpers.h"
#include "ScriptedBluez.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Both Bluetooth modes end to end on Qt's own Bluetooth: the scripted daemon's device relays
// to the scripted vehicle over UDP, and the vehicle's heartbeats reach the link.
class BluetoothVehicleBridgeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void heartbeatsArrive_data();
    void heartbeatsArrive();
    void leDropAndReturnReconnectsQuietly();

private:
    static int heartbeatsIn(const QByteArray &bytes);

    std::unique_ptr<ScriptedBluez> _bluez;
};

void BluetoothVehicleBridgeTest::initTestCase()
{
    _bluez = std::make_unique<ScriptedBluez>();
    QString error;
    QVERIFY2(_bluez->startBus(&error), qPrintable(error));
}

void BluetoothVehicleBridgeTest::cleanup()
{
    _bluez->stopScript();
}

int BluetoothVehicleBridgeTest::heartbeatsIn(const QByteArray &bytes)
{
    // MAVLink 2 frames from system 1 with message id 0.
    int count = 0;
    for (qsizetype i = 0; i + 10 <= bytes.size(); ++i) {
        if (quint8(bytes.at(i)) == 0xFD && quint8(bytes.at(i + 5)) == 1 && bytes.at(i + 7) == 0 && bytes.at(i + 8) == 0
            && bytes.at(i + 9) == 0) {
            ++count;
        }
    }
    return count;
}

void BluetoothVehicleBridgeTest::heartbeatsArrive_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("classic") << int(BluetoothConfiguration::ModeClassic);
    QTest::newRow("low energy") << int(BluetoothConfiguration::ModeLowEnergy);
}

void BluetoothVehicleBridgeTest::heartbeatsArrive()
{
    QFETCH(int, mode);
    ScriptedVehicle vehicle;
    QString error;
    QVERIFY2(vehicle.start({{"transport", "udp"}, {"heartbeatMs", 100}}, &error), qPrintable(error));
    QVERIFY2(_bluez->startScript({QStringLiteral("--gatt"), QStringLiteral("--bridge-udp"), QString::number(vehicle.port())}, &error),
             qPrintable(error));

    auto config = std::make_shared<BluetoothConfiguration>(QStringLiteral("Boat"));
    config->setMode(BluetoothConfiguration::BluetoothMode(mode));
    QSignalSpy errors(config.get(), &BluetoothConfiguration::errorOccurred);
    config->startScan();
    QTRY_VERIFY_WITH_TIMEOUT(!config->devicesModel().isEmpty() || !errors.isEmpty(), 10000);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    config->setDeviceByAddress(QStringLiteral("AA:BB:CC:DD:EE:01"));

    ConnectableLink<BluetoothLink> link(config);
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy linkErrors(&link, &LinkInterface::communicationError);
    QVERIFY(link.connectLink());
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty() || !linkErrors.isEmpty(), 20000);
    QVERIFY2(linkErrors.isEmpty(), linkErrors.isEmpty() ? "" : qPrintable(linkErrors.first().at(1).toString()));

    QByteArray received;
    (void)connect(&link, &LinkInterface::bytesReceived, this, [&received](LinkInterface *, const QByteArray &data) { received += data; });
    // The vehicle answers whoever sent to it last: any datagram introduces the ground station.
    link.writeRawBytesThreadSafe("hello", 5);
    QVERIFY(!vehicle.waitForEvent(QStringLiteral("connected"), {}, 20000).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(heartbeatsIn(received) >= 3, 20000);
}

void BluetoothVehicleBridgeTest::leDropAndReturnReconnectsQuietly()
{
    ScriptedVehicle vehicle;
    QString error;
    QVERIFY2(vehicle.start({{"transport", "udp"}, {"heartbeatMs", 100}}, &error), qPrintable(error));
    QVERIFY2(_bluez->startScript({QStringLiteral("--gatt"), QStringLiteral("--bridge-udp"), QString::number(vehicle.port())}, &error),
             qPrintable(error));
    auto config = std::make_shared<BluetoothConfiguration>(QStringLiteral("Boat"));
    config->setMode(BluetoothConfiguration::ModeLowEnergy);
    config->startScan();
    QTRY_VERIFY_WITH_TIMEOUT(!config->devicesModel().isEmpty(), 10000);
    config->setDeviceByAddress(QStringLiteral("AA:BB:CC:DD:EE:01"));

    ConnectableLink<BluetoothLink> link(config);
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy disconnected(&link, &LinkInterface::disconnected);
    QByteArray received;
    (void)connect(&link, &LinkInterface::bytesReceived, this, [&received](LinkInterface *, const QByteArray &data) { received += data; });

    // The worker's timers run on a manual clock made on the worker's thread, which it drives.
    QThread *workerThread = link.workerThread(QStringLiteral("BLE_Boat"));
    QVERIFY(workerThread);
    QObject anchor;
    anchor.moveToThread(workerThread);
    std::unique_ptr<OBKManualClock> clock;
    const auto onWorkerThread = [&anchor](auto f) { return OBKTest::runOnThreadOf(&anchor, f); };
    QVERIFY(onWorkerThread([&clock] { clock = std::make_unique<OBKManualClock>(); }));
    OBKClockScope scope(clock.get());

    QVERIFY(link.connectLink());
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
    link.writeRawBytesThreadSafe("hello", 5);
    QTRY_VERIFY_WITH_TIMEOUT(heartbeatsIn(received) >= 2, 20000);

    // Writes without response are paced on the same clock: let the queue drain first.
    int pending = 0;
    for (int i = 0; i < 10 && (onWorkerThread([&] { pending = clock->pendingTimers(); }), pending > 0); ++i) {
        QVERIFY(onWorkerThread([&clock] { clock->advance(1); }));
    }
    QCOMPARE(pending, 0);

    _bluez->sendLine("DROP");
    // The loss starts the reconnect wait: the only timer on the worker's clock.
    QTRY_VERIFY_WITH_TIMEOUT((onWorkerThread([&] { pending = clock->pendingTimers(); }), pending == 1), 20000);
    received.clear();
    QVERIFY(onWorkerThread([&clock] { clock->advance(BluetoothWorker::reconnectBaseMs); }));
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 20000);
    link.writeRawBytesThreadSafe("again", 5);
    QTRY_VERIFY_WITH_TIMEOUT(heartbeatsIn(received) >= 2, 20000);
    QCOMPARE(disconnected.count(), 0);

    link.disconnect();
    QVERIFY(disconnected.wait(20000));
    QThread *testThread = QThread::currentThread();
    QVERIFY(onWorkerThread([&clock, &anchor, testThread] {
        clock.reset();
        anchor.moveToThread(testThread);
    }));
}

OBK_REGISTER_TEST(BluetoothVehicleBridgeTest);
#include "BluetoothVehicleBridgeTest.moc"
