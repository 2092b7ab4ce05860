/*
 * Checks how the RTCM input turns UDP datagrams into forwarded correction data: which bytes it
 * passes on, what it counts, whom it listens to, and what happens when its port is taken or
 * changed. Where data is sent, the input starts on port 0, so the system picks a free port and the
 * case reads it back with localPort(). Datagrams leave from short-lived sockets and are judged
 * only after a signal or a counter shows that they were handled.
 */
#include "RTCMTestFrames.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "GPS/RTCM/RTCMUdpInput.h"

#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace RTCMTestFrames;

// The input on a real UDP socket, fed by real senders on the loopback network.
class RTCMUdpInputTest : public QObject
{
    Q_OBJECT

private slots:
    void datagrams_data();
    void datagrams();
    void senderCheck_data();
    void senderCheck();
    void portInUse();
    void rebindKeepsTotalsNotParser();
};

namespace {

// Binding to the given address makes it the source the input sees; port 0 leaves the source port
// to the system. False means that the bind failed or the datagram was not written whole.
bool sendFrom(const QString &from, quint16 port, const QByteArray &data)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(from), 0)) {
        return false;
    }
    return socket.writeDatagram(data, QHostAddress::LocalHost, port) == data.size();
}

} // namespace

void RTCMUdpInputTest::datagrams_data()
{
    QTest::addColumn<bool>("validate");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<QList<QByteArray>>("forwarded");
    QTest::addColumn<int>("valid");
    QTest::addColumn<int>("invalid");

    const QByteArray a = frame(1005, 19);
    const QByteArray b = frame(1077, 300);
    // Two control bytes and seven letters. None of the nine is 0xD3, the byte a frame starts with.
    const QByteArray garbage("\x01\x02garbage", 9);
    // One datagram gives one signal even with two frames in it: the expected entry is a and b
    // joined, without the garbage around them.
    QTest::newRow("two frames and garbage") << true << QList<QByteArray>{garbage + a + garbage + b + garbage}
                                            << QList<QByteArray>{a + b} << 2 << 0;
    // The flipped bit lies in the message number: byte 0x53 becomes 0x43, so 1077 reads as 1076
    // and only the CRC shows the damage.
    QTest::newRow("flipped bit") << true << QList<QByteArray>{corrupted(b)} << QList<QByteArray>{} << 0 << 1;
    // b is 306 bytes long: 3 of header, 300 of payload, 3 of CRC. Sent as 100 and 206 bytes, it
    // must come out once and whole.
    QTest::newRow("frame over two datagrams") << true << QList<QByteArray>{b.left(100), b.mid(100)}
                                              << QList<QByteArray>{b} << 1 << 0;
    // Without validation each datagram passes unchanged and neither counter moves, even for a
    // frame with a wrong CRC.
    QTest::newRow("raw: garbage too") << false << QList<QByteArray>{garbage, corrupted(b)}
                                      << QList<QByteArray>{garbage, corrupted(b)} << 0 << 0;
}

void RTCMUdpInputTest::datagrams()
{
    QFETCH(bool, validate);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(QList<QByteArray>, forwarded);
    QFETCH(int, valid);
    QFETCH(int, invalid);

    LogLineRecorder log(QStringLiteral("GPS.RTCMUdpInput"));
    RTCMUdpInput input(0);
    input.setValidate(validate);
    QVERIFY(input.start());
    QSignalSpy received(&input, &RTCMUdpInput::rtcmDataReceived);
    for (const QByteArray &datagram : sent) {
        QVERIFY(sendFrom(QStringLiteral("127.0.0.1"), input.localPort(), datagram));
    }
    // A marker datagram after the others: when it is through, so are they.
    const QByteArray marker = frame(1019, 8);
    QVERIFY(sendFrom(QStringLiteral("127.0.0.1"), input.localPort(), marker));
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty() && received.last().at(0).toByteArray() == marker, 10000);
    received.removeLast();

    QList<QByteArray> got;
    for (const QList<QVariant> &signal : std::as_const(received)) {
        got.append(signal.at(0).toByteArray());
    }
    QCOMPARE(got, forwarded);
    // The marker is a valid frame too, so with validation it adds one: the row with two frames
    // ends at 3. In raw mode the total stays 0.
    QCOMPARE(input.validFramesTotal(), quint64(valid + (validate ? 1 : 0)));
    QCOMPARE(input.invalidFramesTotal(), quint64(invalid));
    QCOMPARE(log.contains(QStringLiteral("Dropped 1 RTCM frame(s) - CRC mismatch")), invalid == 1);
}

void RTCMUdpInputTest::senderCheck_data()
{
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("taken");

    QTest::newRow("default sender") << "127.0.0.1" << "127.0.0.1" << true;
    QTest::newRow("foreign sender") << "127.0.0.1" << "127.0.0.2" << false;
    QTest::newRow("empty lets anyone in") << "" << "127.0.0.2" << true;
    QTest::newRow("not an address lets nobody in") << "nonsense" << "127.0.0.1" << false;
}

void RTCMUdpInputTest::senderCheck()
{
    QFETCH(QString, allowed);
    QFETCH(QString, from);
    QFETCH(bool, taken);

    RTCMUdpInput input(0);
    input.setValidate(true);
    input.setAllowedSender(allowed);
    QVERIFY(input.start());
    QSignalSpy received(&input, &RTCMUdpInput::rtcmDataReceived);
    const QByteArray f = frame(1005, 19);
    QVERIFY(sendFrom(from, input.localPort(), f));
    if (taken) {
        QVERIFY(received.wait(10000));
        QCOMPARE(received.first().at(0).toByteArray(), f);
    } else {
        // The counter shows that the datagram arrived and was refused. A bare check for no signal
        // would also pass before the datagram was read.
        QTRY_COMPARE_WITH_TIMEOUT(input.foreignDatagramsTotal(), quint64(1), 10000);
        QCOMPARE(received.count(), 0);
        QCOMPARE(input.validFramesTotal(), quint64(0));
    }
}

void RTCMUdpInputTest::portInUse()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
    LogLineRecorder log(QStringLiteral("GPS.RTCMUdpInput"));
    RTCMUdpInput input(holder.localPort());
    QSignalSpy running(&input, &RTCMUdpInput::runningChanged);
    QVERIFY(!input.start());
    QVERIFY(!input.running());
    QCOMPARE(running.count(), 0);
    QVERIFY(log.contains(QStringLiteral("Failed to bind UDP socket on port %1").arg(holder.localPort())));
}

void RTCMUdpInputTest::rebindKeepsTotalsNotParser()
{
    QUdpSocket spare;
    QVERIFY(spare.bind(QHostAddress::AnyIPv4, 0));
    const quint16 newPort = spare.localPort();
    spare.close();

    RTCMUdpInput input(0);
    input.setValidate(true);
    QVERIFY(input.start());
    QSignalSpy received(&input, &RTCMUdpInput::rtcmDataReceived);
    const QByteArray f = frame(1077, 200);
    QVERIFY(sendFrom(QStringLiteral("127.0.0.1"), input.localPort(), f));
    QVERIFY(received.wait(10000));
    QVERIFY(sendFrom(QStringLiteral("127.0.0.1"), input.localPort(), f.left(50)));
    // One pass of the event loop lets the input read the half frame before the port changes;
    // otherwise the parser would have nothing to forget.
    QTest::qWait(0);

    QSignalSpy running(&input, &RTCMUdpInput::runningChanged);
    QSignalSpy port(&input, &RTCMUdpInput::portChanged);
    // Setting the port it already has must neither signal nor rebind.
    input.setPort(input.port());
    QCOMPARE(port.count(), 0);
    input.setPort(newPort);
    QCOMPARE(port.count(), 1);
    // Running goes off with the old socket and on again with the new one, hence two signals for
    // one port change.
    QCOMPARE(running.count(), 2);
    QVERIFY(input.running());
    QCOMPARE(input.localPort(), newPort);

    // The half frame from before the rebind is gone: its rest alone is not a frame.
    QVERIFY(sendFrom(QStringLiteral("127.0.0.1"), newPort, f.mid(50) + f));
    QVERIFY(received.wait(10000));
    QCOMPARE(received.last().at(0).toByteArray(), f);
    // f has 206 bytes, so the last datagram began with its final 156. Had the parser kept the
    // earlier 50, they would have completed a frame and made the total 3.
    QCOMPARE(input.validFramesTotal(), quint64(2));
}

OBK_REGISTER_TEST(RTCMUdpInputTest);
#include "RTCMUdpInputTest.moc"
