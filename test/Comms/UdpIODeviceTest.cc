#include "Comms/UdpIODevice.h"
#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// The NMEA stream of a UDP port, fed by a real UDP sender on the loopback interface.
class UdpIODeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void datagramsReadAsOneStream();
    void unreadBytesAreBounded();
    void onlyTheAllowedSender();

private:
    void send(const QByteArray &bytes);

    UdpIODevice *_device = nullptr;
    QUdpSocket *_sender = nullptr;
};

void UdpIODeviceTest::init()
{
    _device = new UdpIODevice(this);
    QVERIFY(_device->bind(QHostAddress::LocalHost, 0));
    // As the NMEA position source does with the device it is given.
    QVERIFY(_device->open(QIODevice::ReadOnly));
    _sender = new QUdpSocket(this);
}

void UdpIODeviceTest::cleanup()
{
    delete _device;
    delete _sender;
}

void UdpIODeviceTest::send(const QByteArray &bytes)
{
    const qint64 before = _device->bytesAvailable();
    QCOMPARE(_sender->writeDatagram(bytes, QHostAddress::LocalHost, _device->localPort()), bytes.size());
    QTRY_VERIFY_WITH_TIMEOUT(_device->bytesAvailable() != before, 3000);
}

void UdpIODeviceTest::datagramsReadAsOneStream()
{
    send("ab");
    QVERIFY(!_device->canReadLine());
    send("c\nd");
    QVERIFY(_device->canReadLine());
    QCOMPARE(_device->readLine(), QByteArray("abc\n"));
    QVERIFY(!_device->canReadLine());
    QCOMPARE(_device->readAll(), QByteArray("d"));
}

void UdpIODeviceTest::unreadBytesAreBounded()
{
    // A sender that never ends a line.
    send(QByteArray(UdpIODevice::maxBufferedBytes - 10, 'x'));
    send(QByteArray(100, 'y'));
    QCOMPARE(_device->bytesAvailable(), UdpIODevice::maxBufferedBytes);

    // The newest bytes are kept: a sentence that follows is read whole.
    const QByteArray sentence("\n$GPGGA,1*00\r\n");
    QCOMPARE(_sender->writeDatagram(sentence, QHostAddress::LocalHost, _device->localPort()), sentence.size());
    QTRY_VERIFY_WITH_TIMEOUT(_device->canReadLine(), 3000);
    QCOMPARE(_device->bytesAvailable(), UdpIODevice::maxBufferedBytes);
    QVERIFY(_device->readLine().endsWith(QByteArray(100, 'y') + '\n'));
    QCOMPARE(_device->readLine(), QByteArray("$GPGGA,1*00\r\n"));
    QVERIFY(!_device->canReadLine());
}

void UdpIODeviceTest::onlyTheAllowedSender()
{
    QUdpSocket foreign;
    QVERIFY(foreign.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    // 127.0.0.1 by default: the foreign line is gone, the local one that follows it is read.
    QCOMPARE(foreign.writeDatagram("$FOREIGN\n", QHostAddress::LocalHost, _device->localPort()), 9);
    send("$LOCAL\n");
    QCOMPARE(_device->readAll(), QByteArray("$LOCAL\n"));

    _device->setAllowedSender(QString());
    QCOMPARE(foreign.writeDatagram("$FOREIGN\n", QHostAddress::LocalHost, _device->localPort()), 9);
    QTRY_VERIFY_WITH_TIMEOUT(_device->canReadLine(), 3000);
    QCOMPARE(_device->readAll(), QByteArray("$FOREIGN\n"));
}

OBK_REGISTER_TEST(UdpIODeviceTest);
#include "UdpIODeviceTest.moc"
