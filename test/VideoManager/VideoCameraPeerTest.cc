/*
 * Plays a scripted vehicle with a camera against the video manager and checks which URI reaches
 * the video receivers and whether video counts as available. A case begins with a manual source on
 * port 5700, set by init; activate then gets the vehicle and its camera taken on, and announce
 * sends stream information in the camera's name. The tests move messages, clock and video updates
 * along themselves by flushing and advancing, so a check comes after the matching flush. The last
 * test also acts for the receiver by answering its start and stop requests. Settings are shared
 * between cases, and cleanup puts back those the tests change directly.
 */
#include "Camera/MavlinkCameraControlInterface.h"
#include "Camera/OBKCameraManager.h"
#include "Camera/OBKVideoStreamInfo.h"
#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "Vehicle/Vehicle.h"
#include "VideoManagerFixture.h"
#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// The vehicle's camera streams, as the scripted vehicle's camera (component 100, found from its
// heartbeat) announces them in VIDEO_STREAM_INFORMATION, choose what the video receivers play.
class VideoCameraPeerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void announcedStreamPlays_data();
    void announcedStreamPlays();
    void thermalStreamBesideTheMainOne();
    void heldWhileDisarmed_data();
    void heldWhileDisarmed();

private:
    // VIDEO_STREAM_INFORMATION from the peer's camera component, dispatched by the vehicle.
    bool announce(const QJsonObject &fields, int sysid = 1);
    // The vehicle becomes the active one and the manager has taken it on; its camera is listed.
    bool activate();
    static VideoSettings *videoSettings() { return SettingsManager::instance()->videoSettings(); }
    // An RTSP stream when the URI says so, else RTP over UDP.
    static QJsonObject stream(int id, const QString &uri, int encoding, int flags = 0, const QString &name = QStringLiteral("main"),
                              int count = 2)
    {
        // A bare port such as "5600" has no scheme and so gets type 1.
        const int type = uri.startsWith(QLatin1String("rtsp:")) ? 0 : 1;
        return {{"stream_id", id}, {"count", count},   {"type", type},        {"flags", flags},
                {"framerate", 30}, {"bitrate", 0},     {"resolution_h", 1280}, {"resolution_v", 720},
                {"rotation", 0},   {"hfov", 60},       {"name", name},        {"uri", uri},
                {"encoding", encoding}};
    }

    // Members are destroyed in reverse order, so the video fixture goes before the vehicle, as in
    // cleanup.
    std::unique_ptr<PeerVehicleFixture> _vehicle;
    std::unique_ptr<VideoManagerFixture> _video;
};


void VideoCameraPeerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void VideoCameraPeerTest::init()
{
    videoSettings()->streamEnabled()->setRawValue(true);
    _vehicle = std::make_unique<PeerVehicleFixture>();
    QString error;
    // A camera with video streams, which it sends only when the test says so.
    const QJsonObject camera{{"heartbeatMs", 0},
                             {"information", QJsonObject{{"model_name", "Cam1"}, {"flags", 256}}}};
    QVERIFY2(_vehicle->start({{"camera", camera}}, &error), qPrintable(error));
    _video = std::make_unique<VideoManagerFixture>();
    QVERIFY(_video->bringUp());
    // Port 5700 is used by no announced stream, so a receiver still on it shows that the camera's
    // stream was not taken.
    QVERIFY(videoSettings()->applyManualSource({{QStringLiteral("type"), QStringLiteral("udp-h264")},
                                                {QStringLiteral("address"), QStringLiteral("0.0.0.0:5700")},
                                                {QStringLiteral("stunServer"), QString()}}));
    _video->flush();
    QCOMPARE(_video->main()->uri(), QStringLiteral("udp://0.0.0.0:5700"));
}

// The vehicle is released before it is destroyed: the manager drops it as the active one after a
// delay on the fixture's clock, so that clock has to be advanced while the fixture still exists.
void VideoCameraPeerTest::cleanup()
{
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    if (_vehicle) {
        _vehicle->advance(MultiVehicleManager::kPhaseDelayMsecs);
    }
    _video.reset();
    _vehicle.reset();
    videoSettings()->streamEnabled()->setRawValue(true);
    // heldWhileDisarmed may have switched this on, and the settings object outlives the case.
    videoSettings()->disableWhenDisarmed()->setRawValue(false);
}

bool VideoCameraPeerTest::activate()
{
    MultiVehicleManager::instance()->setActiveVehicle(_vehicle->vehicle());
    // The manager changes the active vehicle after a delay, so without this step the vehicle would
    // not yet be active when the heartbeat arrives.
    _vehicle->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _vehicle->peer().command({{"do", "send"},
                              {"name", "HEARTBEAT"},
                              {"compid", 100},
                              {"fields", QJsonObject{{"type", 30}, {"autopilot", 8}, {"mavlink_version", 3}}}});
    // Three passes make one exchange: the heartbeat comes in, what the vehicle sends in reply goes
    // out, and the peer's answers come back. The first pass that fails ends the exchange.
    if (!_vehicle->flushFromPeer() || !_vehicle->flushToPeer() || !_vehicle->flushFromPeer()) {
        return false;
    }
    _video->flush();
    const MavlinkCameraControlInterface *camera = _vehicle->vehicle()->cameraManager()->currentCameraInstance();
    // The component is compared as well, so that some other camera being current does not count as
    // success.
    return MultiVehicleManager::instance()->activeVehicle() == _vehicle->vehicle() && camera &&
           camera->compID() == 100;
}

bool VideoCameraPeerTest::announce(const QJsonObject &fields, int sysid)
{
    _vehicle->peer().command({{"do", "send"},
                              {"name", "VIDEO_STREAM_INFORMATION"},
                              {"sysid", sysid},
                              {"compid", 100},
                              {"fields", fields}});
    // The result is kept until the video fixture has been flushed too, since the manager's
    // reaction to the message is what the callers look at next.
    const bool flushed = _vehicle->flushFromPeer();
    _video->flush();
    return flushed;
}

void VideoCameraPeerTest::announcedStreamPlays_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("streamEnabled");
    QTest::addColumn<int>("sysid");
    QTest::addColumn<QString>("plays");

    QTest::newRow("H.265 on a bare port") << "5600" << 2 << true << 1 << "udp265://0.0.0.0:5600";
    // A stream announced by the camera plays even though the operator's streaming switch is off.
    QTest::newRow("H.264 with streaming off") << "5600" << 1 << false << 1 << "udp://0.0.0.0:5600";
    // The uri field is 160 bytes; a full one has no terminating NUL.
    QTest::newRow("uri filling the field") << QStringLiteral("rtsp://10.0.0.2/") + QString(144, QLatin1Char('a')) << 1
                                           << true << 1 << QStringLiteral("rtsp://10.0.0.2/") + QString(144, QLatin1Char('a'));
    // The vehicle is system 1, so an announcement from system 2 must leave the manual source
    // playing.
    QTest::newRow("another system's camera") << "5600" << 2 << true << 2 << "udp://0.0.0.0:5700";
}

void VideoCameraPeerTest::announcedStreamPlays()
{
    QFETCH(QString, uri);
    QFETCH(int, encoding);
    QFETCH(bool, streamEnabled);
    QFETCH(int, sysid);
    QFETCH(QString, plays);

    // Set before the vehicle becomes active, so the switch already has its value when the camera
    // appears.
    videoSettings()->streamEnabled()->setRawValue(streamEnabled);
    QVERIFY(activate());
    QVERIFY(announce(stream(1, uri, encoding), sysid));

    const bool fromCamera = sysid == 1;
    // The condition groups as (fromCamera || streamEnabled). In the row with streaming off it is
    // true || false, so the camera's URI is still expected.
    QCOMPARE(_video->main()->uri(), fromCamera || streamEnabled ? plays : QString());
    QCOMPARE(_video->manager->hasVideo(), fromCamera || streamEnabled);
    QCOMPARE(_video->manager->autoStreamConfigured(), fromCamera);
    MavlinkCameraControlInterface *camera = _vehicle->vehicle()->cameraManager()->currentCameraInstance();
    QCOMPARE(camera->currentStreamInstance() != nullptr, fromCamera);
    if (fromCamera) {
        // QCOMPARE compares doubles with a small tolerance, so the quotient need not match to the
        // last bit.
        QCOMPARE(_video->manager->aspectRatio(), 1280.0 / 720.0);
        // The camera keeps the URI as announced, such as "5600"; the full address is made for the
        // receiver.
        QCOMPARE(camera->currentStreamInstance()->uri(), uri);
    }
}

void VideoCameraPeerTest::thermalStreamBesideTheMainOne()
{
    QVERIFY(activate());
    QVERIFY(announce(stream(1, QStringLiteral("5600"), 1)));
    // The flag sends this stream to the thermal receiver, and the main one stays on port 5600.
    QVERIFY(announce(stream(2, QStringLiteral("5601"), 1, OBKVideoStreamInfo::ThermalFlag)));
    QCOMPARE(_video->main()->uri(), QStringLiteral("udp://0.0.0.0:5600"));
    QCOMPARE(_video->thermal()->uri(), QStringLiteral("udp://0.0.0.0:5601"));

    // Choosing another of the camera's streams reaches the receiver.
    QVERIFY(announce(stream(3, QStringLiteral("5610"), 2, 0, QStringLiteral("tele"), 3)));
    // Index 1 is the stream with id 3: the thermal stream, announced before it, takes no place in
    // this numbering.
    _vehicle->vehicle()->cameraManager()->currentCameraInstance()->setCurrentStream(1);
    _video->flush();
    QCOMPARE(_video->main()->uri(), QStringLiteral("udp265://0.0.0.0:5610"));
    QCOMPARE(_video->thermal()->uri(), QStringLiteral("udp://0.0.0.0:5601"));
}

void VideoCameraPeerTest::heldWhileDisarmed_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("uri");

    // The option is on for each of the four origins, which have distinct URIs, so a mix-up of
    // sources would show. The last row is the counterpart, where being disarmed must change
    // nothing.
    QTest::newRow("manual source") << "manual" << true << "udp://0.0.0.0:5700";
    QTest::newRow("camera's stream") << "camera" << true << "udp://0.0.0.0:5600";
    QTest::newRow("link's stream") << "link" << true << "udp://0.0.0.0:5900";
    QTest::newRow("tower's stream") << "tower" << true << "rtsp://10.0.0.9:8554/live";
    QTest::newRow("camera's stream, option off") << "camera" << false << "udp://0.0.0.0:5600";
}

// "Disable video when disarmed" holds whatever would play, wherever it comes from, while the
// vehicle is disarmed, and lets it play again once it is armed; the operator's own settings stay.
void VideoCameraPeerTest::heldWhileDisarmed()
{
    QFETCH(QString, origin);
    QFETCH(bool, option);
    QFETCH(QString, uri);

    FakeVideoReceiver *receiver = _video->main();
    // Shared by all calls of answer, so a request is answered once, however often the lambda runs.
    qsizetype answered = 0;
    // Answers every request as a receiver that starts and stops at once; a restart after a stop
    // is a timer of no delay on the fixture's clock.
    const auto answer = [&] {
        // Answering can make the manager issue further requests, so the size is read again on each
        // pass. The call is copied out of the list because the list may grow while the signal is
        // handled.
        while (answered < receiver->calls.size()) {
            const QString call = receiver->calls.at(answered++);
            if (call.startsWith(QLatin1String("start "))) {
                emit receiver->onStartComplete(VideoReceiver::STATUS_OK);
            } else if (call == QLatin1String("stop")) {
                emit receiver->onStopComplete(VideoReceiver::STATUS_OK);
            }
            _video->flush();
            // Advancing by zero fires the timers already due, which lets a restart be requested
            // and then answered by the next pass.
            _vehicle->clock().advance(0);
            _video->flush();
        }
    };
    // Compares whole entries, so a start with another URI does not count.
    const auto startedSince = [&](qsizetype from) { return receiver->calls.mid(from).contains(QStringLiteral("start ") + uri); };
    const auto setArmed = [&](bool armed) {
        _vehicle->peer().command({{"do", armed ? "arm" : "disarm"}});
        const bool flushed = _vehicle->flushFromPeer();
        _video->flush();
        // The receiver's answers come before the caller's checks, since started() depends on them.
        answer();
        return flushed && _vehicle->vehicle()->armed() == armed;
    };

    // In force before the vehicle is active, so the hold applies from the first source chosen.
    videoSettings()->disableWhenDisarmed()->setRawValue(option);
    QVERIFY(activate());
    // The manual row matches none of these branches and keeps the source set by init.
    if (origin == QLatin1String("camera")) {
        QVERIFY(announce(stream(1, QStringLiteral("5600"), 1)));
    } else if (origin == QLatin1String("link")) {
        _vehicle->link()->linkConfiguration()->setVideoSource({{QStringLiteral("type"), QStringLiteral("udp-h264")},
                                                               {QStringLiteral("address"), QStringLiteral("0.0.0.0:5900")},
                                                               {QStringLiteral("stunServer"), QString()}});
        // Asks the manager to choose its source again now that the link has one; the flush further
        // down carries that out.
        _video->manager->_scheduleSourceUpdate();
    } else if (origin == QLatin1String("tower")) {
        _video->manager->activateSarvoVideoOverride(QUrl(QStringLiteral("rtsp://10.0.0.9:8554/live")), QStringLiteral("Tower 1"));
    }
    _video->flush();
    answer();
    QVERIFY(!_vehicle->vehicle()->armed());
    // The hold leaves the chosen source in place: the receiver has the URI even while hasVideo()
    // is false.
    QCOMPARE(receiver->uri(), uri);
    QCOMPARE(_video->manager->hasVideo(), !option);
    QCOMPARE(receiver->started(), !option);

    const qsizetype beforeArming = receiver->calls.size();
    QVERIFY(setArmed(true));
    QVERIFY(_video->manager->hasVideo());
    QVERIFY(receiver->started());
    // With the option off the receiver is already running, so arming must not start it a second
    // time.
    QCOMPARE(startedSince(beforeArming), option);

    const qsizetype beforeDisarming = receiver->calls.size();
    QVERIFY(setArmed(false));
    QCOMPARE(_video->manager->hasVideo(), !option);
    QCOMPARE(receiver->started(), !option);
    // A stop is requested if the option is on; otherwise disarming must not disturb the running
    // stream.
    QCOMPARE(receiver->calls.mid(beforeDisarming).contains(QStringLiteral("stop")), option);
    // The hold must not work by switching off the operator's own setting, or the video would stay
    // off after arming.
    QVERIFY(videoSettings()->streamEnabled()->rawValue().toBool());

    // Armed again, it plays again.
    const qsizetype beforeRearming = receiver->calls.size();
    QVERIFY(setArmed(true));
    QVERIFY(_video->manager->hasVideo());
    QCOMPARE(startedSince(beforeRearming), option);
}

OBK_REGISTER_TEST(VideoCameraPeerTest);
#include "VideoCameraPeerTest.moc"
