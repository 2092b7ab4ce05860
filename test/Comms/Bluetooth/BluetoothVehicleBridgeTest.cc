#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "LinkTestHelpers.h"
#include "ScriptedBluez.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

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

OBK_REGISTER_TEST(BluetoothVehicleBridgeTest);
#include "BluetoothVehicleBridgeTest.moc"
