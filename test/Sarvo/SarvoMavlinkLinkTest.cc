/*
 * Drives one tower's MAVLink tunnel from port reservation through device choice, announcement and
 * UDP link to its closing, and through failures along that path. init() builds a new peer, API
 * client, socket client and link for each test and waits for the socket session, so a test can
 * start provisioning at once. provisionTo() takes the link as far as waiting for the tunnel; its
 * callers differ in what the peer then announces or leaves out. Answers and frames cross a local
 * connection and are awaited, while the program's timeouts are stepped by hand.
 * configurationNames() shows what the link has left in the shared LinkManager.
 */
#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoMavlinkLink.h"
#include "Sarvo/SarvoSocketClient.h"
#include "SarvoPeer.h"
#include "SarvoSessionFixture.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/LinkWorker.h"
#include "Comms/ThreadedLink.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleCommsFixture.h"
#include "Vehicle/VehicleLinkManager.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// A tower's MAVLink tunnel against the service's stand-in, with a scripted vehicle at the far
// end of the announced address; the program's own timers run on the fixture's manual clock.
class SarvoMavlinkLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tunnelCarriesVehicle();
    void tunnelNeverAnnounced();
    void udpLinkNeverConnects();
    void tunnelAddress_data();
    void tunnelAddress();
    void deviceChoice_data();
    void deviceChoice();
    void provisioningRefused_data();
    void provisioningRefused();

private:
    // Used for the long stretches of clock time. The last step onto a deadline goes straight to
    // clock.advance(1), so the checks on both sides of it are one millisecond apart.
    bool advanceLive(int ms) { return SarvoSessionFixture::advanceLive(*_socket, _fixture->clock, ms); }
    static QStringList configurationNames();
    // An empty mavlinkUrl leaves the tunnel unannounced and the link in WaitingForTunnel. A failed
    // check in here returns from this helper, not from the test that called it.
    void provisionTo(const QString &mavlinkUrl);

    // Has to outlive the objects below: cleanup() deletes those first and resets this last.
    std::unique_ptr<VehicleCommsFixture> _fixture;
    // These four have the test object as parent, which lives for the whole run, so cleanup()
    // deletes them by hand between tests.
    SarvoPeer *_peer = nullptr;
    SarvoApiClient *_api = nullptr;
    SarvoSocketClient *_socket = nullptr;
    SarvoMavlinkLink *_link = nullptr;
};

void SarvoMavlinkLinkTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void SarvoMavlinkLinkTest::init()
{
    _fixture = std::make_unique<VehicleCommsFixture>();
    _peer = new SarvoPeer(this);
    QString error;
    QVERIFY2(_peer->start(&error), qPrintable(error));
    // In place before the link can ask for its port. provisioningRefused() puts another answer
    // here.
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/mavlink-port"), 200,
                 QJsonObject{{"status", "ok"}, {"data", QJsonObject{{"port", 14550}}}});
    _api = new SarvoApiClient(_peer->apiUrl(), this);
    _socket = new SarvoSocketClient(_peer->socketUrl(), QStringLiteral("o1"), this);
    // The tower goes by two ids: M1 in the path of the port reservation, T1 in the socket events,
    // in the tunnel's REST path and in the configuration name "Sarvo-T1".
    _link = new SarvoMavlinkLink(_api, _socket, QStringLiteral("M1"), QStringLiteral("T1"), this);
    // Granted for all tests here; none of them tries a link without it.
    _link->setOperatePermitted(true);
    _socket->connectToServer();
    // The device list and the tunnel's events travel over this session, so provisioning cannot
    // start before it is up.
    QTRY_COMPARE_WITH_TIMEOUT(_socket->state(), SarvoSocketClient::Connected, 10000);
}

void SarvoMavlinkLinkTest::cleanup()
{
    // Users go before what they use: the link before the two clients it was given, the clients
    // before the peer, and the fixture with its clock at the end.
    delete _link;
    delete _socket;
    delete _api;
    delete _peer;
    _fixture.reset();
}

// Reads the process-wide LinkManager, so a comparison with one name, or with an empty list, also
// proves that no other configuration is there.
QStringList SarvoMavlinkLinkTest::configurationNames()
{
    QStringList names;
    QmlObjectListModel *model = LinkManager::instance()->linkConfigurations();
    for (int i = 0; i < model->count(); ++i) {
        names << qobject_cast<LinkConfiguration *>(model->get(i))->name();
    }
    return names;
}

void SarvoMavlinkLinkTest::provisionTo(const QString &mavlinkUrl)
{
    _link->startProvisioning();
    // The state changes inside startProvisioning(), before the REST answer is back.
    QCOMPARE(_link->state(), SarvoMavlinkLink::ReservingPort);
    QVERIFY(!_peer->waitForFrame(QStringLiteral(R"(42["tower:get_mavlink_devices",{"tower_id":"T1"}])")).isEmpty());
    QSignalSpy selection(_link, &SarvoMavlinkLink::deviceSelectionRequired);
    // The first object is an empty list for another tower, T9. A link that took it for its own
    // would find no devices and not send the frame awaited next.
    _peer->emitEvent(QStringLiteral("tower:show_mavlink_devices"),
                     {QJsonObject{{"tower_id", "T9"}, {"devices", QJsonArray{}}},
                      QJsonObject{{"tower_id", "T1"}, {"devices", QJsonArray{QJsonObject{{"device_path", "/dev/ttyS1"}, {"name", "FC"}}}}}});
    // A single device leaves nothing to choose: it is opened straight away, and
    // deviceSelectionRequired stays silent. The frame is compared as text, so the order of its
    // keys counts too.
    QVERIFY(!_peer->waitForFrame(QStringLiteral(R"(42["tower:mavlink_on",{"devicePath":"/dev/ttyS1","towerId":"T1"}])")).isEmpty());
    QCOMPARE(selection.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(_link->state(), SarvoMavlinkLink::WaitingForTunnel, 10000);
    if (!mavlinkUrl.isEmpty()) {
        _peer->emitEvent(QStringLiteral("towers:mavlink_created"),
                         {QJsonObject{{"tower_id", "T1"}, {"mavlinkConnection", QJsonObject{{"mavlink_url", mavlinkUrl}}}}});
    }
}

void SarvoMavlinkLinkTest::tunnelCarriesVehicle()
{
    ScriptedVehicle vehicle;
    QString error;
    QVERIFY2(vehicle.start({{"heartbeatMs", 100}}, &error), qPrintable(error));

    // Taken before the tunnel exists, so that the link's own local port can be found below as the
    // newly bound one.
    const QSet<quint16> portsBefore = OBKTest::boundUdpPorts();
    QSignalSpy connected(_link, &SarvoMavlinkLink::tunnelConnected);
    provisionTo(QStringLiteral("127.0.0.1:%1").arg(vehicle.port()));
    // wait() sees only a signal that comes after the call. If the tunnel connected while
    // provisionTo() was still running, the wait runs out and the count decides.
    QVERIFY(connected.wait(10000) || connected.count() == 1);
    QCOMPARE(int(_link->state()), 7);
    LinkInterface *udp = _link->udpLink();
    QVERIFY(udp);
    QCOMPARE(udp->linkConfiguration()->name(), QStringLiteral("Sarvo-T1"));
    QVERIFY(udp->linkConfiguration()->dynamic());
    QCOMPARE(configurationNames(), QStringList{QStringLiteral("Sarvo-T1")});

    // A stranger sending to the tunnel's local port is not heard.
    quint16 localPort = 0;
    // 0 means that no new port is bound yet, so the search repeats. The port it finds is kept in
    // localPort as the stranger's target.
    QVERIFY(QTest::qWaitFor([&] { return (localPort = OBKTest::udpPortBoundSince(portsBefore)) != 0; }, 10000));
    ScriptedVehicle stranger;
    // System id 2 tells the stranger from the vehicle, which is looked up as 1. "reportSent" gives
    // the "sent" events awaited further down.
    QVERIFY2(stranger.start({{"sysid", 2}, {"heartbeatMs", 100}, {"reportSent", true}, {"target", QJsonObject{{"port", localPort}}}}, &error),
             qPrintable(error));

    // Our heartbeat tells the vehicle where to answer.
    _fixture->clock.advance(MultiVehicleManager::kGcsHeartbeatMsecs);
    Vehicle *flying = _fixture->waitForVehicle(1);
    QVERIFY(flying);
    QVERIFY(flying->vehicleLinkManager()->containsLink(udp));
    QCOMPARE(_link->communicationLost(), false);
    // An absence is only worth checking once something could have arrived. Five heartbeats are
    // known to have left the stranger and a message has come in on the link before vehicle 2 is
    // looked for; without these waits the null could just mean "not yet".
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!stranger.waitForEvent(QStringLiteral("sent"), {{"name", "HEARTBEAT"}}).isEmpty());
    }
    QVERIFY(_fixture->waitForMessageOn(udp));
    QCOMPARE(MultiVehicleManager::instance()->getVehicleById(2), nullptr);

    QSignalSpy lost(_link, &SarvoMavlinkLink::communicationLostChanged);
    vehicle.command({{"do", "silent"}});
    // Time moves in steps of the loss check's own interval, 20 at most, and stops at the first
    // step that reports the loss, so the test does not depend on the exact timeout.
    for (int second = 0; second < 20 && !_link->communicationLost(); ++second) {
        QVERIFY(advanceLive(VehicleLinkManager::kCommLostCheckMsecs));
    }
    QVERIFY(_link->communicationLost());
    // A silent vehicle does not close the tunnel: the state has the same value as before the
    // silence, and the loss was signalled once.
    QCOMPARE(int(_link->state()), 7);
    QCOMPARE(lost.count(), 1);

    // Closing: the tower confirms, the configuration goes.
    _link->disconnectExplicit();
    // The call only begins the closing. Idle is expected after the tower's mavlink_closed event,
    // which has to name T1.
    QCOMPARE(_link->state(), SarvoMavlinkLink::Disconnecting);
    QVERIFY(!_peer->waitForFrame(QStringLiteral(R"(42["tower:mavlink_off",{"towerId":"T1"}])")).isEmpty());
    _peer->emitEvent(QStringLiteral("towers:mavlink_closed"), {QJsonObject{{"tower_id", "T1"}}});
    QTRY_COMPARE_WITH_TIMEOUT(_link->state(), SarvoMavlinkLink::Idle, 10000);
    QCOMPARE(configurationNames(), QStringList());
}

void SarvoMavlinkLinkTest::tunnelNeverAnnounced()
{
    // Routed before provisioning, so the answer is ready when the link asks about the tunnel.
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/mavlink/tower/T1"), 404, QJsonObject{{"status", "fail"}});
    provisionTo(QString());
    // The clock stands still unless told to move, so the wait has used up nothing yet. At 9999 ms
    // the link still waits; at 10000 ms it asks over REST whether the tunnel exists, and the 404
    // turns that into the error.
    QVERIFY(advanceLive(9999));
    QCOMPARE(_link->state(), SarvoMavlinkLink::WaitingForTunnel);
    _fixture->clock.advance(1);
    QCOMPARE(_link->state(), SarvoMavlinkLink::CheckingTunnel);
    QTRY_COMPARE_WITH_TIMEOUT(_link->state(), SarvoMavlinkLink::Error, 10000);
    QCOMPARE(_link->errorMessage(), QStringLiteral("MAVLink tunnel was not created"));
}

void SarvoMavlinkLinkTest::udpLinkNeverConnects()
{
    // The UDP link binds on its own thread and tells the link so; with that word cut, the link
    // never hears it connected.
    struct HookReset
    {
        // A failed check returns early from the test, so a destructor clears the hook. Left in
        // place, it would cut the signal for the links of later tests as well.
        ~HookReset() { ThreadedLink::setThreadStartHook({}); }
    } hookReset;
    // With a null receiver, disconnect() removes all connections of the worker's connected signal,
    // whoever made them.
    ThreadedLink::setThreadStartHook([](QThread *, LinkWorker *worker) {
        (void)QObject::disconnect(worker, &LinkWorker::connected, nullptr, nullptr);
    });
    provisionTo(QStringLiteral("127.0.0.1:14550"));
    // The configuration is there before the link is connected. Waiting for it before the clock
    // moves makes the 10 s below count against the UDP connection and not against the
    // announcement.
    QTRY_COMPARE_WITH_TIMEOUT(configurationNames(), QStringList{QStringLiteral("Sarvo-T1")}, 10000);
    QVERIFY(_link->udpLink());
    QVERIFY(advanceLive(9999));
    QCOMPARE(_link->state(), SarvoMavlinkLink::WaitingForTunnel);
    _fixture->clock.advance(1);
    QCOMPARE(_link->state(), SarvoMavlinkLink::Error);
    QCOMPARE(_link->errorMessage(), QStringLiteral("MAVLink UDP link connection timed out"));
    // Giving up also takes back the link and its configuration, both present a moment ago.
    QVERIFY(!_link->udpLink());
    QCOMPARE(configurationNames(), QStringList());
}

// Port 0 in a row means that the text must be refused, which works because 0 is itself no valid
// port.
void SarvoMavlinkLinkTest::tunnelAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("ipv4") << " 10.0.0.5:14550 " << "10.0.0.5" << 14550;
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("ipv6") << "[fe80::1]:5760" << "fe80::1" << 5760;
    QTest::newRow("scheme kept in host") << "udp://10.0.0.5:14550" << "udp://10.0.0.5" << 14550;
    QTest::newRow("no host") << ":14550" << "" << 0;
    QTest::newRow("no port") << "host:" << "" << 0;
    QTest::newRow("port 0") << "host:0" << "" << 0;
    // 65535 is the largest port. 65536 cut down to a quint16 would become 0.
    QTest::newRow("port too large") << "host:65536" << "" << 0;
    QTest::newRow("port not a number") << "host:abc" << "" << 0;
    // A sign is refused, though ordinary number parsing reads +80 as 80.
    QTest::newRow("signed port") << "host:+80" << "" << 0;
}

void SarvoMavlinkLinkTest::tunnelAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);

    QString parsedHost;
    quint16 parsedPort = 0;
    // Success is expected exactly when the row has a port. After a refusal both outputs must still
    // read as empty and 0.
    QCOMPARE(SarvoMavlinkLink::parseTunnelAddress(text, &parsedHost, &parsedPort), port != 0);
    QCOMPARE(parsedHost, host);
    QCOMPARE(int(parsedPort), port);
}

void SarvoMavlinkLinkTest::deviceChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("offered");
    // Picks the second of the two devices, so a link that just opened the first one would fail.
    QTest::newRow("offered path") << "/dev/ttyS2" << true;
    QTest::newRow("path not offered") << "/dev/ttyS9" << false;
    QTest::newRow("empty path") << "" << false;
}

// Several devices: the operator picks one, with no time limit; only an offered path opens the tunnel.
void SarvoMavlinkLinkTest::deviceChoice()
{
    QFETCH(QString, choice);
    QFETCH(bool, offered);

    // Ignored outside the choice.
    _link->selectDevice(QStringLiteral("/dev/ttyS1"));
    QCOMPARE(_link->state(), SarvoMavlinkLink::Idle);

    QSignalSpy selection(_link, &SarvoMavlinkLink::deviceSelectionRequired);
    _link->startProvisioning();
    QVERIFY(!_peer->waitForFrame(QStringLiteral(R"(42["tower:get_mavlink_devices",{"tower_id":"T1"}])")).isEmpty());
    const QJsonArray devices{QJsonObject{{"device_path", "/dev/ttyS1"}, {"name", "FC"}},
                             QJsonObject{{"device_path", "/dev/ttyS2"}, {"name", "Companion"}}};
    _peer->emitEvent(QStringLiteral("tower:show_mavlink_devices"), {QJsonObject{{"tower_id", "T1"}, {"devices", devices}}});
    QTRY_COMPARE_WITH_TIMEOUT(_link->state(), SarvoMavlinkLink::AwaitingDeviceSelection, 10000);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(selection.first().first().toJsonArray(), devices);
    // More than twice the 10 s after which the waits for a tunnel give up in the other tests.
    QVERIFY(advanceLive(25000));
    QCOMPARE(_link->state(), SarvoMavlinkLink::AwaitingDeviceSelection);
    // A second start during the choice is ignored; otherwise the state would fall back to
    // ReservingPort.
    _link->startProvisioning();
    QCOMPARE(_link->state(), SarvoMavlinkLink::AwaitingDeviceSelection);

    _link->selectDevice(choice);
    if (offered) {
        QVERIFY(!_peer->waitForFrame(QStringLiteral(R"(42["tower:mavlink_on",{"devicePath":"/dev/ttyS2","towerId":"T1"}])")).isEmpty());
        QCOMPARE(_link->state(), SarvoMavlinkLink::WaitingForTunnel);
    } else {
        // The path is checked against the list within selectDevice(), so the error is there
        // without an answer from the peer.
        QCOMPARE(_link->state(), SarvoMavlinkLink::Error);
        QCOMPARE(_link->errorMessage(), QStringLiteral("Selected MAVLink device is not available"));
    }
}

// Each row breaks one step of provisioning. Undefined devices mean that the peer sends no list at
// all, and a probe status of 0 marks the rows expected to fail before the link asks about an open
// tunnel.
void SarvoMavlinkLinkTest::provisioningRefused_data()
{
    QTest::addColumn<QJsonObject>("portReply");
    QTest::addColumn<QJsonValue>("devices");
    QTest::addColumn<int>("probeStatus");
    QTest::addColumn<QString>("error");

    const QJsonObject port{{"status", "ok"}, {"data", QJsonObject{{"port", 14550}}}};
    QTest::newRow("no port in the reply") << QJsonObject{{"status", "ok"}, {"data", QJsonObject{}}} << QJsonValue(QJsonValue::Undefined)
                                          << 0 << "MAVLink port reservation was invalid";
    QTest::newRow("devices not a list") << port << QJsonValue(QStringLiteral("/dev/ttyS1")) << 0
                                        << "MAVLink device response was invalid";
    QTest::newRow("single device without path") << port << QJsonValue(QJsonArray{QJsonObject{{"name", "FC"}}}) << 0
                                                << "MAVLink device path was missing";
    // An empty list does not end the matter, as the tower's tunnel may be open already. The link
    // asks over REST: 404 gives the error, 200 in the next row leads to a connection.
    QTest::newRow("no devices, tunnel closed") << port << QJsonValue(QJsonArray{}) << 404
                                               << "No MAVLink devices are available";
    QTest::newRow("no devices, tunnel open") << port << QJsonValue(QJsonArray{}) << 200 << "";
}

void SarvoMavlinkLinkTest::provisioningRefused()
{
    QFETCH(QJsonObject, portReply);
    QFETCH(QJsonValue, devices);
    QFETCH(int, probeStatus);
    QFETCH(QString, error);

    // init() has routed this path already, hence a command with "replace", which route() does not
    // offer.
    _peer->command({{"do", "route"}, {"method", "GET"}, {"path", "/api/v1/towers/M1/mavlink-port"}, {"status", 200},
                    {"body", portReply}, {"replace", true}});
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/mavlink/tower/T1"), probeStatus,
                 QJsonObject{{"status", probeStatus == 200 ? "ok" : "fail"},
                             {"data", QJsonObject{{"mavlink_url", "127.0.0.1:14550"}}}});
    _link->startProvisioning();
    if (!devices.isUndefined()) {
        QVERIFY(!_peer->waitForFrame(QStringLiteral(R"(42["tower:get_mavlink_devices",{"tower_id":"T1"}])")).isEmpty());
        _peer->emitEvent(QStringLiteral("tower:show_mavlink_devices"), {QJsonObject{{"tower_id", "T1"}, {"devices", devices}}});
    }
    // An empty error marks the row that succeeds. UDP needs nobody at the other end, so Connected
    // is reached with no vehicle on the port.
    if (error.isEmpty()) {
        // The open tunnel is used anyway.
        QTRY_COMPARE_WITH_TIMEOUT(_link->state(), SarvoMavlinkLink::Connected, 10000);
        QCOMPARE(configurationNames(), QStringList{QStringLiteral("Sarvo-T1")});
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(_link->state(), SarvoMavlinkLink::Error, 10000);
    QCOMPARE(_link->errorMessage(), error);
    // A refused provisioning must leave no configuration behind.
    QCOMPARE(configurationNames(), QStringList());
}

OBK_REGISTER_TEST(SarvoMavlinkLinkTest);
#include "SarvoMavlinkLinkTest.moc"
