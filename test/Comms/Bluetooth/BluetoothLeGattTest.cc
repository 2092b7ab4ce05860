/*
 * Takes one Low Energy link from discovery to data in both directions against a scripted daemon
 * started with a GATT service. The configuration selects the device but leaves its UUIDs empty, so
 * connecting also tests the service choice made by the link. A long write is then followed chunk
 * by chunk in the daemon's reports, and a notification sent by the daemon must come out as
 * received bytes.
 */
#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Comms/Bluetooth/BluetoothLink.h"
#include "LinkTestHelpers.h"
#include "ScriptedBluez.h"
#include "common/OBKTestMain.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A Low Energy link on Qt's own Bluetooth, as GATT central of the scripted daemon's device.
class BluetoothLeGattTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nordicServiceChosenChunkedWritesAndNotifications();

private:
    std::unique_ptr<ScriptedBluez> _bluez;
};

void BluetoothLeGattTest::initTestCase()
{
    _bluez = std::make_unique<ScriptedBluez>();
    QString error;
    QVERIFY2(_bluez->startBus(&error), qPrintable(error));
    QVERIFY2(_bluez->startScript({QStringLiteral("--gatt"), QStringLiteral("--uuid"),
                                  QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e")},
                                 &error),
             qPrintable(error));
}

void BluetoothLeGattTest::cleanupTestCase()
{
    _bluez.reset();
}

void BluetoothLeGattTest::nordicServiceChosenChunkedWritesAndNotifications()
{
    auto config = std::make_shared<BluetoothConfiguration>(QStringLiteral("Boat"));
    // Set before the scan, since a later mode change would empty the list of found devices.
    config->setMode(BluetoothConfiguration::ModeLowEnergy);
    QSignalSpy errors(config.get(), &BluetoothConfiguration::errorOccurred);
    config->powerOnAdapter();
    config->startScan();
    QTRY_VERIFY_WITH_TIMEOUT(!config->devicesModel().isEmpty() || !errors.isEmpty(), 10000);
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
    // Selection has to come before the UUIDs are cleared, because in Low Energy mode it can fill
    // them in from the services that the device advertises.
    config->setDeviceByAddress(QStringLiteral("AA:BB:CC:DD:EE:01"));
    // No service configured: the worker picks the Nordic UART service itself.
    config->setServiceUuid(QString());
    config->setReadUuid(QString());
    config->setWriteUuid(QString());

    ConnectableLink<BluetoothLink> link(config);
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy linkErrors(&link, &LinkInterface::communicationError);
    QSignalSpy sent(&link, &LinkInterface::bytesSent);
    QSignalSpy received(&link, &LinkInterface::bytesReceived);
    QVERIFY(link.connectLink());
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty() || !linkErrors.isEmpty(), 20000);
    QVERIFY2(linkErrors.isEmpty(), linkErrors.isEmpty() ? "" : qPrintable(linkErrors.first().at(1).toString()));

    // The bytes run from 0 to 44, all different, so a lost, repeated or swapped chunk shows up
    // when the pieces are joined and compared.
    QByteArray frame(45, '\0');
    for (int i = 0; i < frame.size(); ++i) {
        frame[i] = char(i);
    }
    link.writeRawBytesThreadSafe(frame.constData(), int(frame.size()));
    QByteArray written;
    QList<int> sizes;
    // Each chunk is reported on its own line with its size and its hex payload. The 45 bytes are
    // expected as 20, 20 and 5, which makes three lines, and their order is the order of writing.
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> words = _bluez->waitForLine("WRITE", 20000).split(' ');
        QCOMPARE(words.size(), 3);
        sizes.append(words.at(1).toInt());
        written += QByteArray::fromHex(words.at(2));
    }
    QCOMPARE(sizes, (QList<int>{20, 20, 5}));
    QCOMPARE(written, frame);
    // One call to write gives one bytesSent for the whole frame, not one for each of the three
    // chunks.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 20000);

    _bluez->sendLine("NOTIFY fd0900");
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 20000);
    // The payload is the second argument of bytesReceived, hence at(1).
    QCOMPARE(received.first().at(1).toByteArray(), QByteArray::fromHex("fd0900"));
}

OBK_REGISTER_TEST(BluetoothLeGattTest);
#include "BluetoothLeGattTest.moc"
