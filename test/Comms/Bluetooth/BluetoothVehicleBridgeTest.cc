#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "Comms/Bluetooth/BluetoothWorker.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "LinkTestHelpers.h"
#include "QmlControls/QmlObjectListModel.h"
#include "ScriptedBluez.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Both Bluetooth modes end to end on Qt's own Bluetooth: the scripted daemon's device relays
// to the scripted vehicle over UDP, the vehicle's heartbeats reach the link, and the vehicle
// manager makes a vehicle on it.
class BluetoothVehicleBridgeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void vehicleAppearsThroughLinkManager_data();
    void vehicleAppearsThroughLinkManager();
    void leDropAndReturnReconnectsQuietly();

private:
    // The program's link manager, made for one test.
    class Manager : public LinkManager
    {
    public:
        Manager() = default;
    };

    static int heartbeatsIn(const QByteArray &bytes);

    std::unique_ptr<ScriptedBluez> _bluez;
};

void BluetoothVehicleBridgeTest::initTestCase()
{
    SettingsManager::instance()->init();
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

void BluetoothVehicleBridgeTest::vehicleAppearsThroughLinkManager_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("classic") << int(BluetoothConfiguration::ModeClassic);
    QTest::newRow("low energy") << int(BluetoothConfiguration::ModeLowEnergy);
}

void BluetoothVehicleBridgeTest::vehicleAppearsThroughLinkManager()
{
    QFETCH(int, mode);
    ScriptedVehicle vehicle;
    QString error;
    QVERIFY2(vehicle.start({{"transport", "udp"}, {"heartbeatMs", 100}}, &error), qPrintable(error));
    QVERIFY2(_bluez->startScript({QStringLiteral("--gatt"), QStringLiteral("--bridge-udp"), QString::number(vehicle.port())}, &error),
             qPrintable(error));

    // The vehicle core's timers wait on this thread's manual clock, so the new vehicle's requests
    // never time out here; the link's worker keeps real time on its own thread.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    MAVLinkProtocol protocol;
    Manager links;
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    vehicles->init();

    auto *bt = new BluetoothConfiguration(QStringLiteral("Boat"));
    bt->setMode(BluetoothConfiguration::BluetoothMode(mode));
    QSignalSpy errors(bt, &BluetoothConfiguration::errorOccurred);
    bt->startScan();
    QTRY_VERIFY_WITH_TIMEOUT(!bt->devicesModel().isEmpty() || !errors.isEmpty(), 10000);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    bt->setDeviceByAddress(QStringLiteral("AA:BB:CC:DD:EE:01"));
    const SharedLinkConfigurationPtr config = links.addConfiguration(bt);

    AppMessageRecorder told;
    QVERIFY(links.createConnectedLink(config));
    LinkInterface *link = config->link();
    QVERIFY(qobject_cast<BluetoothLink *>(link));
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected() || !told.messages().isEmpty(), 20000);
    QVERIFY2(told.messages().isEmpty(), told.messages().isEmpty() ? "" : qPrintable(told.messages().first().message));

    QByteArray received;
    (void)connect(link, &LinkInterface::bytesReceived, this, [&received](LinkInterface *, const QByteArray &data) { received += data; });
    // The vehicle answers whoever sent to it last: any datagram introduces the ground station.
    link->writeRawBytesThreadSafe("hello", 5);
    QVERIFY(!vehicle.waitForEvent(QStringLiteral("connected"), {}, 20000).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(vehicles->getVehicleById(1), 20000);
    Vehicle *made = vehicles->getVehicleById(1);
    QCOMPARE(vehicles->vehicles()->count(), 1);
    QCOMPARE(made->vehicleLinkManager()->primaryLink().get(), link);
    QTRY_VERIFY_WITH_TIMEOUT(heartbeatsIn(received) >= 3, 20000);

    // Closing the link takes the vehicle with it: removal, then the phases on this clock.
    links.disconnectAll();
    QTRY_VERIFY_WITH_TIMEOUT((clock.advance(MultiVehicleManager::kPhaseDelayMsecs), vehicles->vehicles()->count() == 0), 20000);
    QVERIFY(!config->link());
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
