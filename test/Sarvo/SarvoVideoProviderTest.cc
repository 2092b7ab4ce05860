/*
 * Takes SarvoVideoProvider through starting, stopping, refreshing and failing, with a scripted
 * peer answering both HTTP and the socket. Each test starts from a fresh fixture, an idle stream
 * and a connected session. startUntilReadyWait() brings the provider to the point where it polls
 * for the stream, and reachReady() goes on to a usable address. Timeouts and polls run on a clock
 * that the tests move by hand, while replies cross a real connection, so a test has to let a reply
 * arrive before it moves time on.
 */
#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoSocketClient.h"
#include "Sarvo/SarvoVideoProvider.h"
#include "SarvoPeer.h"
#include "SarvoSessionFixture.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Starting a tower's main video against the service's stand-in: publisher command, its events,
// the media server's status and the token, with the provider's waits on a manual clock.
class SarvoVideoProviderTest : public QObject, protected SarvoSessionFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startReachesStream();
    void streamNeverReady();
    void stopReachesIdle_data();
    void stopReachesIdle();
    void refreshFollowsStatus_data();
    void refreshFollowsStatus();
    void startRefused_data();
    void startRefused();

private:
    void startUntilReadyWait();
    void mediaStatus(const QString &status);
    void reachReady();
    QJsonObject nextHardwareCommand();

    SarvoVideoProvider *_video = nullptr;
};

void SarvoVideoProviderTest::init()
{
    QString error;
    QVERIFY2(setUp(&error), qPrintable(error));
    mediaStatus(QStringLiteral("idle"));
    const QJsonObject video{{"video_sources", QJsonArray{"cam0"}}, {"bitrate", 2000}, {"mode", "h264"}, {"port_num", "5600"}};
    peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
                 QJsonObject{{"status", "ok"},
                             {"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"settings", QJsonObject{{"video", video}}}}}}});
    // The tower has two ids that are not interchangeable: the token is asked for under M1, while
    // the stream and the socket events go by T1.
    peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/get-video-token"), 200,
                 QJsonObject{{"status", "ok"}, {"video_token", "tok"}});
    _video = new SarvoVideoProvider(api.get(), socket.get(), QUrl(QStringLiteral("rtsp://127.0.0.1:8554")),
                                    QUrl(QStringLiteral("wheps://127.0.0.1:8889")), QStringLiteral("M1"), QStringLiteral("T1"), this);
    _video->setViewPermitted(true);
    _video->setOperatePermitted(true);
    QVERIFY(connectSocket());
}

void SarvoVideoProviderTest::cleanup()
{
    // The provider was given plain pointers to the fixture's API client and socket, so it goes
    // before tearDown() takes the fixture apart.
    delete _video;
    tearDown();
}

// Replaces the peer's answer about the tower's streams. A second stream, T1_-_-_cam2, comes first
// and is ready throughout, so a provider that took the first entry or matched only the start of
// the id would see ready while T1 is still idle.
void SarvoVideoProviderTest::mediaStatus(const QString &status)
{
    peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/media/streams/T1"}, {"status", 200}, {"replace", true},
                    {"body", QJsonObject{{"mediaStreams", QJsonArray{QJsonObject{{"stream_id", "T1_-_-_cam2"}, {"stream_status", "ready"}},
                                                                     QJsonObject{{"stream_id", "T1"}, {"stream_status", status}}}}}}});
}

void SarvoVideoProviderTest::startUntilReadyWait()
{
    QSignalSpy fetched(api.get(), &SarvoApiClient::mediaStreamsFetched);
    _video->enableVideo();
    QCOMPARE(_video->state(), SarvoVideoProvider::Starting);
    // 42 opens a Socket.IO event frame. Other events can come ahead of the command, so frames are
    // skipped until it turns up; an empty result ends the loop, and the checks on the payload then
    // fail.
    const QString frame = peer->waitForFrame(QStringLiteral(R"(42)"));
    QString init = frame;
    while (!init.isEmpty() && !init.contains(QStringLiteral("towers:hw_control"))) {
        init = peer->waitForFrame(QStringLiteral("42"));
    }
    // An acknowledgement id may stand between 42 and the bracket, as in
    // 427["towers:hw_control",{"cmd":"init_vtx"}]. Cutting from the first bracket leaves a plain
    // JSON array whose element 1 is the command.
    const QJsonObject payload = QJsonDocument::fromJson(init.mid(init.indexOf(QLatin1Char('['))).toUtf8()).array().at(1).toObject();
    QCOMPARE(payload.value("cmd").toString(), QStringLiteral("init_vtx"));
    QCOMPARE(payload.value("config").toObject().value("port_num").toString(), QStringLiteral("5600"));
    // The tower's settings lack smart_compression. A key left out would read as undefined, which
    // is not equal to null, so this checks that the key is sent with null.
    QCOMPARE(payload.value("config").toObject().value("smart_compression"), QJsonValue(QJsonValue::Null));
    peer->emitEvent(QStringLiteral("towers:video_publish_started"), {QJsonObject{{"tower_id", "T1"}}});
    peer->emitEvent(QStringLiteral("towers:state"),
                     {QJsonObject{{"tower_id", "T1"}, {"stream_id", "T1"}, {"state", QJsonObject{{"videoModule", QJsonObject{{"isOn", true}}}}}}});
    // The stream is polled while the media server does not call it ready. The first look's
    // answer must be in before the clock moves, or the next poll is a second late.
    QVERIFY(QTest::qWaitFor([&] { return fetched.count() >= 2; }, 10000));
    QCOMPARE(peer->events(QStringLiteral("request")).last().value("path").toString(), QStringLiteral("/api/v1/media/streams/T1"));
}

void SarvoVideoProviderTest::reachReady()
{
    startUntilReadyWait();
    // The new status must be in place before the clock moves, as the step of 1000 ms makes the
    // next poll due.
    mediaStatus(QStringLiteral("ready"));
    QVERIFY(advanceLive(1000));
    QTRY_COMPARE_WITH_TIMEOUT(_video->state(), SarvoVideoProvider::Ready, 10000);
}

QJsonObject SarvoVideoProviderTest::nextHardwareCommand()
{
    const QJsonArray arguments = nextEvent(QStringLiteral("towers:hw_control"));
    return arguments.first().toObject();
}

void SarvoVideoProviderTest::startReachesStream()
{
    reachReady();
    // Pins the number behind Ready, so that reordering the enum is noticed.
    QCOMPARE(int(_video->state()), 1);
    QCOMPARE(_video->streamUrl().toString(QUrl::FullyEncoded), QStringLiteral("rtsp://127.0.0.1:8554/T1?vt=tok"));
    // The address follows the transport without a new start: same tower and token, other base, and
    // whep after the tower id.
    _video->setTransport(SarvoVideoProvider::Whep);
    QCOMPARE(_video->streamUrl().toString(QUrl::FullyEncoded), QStringLiteral("wheps://127.0.0.1:8889/T1/whep?vt=tok"));
    for (const QString &line : log->lines()) {
        // The token is searched for as the end of a quoted value and as the vt parameter; tok by
        // itself would also match ordinary words such as token.
        QVERIFY2(!line.contains(QStringLiteral("tok\"")) && !line.contains(QStringLiteral("vt=tok")), qPrintable(line));
    }
}

void SarvoVideoProviderTest::streamNeverReady()
{
    startUntilReadyWait();
    // The stand-in pings like a server so that the session outlives the minute.
    for (const int chunk : {20000, 20000, 19000}) {
        peer->command({{"do", "ping"}});
        // 3 is the Engine.IO pong. Waiting for it before each step makes sure the ping was handled
        // before the time jumps.
        QVERIFY(!peer->waitForFrame(QStringLiteral("3")).isEmpty());
        QVERIFY(advanceLive(chunk));
    }
    // 20000 + 20000 + 19000 ms makes 59000, where the provider must still be trying; the 1000
    // below completes the 60000 at which it gives up.
    QCOMPARE(_video->state(), SarvoVideoProvider::Starting);
    QVERIFY(advanceLive(1000));
    QTRY_COMPARE_WITH_TIMEOUT(_video->state(), SarvoVideoProvider::Error, 10000);
    QCOMPARE(_video->streamError(), QStringLiteral("stream ready timed out"));
    QVERIFY(log->contains(QStringLiteral("\"errorType\":\"timeout_stream_ready\"")));
}

// Stopping: "stop_vtx" acknowledged drops the address at once; the provider is idle once the
// media server calls the stream stopped (polled) or the tower says its video module is off.
void SarvoVideoProviderTest::stopReachesIdle_data()
{
    QTest::addColumn<bool>("byTowerState");
    QTest::newRow("media server polled") << false;
    QTest::newRow("tower's module off") << true;
}

void SarvoVideoProviderTest::stopReachesIdle()
{
    QFETCH(bool, byTowerState);
    reachReady();
    QSignalSpy urlChanged(_video, &SarvoVideoProvider::streamUrlChanged);
    QSignalSpy statusFetched(api.get(), &SarvoApiClient::mediaStreamsFetched);
    _video->disableVideo();
    QCOMPARE(_video->state(), SarvoVideoProvider::Stopping);
    QCOMPARE(nextHardwareCommand().value("cmd").toString(), QStringLiteral("stop_vtx"));
    QTRY_VERIFY_WITH_TIMEOUT(_video->streamUrl().isEmpty(), 10000);
    QCOMPARE(urlChanged.count(), 1);
    QCOMPARE(_video->state(), SarvoVideoProvider::Stopping);
    if (byTowerState) {
        peer->emitEvent(QStringLiteral("towers:state"),
                         {QJsonObject{{"tower_id", "T1"}, {"stream_id", "T1"}, {"state", QJsonObject{{"videoModule", QJsonObject{{"isOn", false}}}}}}});
    } else {
        // Still publishing at the first look: the provider asks again a second later.
        QTRY_COMPARE_WITH_TIMEOUT(statusFetched.count(), 1, 10000);
        // The status is still ready from reachReady() until this line. Changing it only after the
        // first answer is in forces the provider through a second poll; any earlier, the first
        // could already have seen stopped.
        mediaStatus(QStringLiteral("stopped"));
        QVERIFY(advanceLive(1000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(_video->state(), SarvoVideoProvider::Idle, 10000);
    QVERIFY(_video->videoToken().isEmpty());
    QVERIFY(_video->streamError().isEmpty());
}

// A refresh takes the media server's word: a stream already ready is watched without starting
// the publisher; any other status leaves the provider idle. Without the view permission
// nothing is asked.
void SarvoVideoProviderTest::refreshFollowsStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("viewPermitted");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("url");
    QTest::newRow("ready") << "ready" << true << int(SarvoVideoProvider::Ready) << "rtsp://127.0.0.1:8554/T1?vt=tok";
    QTest::newRow("stopped") << "stopped" << true << int(SarvoVideoProvider::Idle) << "";
    QTest::newRow("not allowed to watch") << "ready" << false << int(SarvoVideoProvider::Idle) << "";
}

void SarvoVideoProviderTest::refreshFollowsStatus()
{
    QFETCH(QString, status);
    QFETCH(bool, viewPermitted);
    QFETCH(int, state);
    QFETCH(QString, url);
    mediaStatus(status);
    _video->setViewPermitted(viewPermitted);
    QSignalSpy fetched(api.get(), &SarvoApiClient::mediaStreamsFetched);
    _video->refreshStatus();
    if (viewPermitted) {
        QTRY_COMPARE_WITH_TIMEOUT(fetched.count(), 1, 10000);
    }
    if (!url.isEmpty()) {
        // A ready stream needs a second reply, the token, so the address comes later than the
        // status.
        QTRY_COMPARE_WITH_TIMEOUT(_video->streamUrl().toString(QUrl::FullyEncoded), url, 10000);
    }
    QCOMPARE(int(_video->state()), state);
    QCOMPARE(_video->streamUrl().toString(QUrl::FullyEncoded), url);
    // One request for the status, and one more for the token when there is an address to build,
    // which leaves no room for reading the tower list as well.
    QVERIFY(peer->events(QStringLiteral("request")).size() <= (url.isEmpty() ? 1 : 2));
    for (const QString &frame : peer->frames()) {
        QVERIFY2(!frame.contains(QStringLiteral("hw_control")), qPrintable(frame));
    }
}

void SarvoVideoProviderTest::startRefused_data()
{
    QTest::addColumn<bool>("videoSettings");
    QTest::addColumn<QJsonValue>("ack");
    QTest::addColumn<QString>("error");

    const QJsonValue accepted(QJsonArray{QJsonObject{{"status", "ok"}}});
    // The reply is set to accepted here so that the failure can come only from the missing
    // settings.
    QTest::newRow("no video settings") << false << accepted << "Video configuration is unavailable for this terminal";
    QTest::newRow("refused with a reason") << true
                                           << QJsonValue(QJsonArray{QJsonObject{{"status", "error"}, {"message", "camera busy"}}})
                                           << "camera busy";
    QTest::newRow("refused") << true << QJsonValue(QJsonArray{QJsonObject{{"status", "error"}}})
                             << "Video publisher command was rejected";
    QTest::newRow("never answered") << true << QJsonValue(QJsonValue::Null) << "init_vtx acknowledgement timed out";
}

void SarvoVideoProviderTest::startRefused()
{
    QFETCH(bool, videoSettings);
    QFETCH(QJsonValue, ack);
    QFETCH(QString, error);

    if (!videoSettings) {
        peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/towers/"}, {"status", 200}, {"replace", true},
                       {"body", QJsonObject{{"status", "ok"},
                                            {"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"settings", QJsonObject{}}}}}}}});
    }
    peer->command({{"do", "ack"}, {"event", "towers:hw_control"}, {"reply", ack}});
    _video->enableVideo();
    // Without settings there is no command to wait for. In the unanswered case, seeing the command
    // first means that it went out before the clock is moved.
    if (videoSettings) {
        QCOMPARE(nextHardwareCommand().value("cmd").toString(), QStringLiteral("init_vtx"));
    }
    // 9900 ms is still inside the wait; 100 more makes 10000, where it expires.
    if (ack.isNull()) {
        QVERIFY(advanceLive(9900));
        QCOMPARE(_video->state(), SarvoVideoProvider::Starting);
        QVERIFY(advanceLive(100));
    }
    QTRY_COMPARE_WITH_TIMEOUT(_video->state(), SarvoVideoProvider::Error, 10000);
    QCOMPARE(_video->streamError(), error);
}

OBK_REGISTER_TEST(SarvoVideoProviderTest);
#include "SarvoVideoProviderTest.moc"
