/*
 * Sends datagrams over loopback from a UdpForwarder to plain QUdpSocket receivers and checks which
 * payloads arrive and in what order. A test binds its receiver to port 0, so the system picks a
 * free port, and hands that port to configure() before it forwards. Dropped data is proved by
 * order instead of by a timeout: the test sends a marker to the same receiver afterwards and
 * expects it as the first datagram. Sockets and forwarders are locals, so no state passes from one
 * test to the next.
 */
#include "Utilities/Network/UdpForwarder.h"
#include "common/OBKTestMain.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class UdpForwarderTest : public QObject
{
    Q_OBJECT

private slots:
    void forwardsEachBlockAsOneDatagram();
    void reconfigureReplacesTarget();
    void invalidConfigTurnsForwardingOff_data();
    void invalidConfigTurnsForwardingOff();
    void stopDropsDataSilently();

private:
    static QByteArray _nextDatagram(QUdpSocket &socket);
};

// Returns at once if a datagram is already queued, otherwise waits up to 5 seconds for readyRead.
// The queue is looked at again after a timeout, so a datagram that came without a seen signal
// still counts. An empty array means nothing came, so expected payloads must not be empty.
QByteArray UdpForwarderTest::_nextDatagram(QUdpSocket &socket)
{
    if (!socket.hasPendingDatagrams()) {
        QSignalSpy ready(&socket, &QUdpSocket::readyRead);
        if (!ready.wait(5000) && !socket.hasPendingDatagrams()) {
            return QByteArray();
        }
    }
    return socket.receiveDatagram().data();
}

void UdpForwarderTest::forwardsEachBlockAsOneDatagram()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));

    UdpForwarder forwarder;
    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), receiver.localPort()));

    const QByteArray rtcm = QByteArray::fromHex("d300133ed7d30202980edeef34b4bd62ac0941986f33");
    // Two sends of different sizes must come back as two reads, neither merged nor split.
    const QByteArray large(1400, 'r');
    forwarder.forward(rtcm);
    forwarder.forward(large);

    QCOMPARE(_nextDatagram(receiver), rtcm);
    QCOMPARE(_nextDatagram(receiver), large);
}

void UdpForwarderTest::reconfigureReplacesTarget()
{
    QUdpSocket first;
    QUdpSocket second;
    QVERIFY(first.bind(QHostAddress::LocalHost, 0));
    QVERIFY(second.bind(QHostAddress::LocalHost, 0));

    UdpForwarder forwarder;
    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), first.localPort()));
    forwarder.forward("one");
    // The IPv4-mapped IPv6 spelling of the same loopback address must reach a socket bound to
    // plain IPv4.
    QVERIFY(forwarder.configure(QStringLiteral("::ffff:127.0.0.1"), second.localPort()));
    forwarder.forward("two");
    QCOMPARE(_nextDatagram(second), QByteArray("two"));

    // Back to the first target: if "two" had reached it too, it would come
    // before "three".
    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), first.localPort()));
    forwarder.forward("three");
    QCOMPARE(_nextDatagram(first), QByteArray("one"));
    QCOMPARE(_nextDatagram(first), QByteArray("three"));
}

void UdpForwarderTest::invalidConfigTurnsForwardingOff_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // Would resolve, yet is refused: the host has to be an address literal.
    QTest::newRow("host name") << "localhost" << 9000;
    QTest::newRow("empty host") << "" << 9000;
    QTest::newRow("bad address") << "192.168.1.500" << 9000;
    QTest::newRow("port 0") << "127.0.0.1" << 0;
}

void UdpForwarderTest::invalidConfigTurnsForwardingOff()
{
    QFETCH(QString, host);
    QFETCH(int, port);

    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    UdpForwarder forwarder;
    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), receiver.localPort()));

    // Must be registered before the call that logs. The test also fails if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid UDP forward config:")));
    QVERIFY(!forwarder.configure(host, static_cast<quint16>(port)));
    forwarder.forward("lost");

    // Same receiver as before the bad config, so a leaked "lost" would be read ahead of "marker".
    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), receiver.localPort()));
    forwarder.forward("marker");
    QCOMPARE(_nextDatagram(receiver), QByteArray("marker"));
}

void UdpForwarderTest::stopDropsDataSilently()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    UdpForwarder forwarder;
    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), receiver.localPort()));

    // From here on a warning fails the test, which covers stop(), forwarding after it, and a
    // forwarder that never had a target.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    forwarder.stop();
    forwarder.forward("dropped");
    UdpForwarder neverConfigured;
    neverConfigured.forward("dropped too");

    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), receiver.localPort()));
    forwarder.forward("marker");
    QCOMPARE(_nextDatagram(receiver), QByteArray("marker"));
}

OBK_REGISTER_TEST(UdpForwarderTest);
#include "UdpForwarderTest.moc"
