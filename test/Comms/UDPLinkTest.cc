/*
 * Runs a UDP link against real sockets on the loopback interface and checks what arrives, in what
 * order, and which signals the link emits. A case fills a configuration, adding hosts before it
 * connects, and connectedLink then writes the port the system chose back into that shared
 * configuration, where peers find the address to send to. sendToLink makes the link learn a
 * sender, after which writeRawBytesThreadSafe can answer it. Signals from the link reach a spy
 * only while the test thread runs its event loop, whereas receive and waitForReadyRead block
 * without one, and several cases depend on that difference.
 */
#include "Comms/UDPConfiguration.h"
#include "Comms/UDPLearnedTargets.h"
#include "Comms/UDPLink.h"
#include "LinkTestHelpers.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include "mavlink_msg_heartbeat.h"
#include "mavlink_msg_setup_signing.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>
#include <thread>
#include <vector>

// A UDP link against plain UDP sockets on the loopback interface, each bound to a port the
// system chose.
class UDPLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void workerRunsOnThreadNamedAfterLink();
    void datagramsGoUpInChunks_data();
    void datagramsGoUpInChunks();
    void learnedSendersAreAnswered_data();
    void learnedSendersAreAnswered();
    void configuredAndLearnedPeerGetsOneCopy();
    void writesFromAnotherThreadSkipTheLinksThread();
    void burstFromSeveralThreadsArrivesCompleteAndInOrder();
    void sentReportsKeepTheWriteOrder();
    void silentPeerIsForgottenByWritesFromAnyThread();
    void writeAfterDisconnectReportsIt();
    void unresolvedTargetGetsNothingAndWritesStillReportSent();
    void signingSetUpGoesOnlyToTheVehiclesPeer();
    void failedBindReportsOneErrorAndOneDisconnect();
    void onlyAConfiguredPortIsShared_data();
    void onlyAConfiguredPortIsShared();
    void disconnectForgetsLearnedSenders();

private:
    using Link = ConnectableLink<UDPLink>;

    // Holds the socket by pointer because a QUdpSocket can be neither copied nor moved, while
    // makePeer hands a Peer back by value.
    struct Peer
    {
        std::unique_ptr<QUdpSocket> socket;
        // Meaningful only after the bind, since it is the system that picks the number.
        quint16 port() const { return socket->localPort(); }
    };

    static Peer makePeer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    static QByteArray receive(Peer &peer);
    static QByteArray heartbeatFrom(uint8_t systemId);
    static QByteArray signingSetUpFor(uint8_t targetSystem);
    // Connects a link on a fresh port; null when it did not report itself connected.
    std::unique_ptr<Link> connectedLink(const std::shared_ptr<UDPConfiguration> &config);
    // A connected link sending to `peer` alone, whose receive buffer holds a burst of writes.
    std::unique_ptr<Link> burstLinkTo(Peer &peer, const QString &name);
    // Sends from a peer and waits until the link has passed the bytes up.
    void sendToLink(Peer &peer, Link &link, quint16 linkPort, const QByteArray &bytes);
};

// Binding to port 0 lets the system choose, so several peers can live side by side in one case.
// The default address is loopback; a caller passes another one when answers may come in on a
// different interface.
UDPLinkTest::Peer UDPLinkTest::makePeer(const QHostAddress &address)
{
    Peer peer{std::make_unique<QUdpSocket>()};
    (void)peer.socket->bind(address, 0);
    return peer;
}

// Takes one datagram per call, in arrival order, and gives an empty array after three seconds of
// silence, which then fails the caller's comparison with the expected text. The wait runs no event
// loop, so queued link signals stay undelivered meanwhile.
QByteArray UDPLinkTest::receive(Peer &peer)
{
    if (!peer.socket->hasPendingDatagrams() && !peer.socket->waitForReadyRead(3000)) {
        return QByteArray();
    }
    return peer.socket->receiveDatagram().data();
}

// The system id is the part that matters: it ties the sending peer to a vehicle, which the signing
// case relies on. The buffer has room for the longest packet, and the returned array copies just
// the length that was written.
QByteArray UDPLinkTest::heartbeatFrom(uint8_t systemId)
{
    mavlink_message_t message;
    (void)mavlink_msg_heartbeat_pack(systemId, 1, &message, 2, 3, 0, 0, 4);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
}

// System 255 is the sender here; targetSystem travels in the payload, and it is by this value that
// the link has to choose the peer. A heartbeat differs in that it names its own sender.
QByteArray UDPLinkTest::signingSetUpFor(uint8_t targetSystem)
{
    uint8_t key[32];
    for (int i = 0; i < 32; ++i) {
        // Counts from 0xA0 at i = 0 to 0xBF at i = 31, so the values stay within one byte and no
        // two are equal.
        key[i] = static_cast<uint8_t>(0xA0 + i);
    }
    mavlink_message_t message;
    (void)mavlink_msg_setup_signing_pack(255, 190, &message, targetSystem, 1, key, 123456789);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
}

// The peer must be bound already, because its port is copied into the configuration here. The
// result is null in the same cases as for connectedLink.
std::unique_ptr<UDPLinkTest::Link> UDPLinkTest::burstLinkTo(Peer &peer, const QString &name)
{
    // UDP drops datagrams that find the receive buffer full, so a burst needs room to wait until
    // the test reads it. This is a request; the system may grant less.
    peer.socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    auto config = std::make_shared<UDPConfiguration>(name);
    config->addHost(QStringLiteral("127.0.0.1"), peer.port());
    return connectedLink(config);
}

// Learns the chosen port by comparing the UDP ports bound before and after the connect. The caller
// has to check for null, which also covers a link that connected but whose new port was not found.
std::unique_ptr<UDPLinkTest::Link> UDPLinkTest::connectedLink(const std::shared_ptr<UDPConfiguration> &config)
{
    // The link binds port 0 and the system picks a port nobody holds; the configuration then
    // records that port for the peers to send to (and for a reconnect to bind again).
    const bool choosePort = config->localPort() == 0;
    // Must be taken before connectLink, and no other UDP socket should be bound until the
    // comparison below, or its port could be mistaken for the link's.
    const QSet<quint16> before = OBKTest::boundUdpPorts();
    auto link = std::make_unique<Link>(config);
    // The wait below counts only signals that come while it runs, so connected has to be delivered
    // by the event loop after connectLink has returned.
    QSignalSpy connected(link.get(), &LinkInterface::connected);
    if (!link->connectLink() || !connected.wait(3000)) {
        return nullptr;
    }
    // A port set by the caller is left alone; the search is needed only when the configuration
    // said 0.
    if (choosePort) {
        const quint16 port = OBKTest::udpPortBoundSince(before);
        if (port == 0) {
            return nullptr;
        }
        config->setLocalPort(port);
    }
    return link;
}

// On return the link has seen the peer's address and port, so the next write can go to it. A check
// that fails in here records the failure but leaves only this helper, and the calling case runs
// on.
void UDPLinkTest::sendToLink(Peer &peer, Link &link, quint16 linkPort, const QByteArray &bytes)
{
    // Created before the datagram leaves, so that its arrival cannot be missed.
    QSignalSpy received(&link, &LinkInterface::bytesReceived);
    QCOMPARE(peer.socket->writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), linkPort), bytes.size());
    QVERIFY(received.wait(3000));
}

void UDPLinkTest::workerRunsOnThreadNamedAfterLink()
{
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Bench"));
    auto link = connectedLink(config);
    QVERIFY(link);
    // The lookup goes by name: the prefix UDP_ followed by the configuration's name, so Bench must
    // give UDP_Bench. The configuration name is thus part of what the chunk case needs to find its
    // thread.
    QVERIFY(link->workerThread(QStringLiteral("UDP_Bench")));
    QVERIFY(link->workerThread(QStringLiteral("UDP_Bench"))->isRunning());
    QVERIFY(link->isConnected());
}

// Twelve datagrams of 1000 bytes show the limit at work: ten make 10000, which is not past 10240,
// the eleventh makes 11000 and flushes, and the twelfth is left for the end of the read.
void UDPLinkTest::datagramsGoUpInChunks_data()
{
    QTest::addColumn<QList<int>>("datagramSizes");
    QTest::addColumn<QList<int>>("chunkSizes");

    // Passing 10240 bytes flushes a chunk; the rest goes up when the read ends.
    QTest::newRow("twelve of 1000") << QList<int>(12, 1000) << QList<int>{11000, 1000};
    // A single datagram passes the limit and is flushed whole, never split. The end of the read
    // still emits what is left, here nothing, hence the second chunk of size 0.
    QTest::newRow("one of 12000") << QList<int>{12000} << QList<int>{12000, 0};
    // 10 + 20 + 30 stays below the limit, so the three come up together as one chunk of 60.
    QTest::newRow("three small") << QList<int>{10, 20, 30} << QList<int>{60};
}

// Chunk sizes depend on how many datagrams one read finds, so the case first stops the worker's
// thread, queues them all in the socket, and only then lets the thread go on.
void UDPLinkTest::datagramsGoUpInChunks()
{
    QFETCH(QList<int>, datagramSizes);
    QFETCH(QList<int>, chunkSizes);

    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Chunks"));
    auto link = connectedLink(config);
    QVERIFY(link);
    QSignalSpy received(link.get(), &LinkInterface::bytesReceived);

    // Hold the worker's thread while every datagram is queued, so that one read sees them all.
    QThread *thread = link->workerThread(QStringLiteral("UDP_Chunks"));
    QVERIFY(thread);
    // held tells the test that the worker's thread has stopped inside the blocker; release lets it
    // continue.
    QSemaphore held;
    QSemaphore release;
    auto *blocker = new QObject;
    // The move is what makes the call below queued to the worker's thread. With the blocker still
    // on this thread, the lambda would run right here and wait forever for a release that comes
    // later.
    blocker->moveToThread(thread);
    QMetaObject::invokeMethod(blocker, [&held, &release, blocker] {
        held.release();
        release.acquire();
        blocker->deleteLater();
    });
    // Sending before the thread stands still could let it read the first datagrams on their own
    // and split the chunks differently.
    QVERIFY(held.tryAcquire(1, 3000));

    Peer peer = makePeer();
    QByteArray sent;
    for (int i = 0; i < datagramSizes.size(); ++i) {
        // Each datagram is filled with its own letter, 'a' for the first up to 'l' for the
        // twelfth, so a swap or a loss shows when the joined bytes are compared.
        const QByteArray datagram(datagramSizes.at(i), static_cast<char>('a' + i));
        QCOMPARE(peer.socket->writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), config->localPort()),
                 datagram.size());
        sent += datagram;
    }
    release.release();

    // Retries while running the event loop, which the chunks emitted on the way up need in order
    // to reach the spy.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), chunkSizes.size(), 3000);
    QByteArray gathered;
    for (int i = 0; i < chunkSizes.size(); ++i) {
        const QByteArray chunk = received.at(i).at(1).toByteArray();
        QCOMPARE(chunk.size(), chunkSizes.at(i));
        // The signal's first argument is the link itself, the second the bytes.
        QCOMPARE(received.at(i).at(0).value<LinkInterface *>(), link.get());
        gathered += chunk;
    }
    QCOMPARE(gathered, sent);
}

void UDPLinkTest::learnedSendersAreAnswered_data()
{
    QTest::addColumn<bool>("fromOwnAddress");
    QTest::newRow("loopback sender") << false;
    // A sender on one of the machine's own addresses is answered on the loopback address.
    QTest::newRow("own address sender") << true;
}

// The configuration has no hosts, so the reply can reach the sender only because the link
// remembered where the heartbeat came from.
void UDPLinkTest::learnedSendersAreAnswered()
{
    QFETCH(bool, fromOwnAddress);

    QHostAddress ownAddress;
    if (fromOwnAddress) {
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            // The first IPv4 address that is not loopback will do. Without one the row is skipped
            // rather than failed, as there is nothing to send from.
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                ownAddress = address;
                break;
            }
        }
        if (ownAddress.isNull()) {
            QSKIP("this machine has no IPv4 address besides loopback");
        }
    }

    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Learn"));
    auto link = connectedLink(config);
    QVERIFY(link);

    // Bound to every address, so that an answer on the loopback address reaches it too.
    Peer sender = makePeer(fromOwnAddress ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost));
    QSignalSpy received(link.get(), &LinkInterface::bytesReceived);
    // Sending to the machine's own address normally makes the system use that address as the
    // source as well, which gives the link a sender that is not on loopback.
    const QHostAddress destination = fromOwnAddress ? ownAddress : QHostAddress(QHostAddress::LocalHost);
    // Packing gives each message the next sequence number, so two heartbeats may differ in
    // content; only their sizes are compared.
    QCOMPARE(sender.socket->writeDatagram(heartbeatFrom(1), destination, config->localPort()), heartbeatFrom(1).size());
    QVERIFY(received.wait(3000));

    QSignalSpy sent(link.get(), &LinkInterface::bytesSent);
    link->writeRawBytesThreadSafe("reply", 5);
    QVERIFY(sent.wait(3000));
    QCOMPARE(sent.at(0).at(1).toByteArray(), QByteArray("reply"));
    // The reply may have come while the event loop ran for bytesSent, so the socket waits only
    // when nothing is queued yet.
    if (!sender.socket->hasPendingDatagrams()) {
        QVERIFY(sender.socket->waitForReadyRead(3000));
    }
    const QNetworkDatagram answer = sender.socket->receiveDatagram();
    QCOMPARE(answer.data(), QByteArray("reply"));
    // The answer has to leave from the port the link listens on, so that the sender sees it coming
    // from the address it wrote to.
    QCOMPARE(answer.senderPort(), config->localPort());
}

void UDPLinkTest::configuredAndLearnedPeerGetsOneCopy()
{
    Peer both = makePeer();
    Peer configuredOnly = makePeer();
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Both"));
    config->addHost(QStringLiteral("127.0.0.1"), both.port());
    config->addHost(QStringLiteral("127.0.0.1"), configuredOnly.port());
    auto link = connectedLink(config);
    QVERIFY(link);
    // From here on the peer is known twice, once from the host list and once as a learned sender,
    // with the same address and port.
    sendToLink(both, *link, config->localPort(), heartbeatFrom(1));

    link->writeRawBytesThreadSafe("first", 5);
    link->writeRawBytesThreadSafe("second", 6);
    // A copy too many would arrive before the second write: datagrams of one sender keep their order.
    QCOMPARE(receive(both), QByteArray("first"));
    QCOMPARE(receive(both), QByteArray("second"));
    // The control: learning one peer must not take a configured one off the list of targets.
    QCOMPARE(receive(configuredOnly), QByteArray("first"));
    QCOMPARE(receive(configuredOnly), QByteArray("second"));
}

void UDPLinkTest::writesFromAnotherThreadSkipTheLinksThread()
{
    Peer peer = makePeer();
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Direct"));
    config->addHost(QStringLiteral("127.0.0.1"), peer.port());
    auto link = connectedLink(config);
    QVERIFY(link);

    // The thread uses the link by reference, so it has to end before the link is destroyed; the
    // wait below sees to that.
    std::unique_ptr<QThread> writer(QThread::create([&link] {
        link->writeRawBytesThreadSafe("first", 5);
        link->writeRawBytesThreadSafe("second", 6);
    }));
    writer->start();
    // The link's own (this) thread runs no event loop while it waits: writes that went through
    // it would never leave.
    QByteArrayList datagrams;
    // Stops at two datagrams or after ten seconds of silence. Nothing is compared inside the loop,
    // since a failed comparison would leave the case with the writer still running.
    while (datagrams.size() < 2 && (peer.socket->hasPendingDatagrams() || peer.socket->waitForReadyRead(10000))) {
        datagrams.append(peer.socket->receiveDatagram().data());
    }
    QVERIFY(writer->wait(10000));
    QCOMPARE(datagrams, (QByteArrayList{"first", "second"}));
}

// Four writers with 100 writes each must give 400 datagrams. Order is promised only within one
// writer; how the writers interleave is left open.
void UDPLinkTest::burstFromSeveralThreadsArrivesCompleteAndInOrder()
{
    Peer peer = makePeer();
    auto link = burstLinkTo(peer, QStringLiteral("Burst"));
    QVERIFY(link);
    QSignalSpy sent(link.get(), &LinkInterface::bytesSent);

    // More writes than the link keeps for its own thread to report: the rest must not be lost.
    constexpr int writers = 4;
    constexpr int writesEach = 100;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([&link, writer] {
            for (int i = 0; i < writesEach; ++i) {
                // The text names writer and position, such as 2:57 for the 58th write of writer 2,
                // so that each datagram can be checked on its own.
                const QByteArray bytes = QByteArray::number(writer) + ':' + QByteArray::number(i);
                link->writeRawBytesThreadSafe(bytes.constData(), int(bytes.size()));
            }
        });
    }
    // Read while they write (this thread runs no event loop meanwhile), checked once they are done.
    QByteArrayList datagrams;
    while (datagrams.size() < writers * writesEach &&
           (peer.socket->hasPendingDatagrams() || peer.socket->waitForReadyRead(10000))) {
        datagrams.append(peer.socket->receiveDatagram().data());
    }
    // Joined before the first comparison: a failing one returns at once, and destroying a
    // std::thread that was not joined ends the whole program.
    for (std::thread &thread : threads) {
        thread.join();
    }
    // Holds the number expected next from each writer. After 2:0, 0:0 and 2:1 it reads 1, 0, 2, 0;
    // a 2:3 coming next would fail, because 2 was due.
    QList<int> next(writers, 0);
    for (const QByteArray &datagram : std::as_const(datagrams)) {
        const QList<QByteArray> parts = datagram.split(':');
        QCOMPARE(parts.size(), 2);
        const int writer = parts.at(0).toInt();
        QCOMPARE(parts.at(1).toInt(), next[writer]);
        ++next[writer];
    }
    // The loop catches a gap or a repeat in the middle; this catches writes missing at the end,
    // and a writer nothing was heard from.
    QCOMPARE(next, QList<int>(writers, writesEach));
    // The telemetry log gets every one of them too.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), writers * writesEach, 10000);
}

// Only the bytesSent reports count here. The peer's datagrams are never read, so losing some in
// its buffer would not matter.
void UDPLinkTest::sentReportsKeepTheWriteOrder()
{
    Peer peer = makePeer();
    auto link = burstLinkTo(peer, QStringLiteral("Order"));
    QVERIFY(link);
    QSignalSpy sent(link.get(), &LinkInterface::bytesSent);

    // Written while this (the link's) thread reports them, faster than it does: no report may
    // overtake another, also while more wait than the link keeps without allocating.
    constexpr int writes = 2000;
    std::thread writer([&link] {
        for (int i = 0; i < writes; ++i) {
            const QByteArray bytes = QByteArray::number(i);
            link->writeRawBytesThreadSafe(bytes.constData(), int(bytes.size()));
        }
    });
    // Joins on every way out, also when a comparison fails and returns early. Being declared after
    // the link, it runs before the link is destroyed, while the writer may still be using it.
    const auto joinWriter = qScopeGuard([&writer] { writer.join(); });
    // The retries run this thread's event loop, so reports are delivered while the writer goes on
    // adding more.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), writes, 10000);
    for (int i = 0; i < writes; ++i) {
        QCOMPARE(sent.at(i).at(1).toByteArray(), QByteArray::number(i));
    }
}

// Time moves only by hand. The first peer is heard at the start and the second half a timeout
// later, when both still get a write. After another half the first has been silent for two halves
// and is dropped, the second for just one and is kept.
void UDPLinkTest::silentPeerIsForgottenByWritesFromAnyThread()
{
    // Clock and scope are declared before the link and so outlive it; the link can ask for the
    // time until its end.
    OBKManualClock clock(1000000);
    OBKClockScope scope(&clock);
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Silent"));
    auto link = connectedLink(config);
    QVERIFY(link);
    Peer silent = makePeer();
    Peer talking = makePeer();
    sendToLink(silent, *link, config->localPort(), heartbeatFrom(1));
    clock.advance(UDPLearnedTargets::silenceTimeoutMs / 2);
    sendToLink(talking, *link, config->localPort(), heartbeatFrom(2));
    link->writeRawBytesThreadSafe("both", 4);
    QCOMPARE(receive(silent), QByteArray("both"));
    QCOMPARE(receive(talking), QByteArray("both"));

    clock.advance(UDPLearnedTargets::silenceTimeoutMs / 2);
    // Written off the link's own thread, to show that forgetting does not depend on that thread
    // writing or running its event loop.
    std::thread writer([&link] { link->writeRawBytesThreadSafe("later", 5); });
    writer.join();
    QCOMPARE(receive(talking), QByteArray("later"));
    // Looks without waiting, once the other peer has received its copy of the same write.
    QVERIFY(!silent.socket->hasPendingDatagrams());
}

void UDPLinkTest::writeAfterDisconnectReportsIt()
{
    Peer peer = makePeer();
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Gone"));
    config->addHost(QStringLiteral("127.0.0.1"), peer.port());
    auto link = connectedLink(config);
    QVERIFY(link);
    QSignalSpy sent(link.get(), &LinkInterface::bytesSent);
    link->writeRawBytesThreadSafe("before", 6);
    QCOMPARE(receive(peer), QByteArray("before"));
    // Waits for the report of the first write, so that the count of 1 checked at the end can only
    // mean that the second was not reported as sent.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 3000);

    QSignalSpy disconnected(link.get(), &LinkInterface::disconnected);
    QSignalSpy errors(link.get(), &LinkInterface::communicationError);
    link->disconnect();
    QVERIFY(disconnected.wait(3000));
    std::thread writer([&link] { link->writeRawBytesThreadSafe("after", 5); });
    writer.join();
    // The expression is evaluated again on each retry, and last() must not be called on an empty
    // list, hence the test for emptiness. Taking the last error allows for others before it.
    QTRY_COMPARE_WITH_TIMEOUT(errors.isEmpty() ? QString() : errors.last().at(1).toString(),
                              QStringLiteral("Link Gone: Could Not Send Data - Link is Disconnected!"), 3000);
    QCOMPARE(sent.count(), 1);
    QVERIFY(!peer.socket->hasPendingDatagrams());
}

// A link with no reachable target counts as working: the write is reported as sent, for the log,
// and raises no error.
void UDPLinkTest::unresolvedTargetGetsNothingAndWritesStillReportSent()
{
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Unresolved"));
    // The .invalid domain is reserved so that it never resolves. The entry gives host and port in
    // one string and stays in the host list in that form.
    config->addHost(QStringLiteral("no-such-host.invalid:14550"));
    QCOMPARE(config->hostList(), QStringList{QStringLiteral("no-such-host.invalid:14550")});
    auto link = connectedLink(config);
    QVERIFY(link);

    QSignalSpy sent(link.get(), &LinkInterface::bytesSent);
    QSignalSpy errors(link.get(), &LinkInterface::communicationError);
    link->writeRawBytesThreadSafe("nobody", 6);
    QVERIFY(sent.wait(3000));
    QCOMPARE(sent.at(0).at(1).toByteArray(), QByteArray("nobody"));
    QCOMPARE(errors.count(), 0);
}

// A set-up message carries the signing key, so it goes to the one peer whose frames bore the
// target system's id, and not even to a configured host. Ordinary bytes go to all three peers.
void UDPLinkTest::signingSetUpGoesOnlyToTheVehiclesPeer()
{
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Signing"));
    Peer configured = makePeer();
    config->addHost(QStringLiteral("127.0.0.1"), configured.port());
    auto link = connectedLink(config);
    QVERIFY(link);
    Peer vehicle = makePeer();
    Peer other = makePeer();
    // These heartbeats tie system 1 to one peer and system 2 to the other; the configured peer
    // never sends, so no system belongs to it.
    sendToLink(vehicle, *link, config->localPort(), heartbeatFrom(1));
    sendToLink(other, *link, config->localPort(), heartbeatFrom(2));

    const QByteArray setUp = signingSetUpFor(1);
    link->writeRawBytesThreadSafe(setUp.constData(), static_cast<int>(setUp.size()));
    // No peer has sent frames of system 3: its set-up goes nowhere.
    const QByteArray setUpForStranger = signingSetUpFor(3);
    link->writeRawBytesThreadSafe(setUpForStranger.constData(), static_cast<int>(setUpForStranger.size()));
    // Serves as a marker. Datagrams of one sender keep their order here, so a peer that reads this
    // first got neither set-up before it.
    link->writeRawBytesThreadSafe("after", 5);

    QCOMPARE(receive(vehicle), setUp);
    QCOMPARE(receive(vehicle), QByteArray("after"));
    QCOMPARE(receive(other), QByteArray("after"));
    QCOMPARE(receive(configured), QByteArray("after"));
}

void UDPLinkTest::failedBindReportsOneErrorAndOneDisconnect()
{
    // Taken without address sharing, so the link cannot bind the port too.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Busy"));
    config->setLocalPort(holder.localPort());
    // Built directly, because connectedLink gives back null on a failed connect and the link would
    // be gone before it could be examined.
    Link link(config);
    const LinkTestHelpers::FailedConnect failed =
        LinkTestHelpers::failConnect(link, QStringLiteral("Could Not Send Data - Link is Disconnected!"));

    QCOMPARE(failed.errors.size(), 1);
    QCOMPARE(failed.errors.at(0).first, QStringLiteral("UDP Link Error"));
    // Only the start is compared, since what follows the link's name is the reason for the
    // failure.
    QVERIFY(failed.errors.at(0).second.startsWith(QStringLiteral("Link Busy: ")));
    // A bind that never succeeded is a failed connect: the link reports its end, so that the link
    // manager drops it and gives its channel back.
    QCOMPARE(failed.disconnected, 1);
    QCOMPARE(failed.connected, 0);
    QVERIFY(!link.isConnected());
}

void UDPLinkTest::onlyAConfiguredPortIsShared_data()
{
    QTest::addColumn<bool>("configured");

    QTest::newRow("port the system chose") << false;
    QTest::newRow("configured port") << true;
}

void UDPLinkTest::onlyAConfiguredPortIsShared()
{
    QFETCH(bool, configured);

    // A socket asking for address reuse, as other programs listening on the same port do (and as
    // the system may hand out a port already held by one).
    const auto bindReusing = [](QUdpSocket &socket, quint16 port) {
        return socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    };
    QUdpSocket holder;
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Shared"));
    // In the configured row the holder has the port first and the link must manage to join it. In
    // the other row the holder stays unbound and the configuration keeps port 0 until the link is
    // connected.
    if (configured) {
        QVERIFY(bindReusing(holder, 0));
        config->setLocalPort(holder.localPort());
    }
    const std::unique_ptr<Link> link = connectedLink(config);
    QVERIFY(link);

    // Another socket with address reuse may take the port only where it was configured; where the
    // system chose it, the link's datagrams stay the link's.
    QUdpSocket stranger;
    // The bind is expected to succeed exactly in the configured row, so the flag is also the
    // expected result.
    QCOMPARE(bindReusing(stranger, config->localPort()), configured);
    // Checked only where the link holds the port alone. On a shared port it is up to the system
    // which socket gets a datagram sent to one address.
    if (!configured) {
        Peer peer = makePeer();
        sendToLink(peer, *link, config->localPort(), heartbeatFrom(1));
    }
}

void UDPLinkTest::disconnectForgetsLearnedSenders()
{
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Forget"));
    auto link = connectedLink(config);
    QVERIFY(link);
    Peer peer = makePeer();
    sendToLink(peer, *link, config->localPort(), heartbeatFrom(1));

    QSignalSpy disconnected(link.get(), &LinkInterface::disconnected);
    QSignalSpy connected(link.get(), &LinkInterface::connected);
    link->disconnect();
    QVERIFY(disconnected.wait(3000));
    // The configuration now holds the port chosen at first, so the link binds the same one again
    // and the peer's destination stays valid.
    QVERIFY(link->connectLink());
    QVERIFY(connected.wait(3000));

    // There are no configured hosts and the learned sender should be gone, so this has no target.
    // Had the link remembered the peer, this text would be the first one read at the end.
    link->writeRawBytesThreadSafe("forgotten", 9);
    sendToLink(peer, *link, config->localPort(), heartbeatFrom(1));
    link->writeRawBytesThreadSafe("relearned", 9);
    QCOMPARE(receive(peer), QByteArray("relearned"));
}

OBK_REGISTER_TEST(UDPLinkTest);
#include "UDPLinkTest.moc"
