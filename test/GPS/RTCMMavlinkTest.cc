#include "RTCMTestFrames.h"
#include "Vehicle/VehicleCommsFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "GPS/GPSRtk.h"
#include "GPS/NTRIPManager.h"
#include "GPS/RTCM/RTCMFrameParser.h"
#include "GPS/RTCM/RTCMMavlink.h"
#include "Settings/RTKSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace RTCMTestFrames;

// Corrections cut into GPS_RTCM_DATA and sent to the scripted vehicle, which reports every
// message and puts the chunks back together as an autopilot would.
class RTCMMavlinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void groupSizes_data();
    void groupSizes();
    void fragments_data();
    void fragments();
    void framesOfEverySizeAreUsed_data();
    void framesOfEverySizeAreUsed();
    void sequenceWrapsAfter32Chunks();
    void bandwidthWindow();
    void everyVehicleGetsTheChunk();
    void baseStationCorrectionsReachTheVehicle();

private:
    // The next GPS_RTCM_DATA the vehicle got, as "fragmented:fragment:len:sequence".
    QString nextMessage();

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    std::unique_ptr<ScriptedVehicle> _secondPeer;
};

void RTCMMavlinkTest::initTestCase()
{
    SettingsManager::instance()->init();
    _fixture = std::make_unique<VehicleCommsFixture>();
    QString error;
    QVERIFY2(_fixture->startUdpVehicle(QStringLiteral("UDP Link"), 1, &_peer, &error), qPrintable(error));
}

void RTCMMavlinkTest::cleanupTestCase()
{
    _fixture.reset();
    _peer.reset();
    _secondPeer.reset();
}

QString RTCMMavlinkTest::nextMessage()
{
    const QJsonObject event = _peer->waitForEvent(QStringLiteral("message"), {{"name", "GPS_RTCM_DATA"}});
    if (event.isEmpty()) {
        return QStringLiteral("none");
    }
    const int flags = event.value("fields").toObject().value("flags").toInt();
    const int len = event.value("fields").toObject().value("len").toInt();
    return QStringLiteral("%1:%2:%3:%4").arg(flags & 1).arg((flags >> 1) & 3).arg(len).arg(flags >> 3);
}

void RTCMMavlinkTest::groupSizes_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QList<int>>("sizes");

    const QByteArray f306 = frame(1077, 300);
    QTest::newRow("small chunk whole") << QByteArray(400, 'x') << QList<int>{400};
    QTest::newRow("720 bytes whole") << QByteArray(720, 'x') << QList<int>{720};
    QTest::newRow("frames kept whole") << f306 + f306 + f306 << QList<int>{612, 306};
    QTest::newRow("lone 1029-byte frame") << frame(1230, 1023) << QList<int>{720, 309};
    QTest::newRow("short frame, then the longest")
        << frame(1005, 24) + frame(1230, 1023) << QList<int>{30, 720, 309};
    QTest::newRow("not frames: cut at 720") << QByteArray(1500, 'x') << QList<int>{720, 720, 60};
}

void RTCMMavlinkTest::groupSizes()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QList<int>, sizes);
    QCOMPARE(RTCMMavlink::groupSizes(chunk), sizes);
}

void RTCMMavlinkTest::fragments_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("179") << QByteArray(179, 'a') << QStringList{"0:0:179:0"};
    // Whole fragments only: an empty one closes the group, or the receiver never completes it.
    QTest::newRow("180") << QByteArray(180, 'b') << QStringList{"1:0:180:0", "1:1:0:0"};
    QTest::newRow("360") << QByteArray(360, 'b') << QStringList{"1:0:180:0", "1:1:180:0", "1:2:0:0"};
    QTest::newRow("540") << QByteArray(540, 'b')
                         << QStringList{"1:0:180:0", "1:1:180:0", "1:2:180:0", "1:3:0:0"};
    // Four fragments complete a group by themselves.
    QTest::newRow("720") << QByteArray(720, 'b')
                         << QStringList{"1:0:180:0", "1:1:180:0", "1:2:180:0", "1:3:180:0"};
    QTest::newRow("400") << QByteArray(400, 'c') << QStringList{"1:0:180:0", "1:1:180:0", "1:2:40:0"};
    QTest::newRow("empty") << QByteArray() << QStringList{"0:0:0:0"};
    // Four fragments under one sequence id, the rest under the next: fragment ids never reach
    // the sequence bits.
    QTest::newRow("1029-byte frame")
        << frame(1230, 1023)
        << QStringList{"1:0:180:0", "1:1:180:0", "1:2:180:0", "1:3:180:0", "1:0:180:1", "1:1:129:1"};
}

void RTCMMavlinkTest::fragments()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QStringList, messages);

    RTCMMavlink rtcm;
    rtcm.RTCMDataUpdate(chunk);
    for (const QString &expected : messages) {
        QCOMPARE(nextMessage(), expected);
    }
    // The next chunk takes the next sequence id.
    const int groups = int(RTCMMavlink::groupSizes(chunk).size());
    rtcm.RTCMDataUpdate(QByteArray(10, 'z'));
    QCOMPARE(nextMessage(), QStringLiteral("0:0:10:%1").arg(groups));

    QByteArray reassembled;
    for (;;) {
        const QJsonObject event = _peer->waitForEvent(QStringLiteral("rtcm"));
        QVERIFY(!event.isEmpty());
        const QByteArray bytes = QByteArray::fromHex(event.value("hex").toString().toLatin1());
        if (bytes == QByteArray(10, 'z')) {
            break;
        }
        reassembled += bytes;
    }
    QCOMPARE(reassembled.toHex(), chunk.toHex());
    QCOMPARE(rtcm.totalBytesSent(), qulonglong(chunk.size() + 10));
}

void RTCMMavlinkTest::framesOfEverySizeAreUsed_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {179, 180, 181, 360, 540, 720}) {
        QTest::addRow("%d bytes", size) << size;
    }
}

// Frames one after another, as a caster sends them: the vehicle, reassembling by the message's
// rules, completes every one and drops none.
void RTCMMavlinkTest::framesOfEverySizeAreUsed()
{
    QFETCH(int, size);
    const qsizetype discardedBefore = _peer->events(QStringLiteral("rtcmDiscarded")).size();
    RTCMMavlink rtcm;
    // However the case ends, the messages up to a marker (the fourth chunk) are taken, so that the
    // next case reads its own.
    const auto takeMessages = qScopeGuard([&] {
        rtcm.RTCMDataUpdate(QByteArray("end"));
        for (QString message = nextMessage(); message != QLatin1String("0:0:3:3") && message != QLatin1String("none");
             message = nextMessage()) {
        }
    });
    QList<QByteArray> frames;
    for (const int messageId : {1077, 1087, 1097}) {
        frames.append(frame(messageId, size - 6));
        QCOMPARE(frames.last().size(), size);
        rtcm.RTCMDataUpdate(frames.last());
    }
    for (const QByteArray &sent : std::as_const(frames)) {
        QVERIFY2(!_peer->waitForEvent(QStringLiteral("rtcm"), {{"hex", QString::fromLatin1(sent.toHex())}}).isEmpty(),
                 qPrintable(QStringLiteral("frame %1 never completed").arg(frames.indexOf(sent))));
    }
    QCOMPARE(_peer->events(QStringLiteral("rtcmDiscarded")).size(), discardedBefore);
}

void RTCMMavlinkTest::sequenceWrapsAfter32Chunks()
{
    RTCMMavlink rtcm;
    QStringList seen;
    for (int i = 0; i < 33; ++i) {
        rtcm.RTCMDataUpdate(QByteArray(5, char(i)));
        seen.append(nextMessage());
    }
    QCOMPARE(seen.at(1), QStringLiteral("0:0:5:1"));
    QCOMPARE(seen.at(31), QStringLiteral("0:0:5:31"));
    QCOMPARE(seen.at(32), seen.at(0));
}

void RTCMMavlinkTest::bandwidthWindow()
{
    RTCMMavlink rtcm;
    QSignalSpy changed(&rtcm, &RTCMMavlink::bandwidthChanged);
    rtcm.RTCMDataUpdate(QByteArray(100, 'a'));
    _fixture->clock.advance(999);
    rtcm.RTCMDataUpdate(QByteArray(100, 'a'));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rtcm.bandwidthKBps(), 0.0);

    _fixture->clock.advance(1);
    rtcm.RTCMDataUpdate(QByteArray(824, 'a'));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rtcm.bandwidthKBps(), 1.0);

    rtcm.RTCMDataUpdate(QByteArray(100, 'a'));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rtcm.bandwidthKBps(), 1.0);
    QCOMPARE(rtcm.totalBytesSent(), qulonglong(1124));
}

void RTCMMavlinkTest::everyVehicleGetsTheChunk()
{
    // A second vehicle on a link of its own: each vehicle sends on its own link, so each peer
    // sees its vehicle's copy only.
    QString error;
    QVERIFY2(_fixture->startUdpVehicle(QStringLiteral("Second UDP Link"), 2, &_secondPeer, &error), qPrintable(error));

    const QByteArray chunk = frame(1005, 19) + frame(1077, 400);
    RTCMMavlink rtcm;
    rtcm.RTCMDataUpdate(chunk);
    // Under 720 bytes: one group, which each peer puts back together as one piece.
    for (ScriptedVehicle *peer : {_peer.get(), _secondPeer.get()}) {
        QVERIFY(!peer->waitForEvent(QStringLiteral("rtcm"), {{"hex", QString::fromLatin1(chunk.toHex())}}).isEmpty());
    }
}

// A u-blox receiver (scripted, on a socat pseudo-terminal pair) as the base station with a fixed
// position: its frames reach the vehicle through the shared forwarder, byte for byte.
void RTCMMavlinkTest::baseStationCorrectionsReachTheVehicle()
{
    NTRIPManager::instance()->init();
    QVERIFY(NTRIPManager::instance()->rtcmMavlink());
    RTKSettings *settings = SettingsManager::instance()->rtkSettings();
    settings->useFixedBasePosition()->setRawValue(1);
    settings->fixedBasePositionLatitude()->setRawValue(47.3769);
    settings->fixedBasePositionLongitude()->setRawValue(8.5417);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString station = dir.filePath(QStringLiteral("ttyObkRtk%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    QProcess socat;
    QString error;
    QVERIFY2(OBKTest::startPtyPair(socat, station, dir.filePath(QStringLiteral("receiver")), &error), qPrintable(error));
    QProcess receiver;
    receiver.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-u"), OBKTest::peersDir() + QStringLiteral("/ubx_receiver.py"), QStringLiteral("--port"),
                    dir.filePath(QStringLiteral("receiver")), QStringLiteral("--rtcm-count"), QStringLiteral("3")});
    QVERIFY2(!OBKTest::waitForPeerLine(receiver, "ready", OBKTest::peerStartMs, &error).isEmpty(), qPrintable(error));

    GPSRtk rtk;
    rtk.connectGPS(station, u"U-blox RTK GPS");
    // The receiver's station-position frames: message number, then a sequence byte.
    for (int sequence = 0; sequence < 3; ++sequence) {
        QByteArray payload(19, '\0');
        payload[0] = char((1005 << 4) >> 8);
        payload[1] = char((1005 << 4) & 0xFF);
        payload[2] = char(sequence);
        QByteArray expected = QByteArray("\xD3\x00\x13", 3) + payload;
        const uint32_t crc = RTCMFrameParser::crc24q(reinterpret_cast<const uint8_t *>(expected.constData()), int(expected.size()));
        expected.append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
        QVERIFY2(!_peer->waitForEvent(QStringLiteral("rtcm"), {{"hex", QString::fromLatin1(expected.toHex())}}).isEmpty(),
                 expected.toHex().constData());
    }
    rtk.disconnectGPS();
    settings->useFixedBasePosition()->setRawValue(0);
    receiver.kill();
    (void)receiver.waitForFinished(5000);
    socat.kill();
    (void)socat.waitForFinished(5000);
}

OBK_REGISTER_TEST(RTCMMavlinkTest);
#include "RTCMMavlinkTest.moc"
