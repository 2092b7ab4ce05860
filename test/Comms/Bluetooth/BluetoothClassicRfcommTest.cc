/*
 * Takes one classic link from discovery to data in both directions against a scripted daemon. The
 * bus must be up before the script starts, and both before the test asks the configuration to
 * scan. The link is then built on the configuration that holds the chosen device. Payloads are
 * checked from the daemon's side through its text lines and from the link's side through signals.
 */
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "LinkTestHelpers.h"
#include "ScriptedBluez.h"
#include "common/OBKTestMain.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A classic link on Qt's own Bluetooth: RFCOMM to the serial-port profile of the scripted
// daemon's device, which hands over one end of a socket pair.
class BluetoothClassicRfcommTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void bytesBothWays();

private:
    std::unique_ptr<ScriptedBluez> _bluez;
};

void BluetoothClassicRfcommTest::initTestCase()
{
    _bluez = std::make_unique<ScriptedBluez>();
    QString error;
    QVERIFY2(_bluez->startBus(&error), qPrintable(error));
    QVERIFY2(_bluez->startScript({}, &error), qPrintable(error));
}

void BluetoothClassicRfcommTest::cleanupTestCase()
{
    _bluez.reset();
}

void BluetoothClassicRfcommTest::bytesBothWays()
{
    auto config = std::make_shared<BluetoothConfiguration>(QStringLiteral("Boat"));
    QSignalSpy errors(config.get(), &BluetoothConfiguration::errorOccurred);
    config->powerOnAdapter();
    config->startScan();
    // Ends at the first device or the first error, so a failed scan reports its own message on the
    // next line instead of a bare timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!config->devicesModel().isEmpty() || !errors.isEmpty(), 10000);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    config->setDeviceByAddress(QStringLiteral("AA:BB:CC:DD:EE:01"));
    QCOMPARE(config->deviceName(), QStringLiteral("RX1"));

    ConnectableLink<BluetoothLink> link(config);
    // The spies exist before connectLink, so even a signal emitted during that call is counted.
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy linkErrors(&link, &LinkInterface::communicationError);
    QSignalSpy sent(&link, &LinkInterface::bytesSent);
    QSignalSpy received(&link, &LinkInterface::bytesReceived);
    QVERIFY(link.workerThread(QStringLiteral("Bluetooth_Boat")));
    QVERIFY(link.connectLink());
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty() || !linkErrors.isEmpty(), 20000);
    QVERIFY2(linkErrors.isEmpty(), linkErrors.isEmpty() ? "" : qPrintable(linkErrors.first().at(1).toString()));

    const QByteArray frame = QByteArray::fromHex("fd0900000001ff00000000");
    link.writeRawBytesThreadSafe(frame.constData(), int(frame.size()));
    // The report splits into three words with the payload as hex in the last; checking the count
    // first keeps at(2) in range.
    const QList<QByteArray> words = _bluez->waitForLine("RFCOMM", 20000).split(' ');
    QCOMPARE(words.size(), 3);
    QCOMPARE(QByteArray::fromHex(words.at(2)), frame);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 20000);

    _bluez->sendLine("SEND 0a0b0c");
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 20000);
    QCOMPARE(received.first().at(1).toByteArray(), QByteArray::fromHex("0a0b0c"));
}

OBK_REGISTER_TEST(BluetoothClassicRfcommTest);
#include "BluetoothClassicRfcommTest.moc"
