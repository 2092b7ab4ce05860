/*
 * Connects a TCP link to sockets on the local host and checks its configuration, both directions
 * of traffic, failed connects, a closing peer and writes without a connection. The test owns the
 * server and peer sockets, while the link works on its own thread and is watched through signal
 * spies. Counting signals that must not come twice needs a fixed point in time: flushWorker
 * provides it by making one more write and waiting for its answer.
 */
#include "Comms/TCPConfiguration.h"
#include "Comms/TCPLink.h"
#include "LinkTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QSettings>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A TCP link against a real TCP server on 127.0.0.1.
class TCPLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void configuration();
    void trafficBothWays();
    void failedConnectReportsOnceAndDisconnectsOnce_data();
    void failedConnectReportsOnceAndDisconnectsOnce();
    void peerClosingDisconnectsOnce();
    void writesThatCannotGo();

private:
    using Link = ConnectableLink<TCPLink>;

    // The link's reports up to now have all arrived once the answer to a write made now has.
    static void flushWorker(Link &link, QSignalSpy &errors);
};

void TCPLinkTest::flushWorker(Link &link, QSignalSpy &errors)
{
    // The error count may already be above zero, so the answer is recognised as one more than now.
    const qsizetype before = errors.count();
    link.writeRawBytesThreadSafe("", 0); // answered with "Data to Send is Empty"
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), before + 1, 5000);
    // Makes sure that the additional report is the answer to the empty write and not a late error
    // from something else.
    QVERIFY(errors.last().at(1).toString().endsWith(QStringLiteral("Data to Send is Empty")));
    // Taken off again, so that the caller sees the errors as if the flush had not happened.
    errors.removeLast();
}

void TCPLinkTest::configuration()
{
    TCPConfiguration config(QStringLiteral("Tcp"));
    QCOMPARE(config.port(), quint16(5760));
    QVERIFY(config.host().isEmpty());
    QSignalSpy hostChanged(&config, &TCPConfiguration::hostChanged);
    config.setHost(QStringLiteral("  10.0.0.1 "));
    QCOMPARE(config.host(), QStringLiteral("10.0.0.1"));
    // After trimming this is the host already set, so no second signal is sent and the count for
    // both calls stays at 1.
    config.setHost(QStringLiteral("10.0.0.1"));
    QCOMPARE(hostChanged.count(), 1);

    // Settings without a port keep the current one.
    QSettings settings;
    // Only the host is stored, so loading finds no port and 5760 has to survive.
    settings.setValue(QStringLiteral("Root/host"), QStringLiteral("sim.local"));
    TCPConfiguration loaded(QStringLiteral("Loaded"));
    loaded.loadFromSettings(settings, QStringLiteral("Root"));
    QCOMPARE(loaded.host(), QStringLiteral("sim.local"));
    QCOMPARE(loaded.port(), quint16(5760));

    config.setPort(5770);
    std::unique_ptr<LinkConfiguration> copy(LinkConfiguration::duplicate(&config));
    auto *tcpCopy = qobject_cast<TCPConfiguration *>(copy.get());
    QVERIFY(tcpCopy);
    QCOMPARE(tcpCopy->host(), QStringLiteral("10.0.0.1"));
    QCOMPARE(tcpCopy->port(), quint16(5770));
    // This class has no cleanup function, so the case removes its own key.
    settings.clear();
}

void TCPLinkTest::trafficBothWays()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port. The configuration reads it back, so listening has
    // to come first.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    auto config = std::make_shared<TCPConfiguration>(QStringLiteral("Sim"));
    config->setHost(QStringLiteral("127.0.0.1"));
    config->setPort(server.serverPort());
    Link link(config);
    QVERIFY(link.workerThread(QStringLiteral("TCP_Sim")));
    QSignalSpy connected(&link, &LinkInterface::connected);
    QVERIFY(link.connectLink());
    QVERIFY(connected.wait(5000));
    QVERIFY(link.isConnected());
    // The connection may already be queued, and waitForNewConnection would then wait in vain for
    // another.
    QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(3000));
    // The socket is also a child of the server. Being declared later, this pointer is destroyed
    // first and takes the socket out of the server, so it is deleted once.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    QSignalSpy sent(&link, &LinkInterface::bytesSent);
    link.writeRawBytesThreadSafe("to vehicle", 10);
    QVERIFY(sent.wait(3000));
    // The first argument of the signal is the link, the second the data.
    QCOMPARE(sent.at(0).at(1).toByteArray(), QByteArray("to vehicle"));
    QByteArray atPeer;
    while (atPeer.size() < 10 && (peer->bytesAvailable() > 0 || peer->waitForReadyRead(3000))) {
        atPeer += peer->readAll();
    }
    QCOMPARE(atPeer, QByteArray("to vehicle"));

    QSignalSpy received(&link, &LinkInterface::bytesReceived);
    const QByteArray fromVehicle(70000, 'v');
    QCOMPARE(peer->write(fromVehicle), fromVehicle.size());
    // 70000 bytes are unlikely to arrive in a single signal, so the pieces are collected up to the
    // full size before comparing.
    QCOMPARE(LinkTestHelpers::receivedBytes(received, fromVehicle.size()), fromVehicle);
}

void TCPLinkTest::failedConnectReportsOnceAndDisconnectsOnce_data()
{
    QTest::addColumn<bool>("emptyHost");
    // Only the start is compared, because in the refused row the rest of the text comes from the
    // socket. %1 takes the port, which is known only at run time.
    QTest::addColumn<QString>("errorStart");
    QTest::newRow("refused") << false << "Link Refused: (Host: 127.0.0.1 Port: %1) Connection Failed: ";
    // An empty host is a failed connect like any other: the link reports its end, so that the
    // link manager drops it.
    QTest::newRow("empty host") << true << "Link Refused: (Host:  Port: %1) Connection Failed: Host address is empty";
}

void TCPLinkTest::failedConnectReportsOnceAndDisconnectsOnce()
{
    QFETCH(bool, emptyHost);
    QFETCH(QString, errorStart);

    // Held and never listening: connecting is refused, and nobody can take the port meanwhile.
    QTcpSocket refusing;
    QVERIFY(refusing.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const quint16 port = refusing.localPort();
    auto config = std::make_shared<TCPConfiguration>(QStringLiteral("Refused"));
    // Skipped for the empty host row, which relies on the host being empty by default.
    if (!emptyHost) {
        config->setHost(QStringLiteral("127.0.0.1"));
    }
    config->setPort(port);
    Link link(config);
    const LinkTestHelpers::FailedConnect failed =
        LinkTestHelpers::failConnect(link, QStringLiteral("Socket is not connected"));

    QCOMPARE(failed.errors.size(), 1);
    QCOMPARE(failed.errors.at(0).first, QStringLiteral("TCP Link Error"));
    QVERIFY2(failed.errors.at(0).second.startsWith(errorStart.arg(port)), qPrintable(failed.errors.at(0).second));
    // The link reports its end once, although it never connected.
    QCOMPARE(failed.disconnected, 1);
    QCOMPARE(failed.connected, 0);
    QVERIFY(!link.isConnected());
}

void TCPLinkTest::peerClosingDisconnectsOnce()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    auto config = std::make_shared<TCPConfiguration>(QStringLiteral("Closing"));
    // A name instead of an address, so this connection also goes through name resolution.
    config->setHost(QStringLiteral("localhost"));
    config->setPort(server.serverPort());
    Link link(config);
    QSignalSpy connected(&link, &LinkInterface::connected);
    QSignalSpy disconnected(&link, &LinkInterface::disconnected);
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QVERIFY(link.connectLink());
    QVERIFY(connected.wait(5000));
    QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(3000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    peer->close();
    QVERIFY(disconnected.wait(3000));
    QVERIFY(!link.isConnected());
    // wait() returned at the first signal. The flush gives a second one time to arrive, so the
    // count below is final.
    flushWorker(link, errors);
    QCOMPARE(disconnected.count(), 1);
}

void TCPLinkTest::writesThatCannotGo()
{
    auto config = std::make_shared<TCPConfiguration>(QStringLiteral("Idle"));
    Link link(config);
    QSignalSpy errors(&link, &LinkInterface::communicationError);
    QSignalSpy sent(&link, &LinkInterface::bytesSent);
    // connectLink was never called, so the write is answered with an error that shows the default
    // configuration: an empty host and port 5760.
    link.writeRawBytesThreadSafe("x", 1);
    QVERIFY(errors.wait(3000));
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Link Idle: (Host:  Port: 5760) Socket is not connected"));
    // Once the flush is answered, a bytesSent for the "x" would have arrived too, so a count of
    // zero is conclusive.
    flushWorker(link, errors);
    QCOMPARE(sent.count(), 0);
}

OBK_REGISTER_TEST(TCPLinkTest);
#include "TCPLinkTest.moc"
