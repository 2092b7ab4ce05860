#include "VideoManager/VideoSourceCheck.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {
constexpr int waitMs = 30000;
}

// The look between two tries at a lost stream, against real sockets of this machine: a server
// that refuses and then accepts, a port that is silent and then receives. Only a source seen away
// and then back counts as its return.
class VideoSourceCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void returnIsSeen_data();
    void returnIsSeen();
    void checkableSources_data();
    void checkableSources();
};

void VideoSourceCheckTest::returnIsSeen_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<bool>("awayFirst");
    // Stopped and started again between the looks, as between two tries of one chain.
    QTest::addColumn<bool>("restarted");
    QTest::newRow("rtsp server back") << false << true << false;
    QTest::newRow("rtsp server back, look restarted") << false << true << true;
    QTest::newRow("rtsp server there all along") << false << false << false;
    QTest::newRow("udp stream back") << true << true << false;
    QTest::newRow("udp stream back, look restarted") << true << true << true;
    QTest::newRow("udp stream there all along") << true << false << false;
}

void VideoSourceCheckTest::returnIsSeen()
{
    QFETCH(bool, udp);
    QFETCH(bool, awayFirst);
    QFETCH(bool, restarted);
    OBKManualClock clock;
    OBKClockScope scope(&clock);

    // The port is held for the whole case: while the server is away, connections to it are
    // refused as at a closed port, and no other test is handed it before the server is back.
    std::unique_ptr<OBKTest::HeldTcpPort> heldTcp;
    std::unique_ptr<OBKTest::HeldUdpPort> heldUdp;
    quint16 port = 0;
    if (udp) {
        heldUdp = std::make_unique<OBKTest::HeldUdpPort>();
        port = heldUdp->port();
    } else {
        heldTcp = std::make_unique<OBKTest::HeldTcpPort>();
        port = heldTcp->port();
    }
    QVERIFY(port);
    QTcpServer server;
    if (!udp && !awayFirst) {
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
    }
    QUdpSocket sender;
    // The source as it is now: one look, and what it finds.
    const auto sourceIsThere = [&](bool there) {
        if (udp && there) {
            sender.writeDatagram(QByteArray("rtp"), QHostAddress::LocalHost, port);
        }
        if (!udp && there && !server.isListening()) {
            QVERIFY(server.listen(QHostAddress::LocalHost, port));
        }
    };

    VideoSourceCheck check;
    QSignalSpy looked(&check, &VideoSourceCheck::looked);
    QSignalSpy back(&check, &VideoSourceCheck::sourceBack);
    const QString uri = udp ? QStringLiteral("udp://127.0.0.1:%1").arg(port) : QStringLiteral("rtsp://127.0.0.1:%1/live").arg(port);
    check.start(uri);
    QVERIFY(check.active());

    for (int look = 1; look <= 3; ++look) {
        const bool there = !awayFirst || look == 3;
        if (restarted && look == 3) {
            check.stop();
            check.start(uri);
        }
        sourceIsThere(there);
        clock.advance(VideoSourceCheck::lookIntervalMs);
        QVERIFY(looked.size() == look || looked.wait(waitMs));
        QCOMPARE(looked.size(), look);
        QCOMPARE(looked.last().first().toBool(), there);
    }
    QCOMPARE(back.size(), awayFirst ? 1 : 0);
    QCOMPARE(check.active(), !awayFirst);
}

void VideoSourceCheckTest::checkableSources_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("checkable");
    QTest::newRow("rtsp without a port") << "rtsp://10.0.0.2/live" << true;
    QTest::newRow("rtspt") << "rtspt://10.0.0.2:8554/live" << true;
    QTest::newRow("udp") << "udp://0.0.0.0:5600" << true;
    QTest::newRow("udp265") << "udp265://0.0.0.0:5600" << true;
    QTest::newRow("mpegts") << "mpegts://0.0.0.0:5600" << true;
    QTest::newRow("tcp") << "tcp://10.0.0.2:5600" << true;
    QTest::newRow("tcp without a port") << "tcp://10.0.0.2" << false;
    QTest::newRow("local camera") << "uvc://camera0" << false;
    QTest::newRow("empty") << "" << false;
}

void VideoSourceCheckTest::checkableSources()
{
    QFETCH(QString, uri);
    QFETCH(bool, checkable);
    QCOMPARE(VideoSourceCheck::canCheck(uri), checkable);
}

OBK_REGISTER_TEST(VideoSourceCheckTest);
#include "VideoSourceCheckTest.moc"
