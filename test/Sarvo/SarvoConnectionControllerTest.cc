/*
 * Drives the service's connection controller against a local peer and checks what reaches the
 * network, the video hooks and the controller's own properties. The peer's addresses and the hooks
 * are set up once for the whole run, and the same service and controller objects then serve every
 * test. Each test row starts with a fresh sign-in and ends with a sign-out, while routes, settings
 * and recorders are put back in between. The peer's request and frame lists only grow, so a test
 * notes their length first and looks at what comes after that point.
 */
#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoAuthClient.h"
#include "Sarvo/SarvoChannelMap.h"
#include "Sarvo/SarvoConnectionController.h"
#include "Sarvo/SarvoControlSession.h"
#include "Sarvo/SarvoMavlinkLink.h"
#include "Sarvo/SarvoService.h"
#include "Sarvo/SarvoSocketClient.h"
#include "Sarvo/SarvoTerminalModel.h"
#include "Sarvo/SarvoVideoHooks.h"
#include "Sarvo/SarvoVideoProvider.h"
#include "SarvoPeer.h"

#include "FactSystem/Fact.h"
#include "Joystick/FakeJoystick.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// The sign-in route answers with this record. Its _id is the u1 that the claims below name, and
// rows that need fewer rights copy it and change the copy.
const QJsonObject kUser{{"_id", "u1"}, {"username", "pilot1"}, {"organization", "o1"}, {"role", "pilot"}};
// Both the spectator claim on connecting and the giving back of the pilot role are compared with
// this whole object, so a further key beside spec would fail those checks.
const QJsonObject kSpecClaim{{"userControl", QJsonObject{{"spec", QJsonObject{{"override", false}, {"user", QJsonObject{{"_id", "u1"}}}}}}}};
// Tower records in the piloting tests carry this, so the tower list names u1 as pilot when the
// session reads it after its claim.
const QJsonObject kPilotU1{{"pilot", QJsonObject{{"override", false}, {"user", QJsonObject{{"_id", "u1"}}}}}};

// The object comes in by value, so the caller's copy stays as it was. A status already in it is
// overwritten, and ok({}) gives an object with the status alone.
QJsonObject ok(QJsonObject fields)
{
    fields.insert(QStringLiteral("status"), QStringLiteral("ok"));
    return fields;
}

} // namespace

// The video manager's "shows frames", as the installed hook reports it.
class StreamingSource : public QObject
{
    Q_OBJECT

public:
    // The flag is set before the signal goes out, because a listener called directly reads it back
    // through the streaming hook. The signal is sent even when the value stays the same, which the
    // stall test uses for its first call.
    void show(bool streaming)
    {
        this->streaming = streaming;
        emit streamingChanged();
    }
    // Not reset by init, so the value carries over from one test to the next; the stall test
    // leaves it false with its last show call.
    bool streaming = false;

signals:
    void streamingChanged();
};

// Connecting a signed-in operator to a tower of the service's stand-in: the spectator claim, the
// order of video and tunnel, the tower's presence, and giving the pilot role back on every way
// out. The video manager is the installed video hook, recorded here.
class SarvoConnectionControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void claimThenVideoThenTunnel();
    void stallDetectionArmsOnceVideoStreamed();
    void spectatorClaimTimesOut();
    void tunnelStart_data();
    void tunnelStart();
    void towerPresence();
    void disconnectGivesPilotRoleBack_data();
    void disconnectGivesPilotRoleBack();
    void permissionLostWhileConnected_data();
    void permissionLostWhileConnected();

private:
    // One call of the activate hook, together with the state of the tunnel at that very moment.
    struct Activation {
        QString url;
        QString label;
        // Stays -1 when the controller had no link at the time of the call, which keeps that case
        // apart from the Idle state.
        int mavlinkState = -1;
    };

    void route(const QString &method, const QString &path, int status, const QJsonObject &body, bool hang = false);
    bool reach(SarvoService::State state);
    void setSettings(bool claim, bool autostartVideo, bool autoConnectMavlink);
    // The first request to `path` the stand-in reported after the `since`th; empty when none came.
    QJsonObject requestTo(const QString &method, const QString &path, qsizetype since, int timeoutMs = 10000);
    // Counts the requests since the peer started, sign-in included. Taken before an action, the
    // number serves as the `since` of requestTo.
    qsizetype requestCount() const { return _peer.events(QStringLiteral("request")).size(); }
    bool sawFrame(const QString &part, qsizetype since, int timeoutMs = 10000);

    SarvoPeer _peer;
    SarvoService *_service = nullptr;
    // Fetched once and kept across sign-outs. The video provider, the link and the control session
    // are asked of it anew after each connect, since they come and go with the tower.
    SarvoConnectionController *_controller = nullptr;
    QList<Activation> _activations;
    int _clears = 0;
    StreamingSource _video;
};

void SarvoConnectionControllerTest::initTestCase()
{
    // A process finds the desktop's session bus through these two variables. They are removed
    // before the service is initialised, so the run does not pick up the bus of whoever starts it.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    SettingsManager::instance()->init();
    QString error;
    // The peer starts first because the next lines publish its addresses. If it cannot start, this
    // check fails and Qt Test runs none of the test functions.
    QVERIFY2(_peer.start(&error), qPrintable(error));
    // The addresses go into the environment before the service is created and initialised, so that
    // it finds the peer from the start. The stream address is only ever compared as text here: the
    // activate hook records it and plays nothing.
    qputenv("OBK_SARVO_API_URL", _peer.apiUrl().toString().toUtf8());
    qputenv("OBK_SARVO_WS_URL", _peer.socketUrl().toString().toUtf8());
    qputenv("OBK_SARVO_RTSP_URL", "rtsp://127.0.0.1:8554");
    _service = SarvoService::instance();
    _service->init();
    _controller = _service->connectionController();
    // The hooks stand in for the video manager for the whole run. They capture this object and
    // write into its members, so init has to clear those members before each test.
    SarvoVideoHooks::setHooks({
        .activate =
            [this](const QUrl &url, const QString &label) {
                // The state is read inside the hook because the order of video and tunnel shows
                // only at this moment; by the time a test looks at the record, the link may have
                // moved on.
                SarvoMavlinkLink *link = _controller->mavlinkLink();
                _activations.append({url.toString(QUrl::FullyEncoded), label, link ? int(link->state()) : -1});
            },
        .clear = [this] { ++_clears; },
        .streaming = [this] { return _video.streaming; },
        .watchStreaming =
            [this](QObject *context, std::function<void()> changed) {
                // Tying the connection to the caller's context ends it when that object is
                // destroyed, and returning it lets the caller end it earlier.
                return QObject::connect(&_video, &StreamingSource::streamingChanged, context, std::move(changed));
            },
    });
}

void SarvoConnectionControllerTest::init()
{
    // With debug lines switched on, the search for credentials in claimThenVideoThenTunnel covers
    // them as well. cleanup sets the rules back to empty.
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    _activations.clear();
    _clears = 0;
    // These routes are set anew for each row, which undoes whatever the previous row replaced,
    // such as a hanging claim or a refused tower list.
    route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200, ok({{"token", "tok-S3CRET"}, {"user", kUser}}));
    route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signout"), 204, {});
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/organization"), 200, ok({{"record", QJsonObject{{"title", "Org One"}}}}));
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/teams"), 200, ok({{"data", QJsonArray{}}}));
    // Each tower has two ids. The _id, such as M1, stands in the paths of the tower requests; the
    // id, such as T1, is what connectToTerminal takes and what the stream path and the socket
    // events use. T2 is listed as offline, for the refusals in towerPresence.
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
          ok({{"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}},
                                  QJsonObject{{"_id", "M2"}, {"id", "T2"}, {"name", "South"}, {"is_online", false}}}}}));
    // Answers the spectator claim, the pilot claim and the giving back alike; the body tells them
    // apart.
    route(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), 200, ok({}));
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/media/streams/T1"), 200,
          QJsonObject{{"mediaStreams", QJsonArray{QJsonObject{{"stream_id", "T1"}, {"stream_status", "ready"}}}}});
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/get-video-token"), 200, ok({{"video_token", "tok"}}));
    // The tests check whether and when the port is asked for, not the number itself.
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/mavlink-port"), 200, ok({{"data", QJsonObject{{"port", 14550}}}}));
    // All three are switched off before signing in, so a test gets only the automatic steps it
    // turns on itself.
    setSettings(false, false, false);
    _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pa55-W0rd"));
    QVERIFY(reach(SarvoService::Ready));
}

void SarvoConnectionControllerTest::cleanup()
{
    // Also lets go of a tower that a failed test left connected. In the rows that have already
    // signed out this is a second call, and the wait then ends at once because the state is
    // already LoggedOut.
    _service->signOut();
    QVERIFY(reach(SarvoService::LoggedOut));
    QVERIFY(!_controller->connected());
    QLoggingCategory::setFilterRules(QString());
}

void SarvoConnectionControllerTest::route(const QString &method, const QString &path, int status, const QJsonObject &body, bool hang)
{
    // With replace set, the new answer takes the place of an earlier one for the same method and
    // path, so a test can override what init has set. With hang set, the request arrives at the
    // peer but gets no answer.
    _peer.command({{"do", "route"}, {"method", method}, {"path", path}, {"status", status}, {"replace", true}, {"body", body}, {"hang", hang}});
}

bool SarvoConnectionControllerTest::reach(SarvoService::State state)
{
    // The wait keeps the event loop running, so the network answers that move the service on can
    // arrive. It ends as soon as the state is reached; the ten seconds are only the upper limit.
    if (!QTest::qWaitFor([&] { return _service->state() == state; }, 10000)) {
        // The caller's QVERIFY would report no more than a false result, so the state and error
        // are printed here.
        qWarning() << "state" << _service->state() << _service->errorType() << _service->errorMessage();
        return false;
    }
    return true;
}

// The tests that change these settings do so before connectToTerminal, so the whole connection
// runs under them.
void SarvoConnectionControllerTest::setSettings(bool claim, bool autostartVideo, bool autoConnectMavlink)
{
    SarvoSettings *settings = SettingsManager::instance()->sarvoSettings();
    settings->spectatorClaimOnConnect()->setRawValue(claim);
    settings->autostartVideo()->setRawValue(autostartVideo);
    settings->autoConnectMavlink()->setRawValue(autoConnectMavlink);
}

QJsonObject SarvoConnectionControllerTest::requestTo(const QString &method, const QString &path, qsizetype since, int timeoutMs)
{
    QJsonObject found;
    // Each round starts again at `since` and looks at whatever has arrived by then. With since 7
    // and nine requests listed, numbers 7 and 8 are examined and the first match wins. On a
    // timeout `found` stays empty, which is how callers show that a request did not come.
    const auto look = [&] {
        const QList<QJsonObject> requests = _peer.events(QStringLiteral("request"));
        for (qsizetype i = since; i < requests.size(); ++i) {
            if (requests.at(i).value("method").toString() == method && requests.at(i).value("path").toString() == path) {
                found = requests.at(i);
                // The position in the full list, not among the matches, so the results of separate
                // calls can be compared to see which request arrived first.
                found.insert(QStringLiteral("index"), int(i));
                // The peer reports the body as text. A body that is empty or no JSON object gives
                // an empty object here.
                found.insert(QStringLiteral("json"), QJsonDocument::fromJson(found.value("body").toString().toUtf8()).object());
                return true;
            }
        }
        return false;
    };
    (void)QTest::qWaitFor(look, timeoutMs);
    return found;
}

bool SarvoConnectionControllerTest::sawFrame(const QString &part, qsizetype since, int timeoutMs)
{
    // The frames are joined with a line break, so a part without one cannot match across the
    // border of two frames.
    return QTest::qWaitFor([&] { return _peer.frames().mid(since).join(QLatin1Char('\n')).contains(part); }, timeoutMs);
}

void SarvoConnectionControllerTest::claimThenVideoThenTunnel()
{
    // Created before connecting, so it records the lines of the whole connection for the search at
    // the end.
    LogLineRecorder log(QStringLiteral("Sarvo"));
    setSettings(true, true, true);
    // Taken after init's sign-in, so the requests made there cannot be mistaken for those of this
    // connection.
    const qsizetype before = requestCount();
    QSignalSpy connected(_controller, &SarvoConnectionController::activeTowerIdChanged);
    _controller->connectToTerminal(QStringLiteral("T1"));
    // Checked without waiting: the controller takes the tower and creates its parts inside the
    // call, while the claim is still on its way.
    QCOMPARE(connected.count(), 1);
    QCOMPARE(_service->state(), SarvoService::Connected);
    QVERIFY(_controller->videoProvider() && _controller->mavlinkLink() && _controller->controlSession()
            && _controller->additionalVideoStreams());

    const QJsonObject claim = requestTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), before);
    QCOMPARE(claim.value("json").toObject(), kSpecClaim);
    // The tower's stream, then the tunnel: the port is asked for only once the address is known.
    QTRY_COMPARE_WITH_TIMEOUT(_activations.size(), 1, 10000);
    // The address is put together from the base in the environment, the tower id T1 as path and
    // the token from the token route as query. The label is the tower's name from the list.
    QCOMPARE(_activations.first().url, QStringLiteral("rtsp://127.0.0.1:8554/T1?vt=tok"));
    QCOMPARE(_activations.first().label, QStringLiteral("North"));
    // Idle inside the hook shows that the tunnel had not been started when the video address was
    // handed over.
    QCOMPARE(_activations.first().mavlinkState, int(SarvoMavlinkLink::Idle));
    const QJsonObject token = requestTo(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/get-video-token"), before);
    const QJsonObject port = requestTo(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/mavlink-port"), before);
    QVERIFY(!port.isEmpty());
    // The three indexes come from one list, so they give the order of arrival: 5, 7 and 8 would
    // pass. A request that never came has no index and reads as 0, which breaks the chain.
    QVERIFY(claim.value("index").toInt() < token.value("index").toInt());
    QVERIFY(token.value("index").toInt() < port.value("index").toInt());
    QVERIFY(_controller->warningMessage().isEmpty());

    // Main stream chosen again and the same address: the video manager is not asked twice.
    _controller->setSelectedStreamId(QStringLiteral("no-such-stream"));
    QVERIFY(_controller->selectedStreamId().isEmpty());
    QCOMPARE(_activations.size(), 1);

    // Letting go takes effect within the call: the service is Ready again and the provider and
    // link are gone without any waiting.
    _controller->disconnectFromTerminal();
    QCOMPARE(_service->state(), SarvoService::Ready);
    QVERIFY(_controller->videoProvider() == nullptr && _controller->mavlinkLink() == nullptr);
    // Only that the video was cleared matters here, so the number of clear calls is left open.
    QVERIFY(_clears >= 1);
    for (const QString &line : log.lines()) {
        // Neither the password, the session token nor the video token's query may appear in a log
        // line. A line that fails is printed to show where it came from.
        QVERIFY2(!line.contains(QStringLiteral("pa55")) && !line.contains(QStringLiteral("S3CRET")) && !line.contains(QStringLiteral("vt=tok")),
                 qPrintable(line));
    }
}

// A stream that stops showing frames is stalled, but only once it has shown some: the wait for the
// first frame is not a stall, neither at the start nor after a restart.
void SarvoConnectionControllerTest::stallDetectionArmsOnceVideoStreamed()
{
    // Only the video starts by itself here, so neither a claim nor a tunnel plays a part in the
    // waits below.
    setSettings(false, true, false);
    _controller->connectToTerminal(QStringLiteral("T1"));
    SarvoVideoProvider *video = _controller->videoProvider();
    QVERIFY(video);
    QTRY_COMPARE_WITH_TIMEOUT(_activations.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(video->state(), SarvoVideoProvider::Ready, 10000);
    // The source was not streaming before either, but the signal still reaches the provider.
    // Having seen no frame yet, it must not take this for a stall.
    _video.show(false);
    QVERIFY(!video->streamStalled());
    // The first true arms the detection; the false that follows is then a stall, and the next true
    // ends it.
    _video.show(true);
    QVERIFY(!video->streamStalled());
    _video.show(false);
    QVERIFY(video->streamStalled());
    _video.show(true);
    QVERIFY(!video->streamStalled());
    // A stream that starts again waits for its first frame anew.
    video->fail(QStringLiteral("lost"), QStringLiteral("test_failure"));
    QCOMPARE(video->state(), SarvoVideoProvider::Error);
    // The restart leads from Error back to Ready and disarms the detection. The source still says
    // true from before, so without the disarming the next false would count as a stall.
    video->refreshStatus();
    QTRY_COMPARE_WITH_TIMEOUT(video->state(), SarvoVideoProvider::Ready, 10000);
    _video.show(false);
    QVERIFY(!video->streamStalled());
    _controller->disconnectFromTerminal();
}

void SarvoConnectionControllerTest::spectatorClaimTimesOut()
{
    setSettings(true, true, false);
    // The claim reaches the peer but stays unanswered, so only the controller's own time limit can
    // end it.
    route(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), 200, {}, true);
    OBKManualClock clock;
    // In place before connecting, so the claim's time limit runs on the manual clock. The waits of
    // requestTo still use real time. The clock is declared first because it must outlive the scope
    // that points to it.
    OBKClockScope scope(&clock);
    const qsizetype before = requestCount();
    _controller->connectToTerminal(QStringLiteral("T1"));
    // Waits until the claim has reached the peer, so the clock is moved only while the claim is
    // pending.
    QVERIFY(!requestTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), before).isEmpty());
    // One millisecond short of the limit there is no warning yet; the single millisecond further
    // down reaches it exactly.
    clock.advance(SarvoConnectionController::kSpectatorClaimTimeoutMs - 1);
    QVERIFY(_controller->warningMessage().isEmpty());
    // Nothing starts before the claim has ended.
    QVERIFY(requestTo(QStringLiteral("GET"), QStringLiteral("/api/v1/media/streams/T1"), before, 200).isEmpty());
    clock.advance(1);
    // The timeout is only a warning: the tower stays connected and the video start that waited for
    // the claim goes ahead.
    QCOMPARE(_controller->warningMessage(), QStringLiteral("Spectator claim timed out"));
    QVERIFY(!requestTo(QStringLiteral("GET"), QStringLiteral("/api/v1/media/streams/T1"), before).isEmpty());
    QVERIFY(_controller->connected());
    _controller->disconnectFromTerminal();
}

void SarvoConnectionControllerTest::tunnelStart_data()
{
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<bool>("autostartVideo");
    QTest::addColumn<QString>("streamStatus");
    QTest::addColumn<bool>("tunnel");
    // With the video off there is no stream answer to wait for, so the port is asked for without a
    // stream request.
    QTest::newRow("video off: at once") << false << false << "ready" << true;
    // An offline stream yields no address to play, yet its answer is enough to let the tunnel
    // start.
    QTest::newRow("stream not ready: after the answer") << false << true << "offline" << true;
    // The viewer still asks for the streams; only the claim and the port request stay away.
    QTest::newRow("viewer: no claim, no tunnel") << true << true << "ready" << false;
}

// When the MAVLink tunnel is provisioned on its own, and that a viewer never claims or provisions.
void SarvoConnectionControllerTest::tunnelStart()
{
    QFETCH(bool, viewer);
    QFETCH(bool, autostartVideo);
    QFETCH(QString, streamStatus);
    QFETCH(bool, tunnel);
    // init has signed in a pilot, and the role comes with the sign-in answer, so the viewer has to
    // sign out and in again.
    if (viewer) {
        _service->signOut();
        QVERIFY(reach(SarvoService::LoggedOut));
        QJsonObject user = kUser;
        user.insert(QStringLiteral("role"), QStringLiteral("viewer"));
        route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/signin"), 200, ok({{"token", "tok-S3CRET"}, {"user", user}}));
        _service->signIn(QStringLiteral("pilot1"), QStringLiteral("pa55-W0rd"));
        QVERIFY(reach(SarvoService::Ready));
        QVERIFY(_service->canView() && !_service->canOperate());
    }
    // The viewer's row has all three settings switched on, so a missing claim or tunnel there is
    // due to the role. In the other rows the claim is off, which is why no PUT is expected in any
    // row.
    setSettings(viewer, autostartVideo, true);
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/media/streams/T1"), 200,
          QJsonObject{{"mediaStreams", QJsonArray{QJsonObject{{"stream_id", "T1"}, {"stream_status", streamStatus}}}}});
    const qsizetype before = requestCount();
    _controller->connectToTerminal(QStringLiteral("T1"));
    QVERIFY(_controller->connected());

    const QJsonObject port =
        requestTo(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/mavlink-port"), before, tunnel ? 10000 : 1000);
    QCOMPARE(!port.isEmpty(), tunnel);
    const QJsonObject streams = requestTo(QStringLiteral("GET"), QStringLiteral("/api/v1/media/streams/T1"), before, 500);
    QCOMPARE(!streams.isEmpty(), autostartVideo);
    // The order can be compared only where both requests were made; this applies to the row with
    // the offline stream.
    if (tunnel && autostartVideo) {
        QVERIFY(streams.value("index").toInt() < port.value("index").toInt());
    }
    QVERIFY(requestTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), before, 200).isEmpty());
    _controller->disconnectFromTerminal();
}

void SarvoConnectionControllerTest::towerPresence()
{
    // The counts further down add up over the test: the refused T2 adds nothing, T1 adds one, T1
    // again adds nothing, and letting T1 go adds the second.
    QSignalSpy changed(_controller, &SarvoConnectionController::activeTowerIdChanged);
    // An offline tower is refused within the call. The service stays Ready, and the refusal shows
    // only as a warning.
    _controller->connectToTerminal(QStringLiteral("T2"));
    QCOMPARE(_controller->warningMessage(), QStringLiteral("Terminal is offline"));
    QVERIFY(!_controller->connected());
    QCOMPARE(_service->state(), SarvoService::Ready);

    _controller->connectToTerminal(QStringLiteral("T1"));
    QVERIFY(_controller->connected());
    QVERIFY(_controller->warningMessage().isEmpty());
    _controller->connectToTerminal(QStringLiteral("T1"));
    QCOMPARE(changed.count(), 1);

    _peer.emitEvent(QStringLiteral("towers:disconnect"), {QJsonObject{{"tower", QJsonObject{{"tower_id", "T1"}}}}});
    QTRY_VERIFY_WITH_TIMEOUT(_controller->actionsBlocked(), 10000);
    QCOMPARE(_controller->warningMessage(), QStringLiteral("Terminal went offline"));
    // A tower going offline does not end the connection. It only blocks actions, so the tower can
    // come back without a new connect.
    QVERIFY(_controller->connected());
    QCOMPARE(_controller->controlSession()->blockReason(), SarvoControlSession::TerminalOffline);
    _peer.emitEvent(QStringLiteral("towers:new"), {QJsonObject{{"tower_id", "T1"}}});
    QTRY_VERIFY_WITH_TIMEOUT(!_controller->actionsBlocked(), 10000);
    QVERIFY(_controller->warningMessage().isEmpty());
    // The tower's new software reaches the signed-in operator's tower list.
    _peer.emitEvent(QStringLiteral("towers:updated"),
                    {QJsonObject{{"tower_id", "T1"}, {"tower", QJsonObject{{"software_version", "3.1"}}}}});
    // Row 0 is T1, the first tower in the list that init has routed.
    QTRY_COMPARE_WITH_TIMEOUT(_service->terminalModel()->index(0).data(SarvoTerminalModel::SoftwareVersionRole).toString(),
                              QStringLiteral("3.1"), 10000);

    // Another tower: the connected one is let go first, even when the new one cannot be reached.
    _controller->connectToTerminal(QStringLiteral("T2"));
    QVERIFY(!_controller->connected());
    QCOMPARE(_service->state(), SarvoService::Ready);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(_controller->warningMessage(), QStringLiteral("Terminal is offline"));
    // An empty id and one that is not listed get the same answer as an offline tower.
    for (const QString &id : {QString(), QStringLiteral("T9")}) {
        _controller->connectToTerminal(id);
        QVERIFY(!_controller->connected());
        QCOMPARE(_controller->warningMessage(), QStringLiteral("Terminal is offline"));
    }
}

void SarvoConnectionControllerTest::disconnectGivesPilotRoleBack_data()
{
    QTest::addColumn<QString>("how");
    // Each row is one way of leaving. The checks after the branches in the test are the same for
    // all three.
    QTest::newRow("disconnect") << "disconnect";
    QTest::newRow("sign-out") << "sign-out";
    QTest::newRow("session invalid") << "session invalid";
}

// While piloting, every way of leaving the tower stops its radio and gives the pilot role back.
void SarvoConnectionControllerTest::disconnectGivesPilotRoleBack()
{
    QFETCH(QString, how);
    FakeJoystick stick(QStringLiteral("pad"), 4, 0);
    // Without an active joystick the session would be blocked. The channel map belongs to the
    // service and outlives this test, so the stick is taken out again before it goes out of scope.
    _service->channelMap()->setActiveJoystick(&stick);
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
          ok({{"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}, {"userControl", kPilotU1}}}}}));
    _controller->connectToTerminal(QStringLiteral("T1"));
    SarvoControlSession *session = _controller->controlSession();
    QVERIFY(session);
    QCOMPARE(session->blockedReason(), QString());
    session->takeControl();
    QTRY_COMPARE_WITH_TIMEOUT(session->state(), SarvoControlSession::Piloting, 10000);

    // Counted once piloting, so the pilot claim, a PUT on the same path, cannot be mistaken for
    // the one that gives the role back.
    const qsizetype requestsBefore = requestCount();
    const qsizetype framesBefore = _peer.frames().size();
    if (how == QLatin1String("disconnect")) {
        _controller->disconnectFromTerminal();
        QCOMPARE(_service->state(), SarvoService::Ready);
    } else if (how == QLatin1String("sign-out")) {
        _service->signOut();
    } else {
        // The refusal is routed only now, because taking control has just read the same list. The
        // next fetch gets the 401, and that ends the session.
        route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 401, QJsonObject{{"status", "fail"}});
        _service->apiClient()->fetchTowers();
        QVERIFY(reach(SarvoService::LoggedOut));
        QCOMPARE(_service->errorType(), QStringLiteral("session_invalid"));
        QCOMPARE(_service->errorMessage(), QStringLiteral("The session is no longer valid. Sign in again."));
        // The socket closes later than the state changes, so it is waited for separately. The
        // stop_radio frame checked below must have gone out before that.
        QTRY_COMPARE_WITH_TIMEOUT(_service->socketClient()->state(), SarvoSocketClient::Disconnected, 10000);
    }
    QVERIFY(!_controller->connected());
    QVERIFY(sawFrame(QStringLiteral(R"("cmd":"stop_radio")"), framesBefore));
    // Giving the role back is the same request as claiming to be a spectator.
    const QJsonObject spec = requestTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), requestsBefore);
    QCOMPARE(spec.value("json").toObject(), kSpecClaim);
    _service->channelMap()->setActiveJoystick(nullptr);
}

void SarvoConnectionControllerTest::permissionLostWhileConnected_data()
{
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<bool>("staysConnected");
    QJsonObject viewer = kUser;
    viewer.insert(QStringLiteral("role"), QStringLiteral("viewer"));
    QJsonObject nothing = kUser;
    // The role is still pilot here, but an empty list of capabilities takes away viewing as well.
    nothing.insert(QStringLiteral("capabilities"), QJsonArray{});
    QTest::newRow("operate lost") << viewer << true;
    QTest::newRow("view lost") << nothing << false;
}

// The operator's rights shrink while piloting through the tunnel. A user record comes only with a
// sign-in or restore answer, and the client takes neither while signed in: the new record is
// handed to the sign-in client here as such an answer would hand it over.
void SarvoConnectionControllerTest::permissionLostWhileConnected()
{
    QFETCH(QJsonObject, user);
    QFETCH(bool, staysConnected);
    setSettings(false, false, true);
    FakeJoystick stick(QStringLiteral("pad"), 4, 0);
    _service->channelMap()->setActiveJoystick(&stick);
    route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200,
          ok({{"data", QJsonArray{QJsonObject{{"_id", "M1"}, {"id", "T1"}, {"name", "North"}, {"is_online", true}, {"userControl", kPilotU1}}}}}));
    const qsizetype before = requestCount();
    _controller->connectToTerminal(QStringLiteral("T1"));
    SarvoControlSession *session = _controller->controlSession();
    SarvoMavlinkLink *link = _controller->mavlinkLink();
    QVERIFY(session && link);
    // The rights are to shrink while the tunnel is in use, so the port request is awaited and the
    // link must have left Idle first.
    QVERIFY(!requestTo(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/mavlink-port"), before).isEmpty());
    QVERIFY(link->state() != SarvoMavlinkLink::Idle);
    session->takeControl();
    QTRY_COMPARE_WITH_TIMEOUT(session->state(), SarvoControlSession::Piloting, 10000);

    QSignalSpy permissions(_service, &SarvoService::permissionsChanged);
    const qsizetype requestsBefore = requestCount();
    const qsizetype framesBefore = _peer.frames().size();
    // The new record takes effect within the call, so the checks after it need no waiting.
    _service->_authClient->_fillUser(user);
    QCOMPARE(permissions.count(), 1);
    QVERIFY(!_service->canOperate());
    QCOMPARE(_controller->connected(), staysConnected);
    if (staysConnected) {
        // Still watching the tower, but no longer flying it: the stick is let go, the tunnel is
        // down on this side, and taking control again is refused here.
        QCOMPARE(_service->state(), SarvoService::Connected);
        QCOMPARE(session->state(), SarvoControlSession::Spectator);
        QCOMPARE(session->blockReason(), SarvoControlSession::NoDroneControlPermission);
        QCOMPARE(link->state(), SarvoMavlinkLink::Idle);
        // The refusal comes from the session itself: it stays Spectator without going through
        // RequestingControl.
        session->takeControl();
        QCOMPARE(session->state(), SarvoControlSession::Spectator);
        _controller->disconnectFromTerminal();
    } else {
        // Not even a viewer: the tower is let go as on a disconnect, pilot role given back.
        QCOMPARE(_service->state(), SarvoService::Ready);
        QVERIFY(sawFrame(QStringLiteral(R"("cmd":"stop_radio")"), framesBefore));
        QCOMPARE(requestTo(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/M1"), requestsBefore).value("json").toObject(), kSpecClaim);
    }
    _service->channelMap()->setActiveJoystick(nullptr);
}

// The include of the generated moc file below belongs here because the Q_OBJECT classes are
// declared in this source file and not in a header.
OBK_REGISTER_TEST(SarvoConnectionControllerTest);
#include "SarvoConnectionControllerTest.moc"
