#include "VehicleCommsFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include "mavlink_msg_autopilot_version.h"
#include "mavlink_msg_available_modes.h"
#include "mavlink_msg_camera_information.h"
#include "mavlink_msg_component_information.h"
#include "mavlink_msg_component_metadata.h"
#include "mavlink_msg_gimbal_manager_information.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// A vehicle's links against a scripted vehicle talking on several links at once (real UDP and
// a serial link over a pseudo-terminal pair), each silenced on its own: loss, failover, return,
// the high-latency hand-over and the vehicle's end when its links close. The loss check runs on
// the test's clock; the peer keeps talking in real time on the links that are not silent.
class VehicleLinkManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneLinkSilent_data();
    void oneLinkSilent();
    void udpPrimaryFailsOverToSerialAndBack();
    void highLatencyLinkTakesOverAndGivesBack();

private:
    // Starts the peer on the given links and waits for its vehicle, heard first on link 0,
    // then on all of them; the vehicle's speech is recorded.
    Vehicle *vehicleOn(const QList<LinkInterface *> &ours, const QJsonArray &peerLinks, const QJsonObject &extra = {});
    // Advances the clock a second at a time, keeping `alive` heard, until `done` holds.
    bool advanceUntil(const std::function<bool()> &done, const LinkInterface *alive = nullptr);
    void setPeerLinkSilent(int link, bool silent);

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    QStringList _spoken;
};

void VehicleLinkManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void VehicleLinkManagerTest::init()
{
    _spoken.clear();
    _fixture = std::make_unique<VehicleCommsFixture>();
}

void VehicleLinkManagerTest::cleanup()
{
    _fixture.reset();
    _peer.reset();
}

Vehicle *VehicleLinkManagerTest::vehicleOn(const QList<LinkInterface *> &ours, const QJsonArray &peerLinks,
                                           const QJsonObject &extra)
{
    _peer = std::make_unique<ScriptedVehicle>();
    QJsonObject config = extra;
    config.insert(QStringLiteral("heartbeatMs"), 100);
    config.insert(QStringLiteral("links"), peerLinks);
    QString error;
    if (!_peer->start(config, &error)) {
        qWarning() << error;
        return nullptr;
    }
    Vehicle *vehicle = _fixture->waitForVehicle(1);
    if (!vehicle) {
        return nullptr;
    }
    VehicleLinkManager *links = vehicle->vehicleLinkManager();
    links->setSpeaker([this](const QString &text) { _spoken.append(text); });
    for (int i = 1; i < peerLinks.size(); ++i) {
        setPeerLinkSilent(i, false);
    }
    if (!QTest::qWaitFor([&] { return links->linkNames().size() == ours.size(); }, 20000)) {
        return nullptr;
    }
    return vehicle;
}

void VehicleLinkManagerTest::setPeerLinkSilent(int link, bool silent)
{
    _peer->command({{"do", silent ? "silent" : "resume"}, {"link", link}});
}

bool VehicleLinkManagerTest::advanceUntil(const std::function<bool()> &done, const LinkInterface *alive)
{
    for (int second = 0; second < 10 && !done(); ++second) {
        _fixture->clock.advance(VehicleLinkManager::kCommLostCheckMsecs);
        if (alive && !_fixture->waitForMessageOn(alive)) {
            return false;
        }
    }
    return done();
}

void VehicleLinkManagerTest::oneLinkSilent_data()
{
    QTest::addColumn<bool>("lossEnabled");
    QTest::addColumn<bool>("autoDisconnect");

    QTest::newRow("loss reported") << true << false;
    QTest::newRow("loss detection off") << false << false;
    QTest::newRow("auto-disconnect") << true << true;
}

void VehicleLinkManagerTest::oneLinkSilent()
{
    QFETCH(bool, lossEnabled);
    QFETCH(bool, autoDisconnect);

    quint16 port = 0;
    LinkInterface *udp = _fixture->udpLink(QStringLiteral("UDP Link"), false, &port);
    QVERIFY(udp);
    Vehicle *vehicle = vehicleOn({udp}, {QJsonObject{{"transport", "udp"}, {"target", QJsonObject{{"port", port}}}}});
    QVERIFY(vehicle);
    VehicleLinkManager *links = vehicle->vehicleLinkManager();
    links->setCommunicationLostEnabled(lossEnabled);
    links->setAutoDisconnect(autoDisconnect);
    QSignalSpy lost(links, &VehicleLinkManager::communicationLostChanged);
    QSignalSpy allRemoved(links, &VehicleLinkManager::allLinksRemoved);

    _peer->command({{"do", "silent"}});
    // Messages still on their way arrive at the same clock reading, so 3 s of silence is too short.
    _fixture->clock.advance(3000);
    QCOMPARE(links->communicationLost(), false);
    QCOMPARE(links->linkStatuses(), QStringList{QString()});

    if (!lossEnabled) {
        _fixture->clock.advance(10000);
        QCOMPARE(links->linkStatuses(), QStringList{QString()});
        QCOMPARE(lost.count(), 0);
        QVERIFY(_spoken.isEmpty());
        return;
    }
    if (autoDisconnect) {
        QVERIFY(advanceUntil([&] { return !allRemoved.isEmpty(); }));
        _fixture->clock.advance(5000);
        QCOMPARE(allRemoved.count(), 1);
        QCOMPARE(lost.count(), 0);
        QVERIFY(_spoken.isEmpty());
        return;
    }

    QVERIFY(advanceUntil([&] { return links->communicationLost(); }));
    QCOMPARE(links->linkStatuses(), QStringList{QStringLiteral("Comm Lost")});
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.at(0).at(0).toBool(), true);
    // One link: the overall sentence only, in lower case.
    QCOMPARE(_spoken, QStringList{QStringLiteral("communication lost")});

    _peer->command({{"do", "resume"}});
    QTRY_VERIFY_WITH_TIMEOUT(!links->communicationLost(), 10000);
    QCOMPARE(links->linkStatuses(), QStringList{QString()});
    QCOMPARE(_spoken.last(), QStringLiteral("communication regained"));
    QCOMPARE(lost.count(), 2);
}

void VehicleLinkManagerTest::udpPrimaryFailsOverToSerialAndBack()
{
    AppMessageRecorder messages;
    quint16 port = 0;
    LinkInterface *udp = _fixture->udpLink(QStringLiteral("UDP Link"), false, &port);
    QString peerPath;
    LinkInterface *serial = _fixture->serialLink(QStringLiteral("Serial Link"), &peerPath);
    QVERIFY(udp && serial);
    Vehicle *vehicle = vehicleOn({udp, serial},
                                 {QJsonObject{{"transport", "udp"}, {"target", QJsonObject{{"port", port}}}},
                                  QJsonObject{{"transport", "serial"}, {"path", peerPath}, {"silent", true}}});
    QVERIFY(vehicle);
    VehicleLinkManager *links = vehicle->vehicleLinkManager();
    QCOMPARE(links->linkNames(), (QStringList{QStringLiteral("UDP Link"), QStringLiteral("Serial Link")}));
    QCOMPARE(links->primaryLinkName(), QStringLiteral("UDP Link"));

    setPeerLinkSilent(0, true);
    QVERIFY(advanceUntil([&] { return !links->linkStatuses().constFirst().isEmpty(); }, serial));
    QCOMPARE(links->linkStatuses(), (QStringList{QStringLiteral("Comm Lost"), QString()}));
    QCOMPARE(_spoken, (QStringList{QStringLiteral("communication lost on primary link."),
                                   QStringLiteral("switching communication to secondary link.")}));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Switching communication to secondary link.")});
    QCOMPARE(links->primaryLinkName(), QStringLiteral("Serial Link"));
    QCOMPARE(links->communicationLost(), false);

    _spoken.clear();
    setPeerLinkSilent(0, false);
    QTRY_COMPARE_WITH_TIMEOUT(links->linkStatuses(), (QStringList{QString(), QString()}), 10000);
    QCOMPARE(_spoken, QStringList{QStringLiteral("communication regained on secondary link")});
    QCOMPARE(links->primaryLinkName(), QStringLiteral("Serial Link"));

    // The operator picks the link by name, also the one already primary.
    QSignalSpy primaryChanged(links, &VehicleLinkManager::primaryLinkChanged);
    links->setPrimaryLinkByName(QStringLiteral("UDP Link"));
    links->setPrimaryLinkByName(QStringLiteral("UDP Link"));
    links->setPrimaryLinkByName(QStringLiteral("No Such Link"));
    QCOMPARE(primaryChanged.count(), 2);
    QCOMPARE(links->primaryLinkName(), QStringLiteral("UDP Link"));

    // Both links closed: the vehicle goes once, 20 ms after it left the list, and the next
    // HEARTBEAT makes a new one.
    QSignalSpy allRemoved(links, &VehicleLinkManager::allLinksRemoved);
    const QPointer<Vehicle> gone = vehicle;
    LinkManager::instance()->disconnectLink(udp);
    QTRY_COMPARE_WITH_TIMEOUT(links->linkNames().size(), 1, 10000);
    QCOMPARE(links->primaryLinkName(), QStringLiteral("Serial Link"));
    LinkManager::instance()->disconnectLink(serial);
    QTRY_COMPARE_WITH_TIMEOUT(allRemoved.count(), 1, 10000);
    QVERIFY(links->primaryLinkName().isEmpty());
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 0);
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs - 1);
    QTest::qWait(0);
    QVERIFY(gone);
    _fixture->clock.advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 5000);
    QCOMPARE(allRemoved.count(), 1);

    quint16 newPort = 0;
    LinkInterface *again = _fixture->udpLink(QStringLiteral("UDP Link 2"), false, &newPort, _peer->port(0));
    QVERIFY(again);
    // The peer answers whoever sent last: our next HEARTBEAT tells it the new port.
    _fixture->clock.advance(MultiVehicleManager::kGcsHeartbeatMsecs);
    Vehicle *next = _fixture->waitForVehicle(1);
    QVERIFY(next);
    QCOMPARE(next->vehicleLinkManager()->linkNames(), QStringList{QStringLiteral("UDP Link 2")});
}

void VehicleLinkManagerTest::highLatencyLinkTakesOverAndGivesBack()
{
    quint16 udpPort = 0;
    quint16 highLatencyPort = 0;
    LinkInterface *udp = _fixture->udpLink(QStringLiteral("UDP Link"), false, &udpPort);
    LinkInterface *highLatency = _fixture->udpLink(QStringLiteral("Satellite Link"), true, &highLatencyPort);
    QVERIFY(udp && highLatency);
    Vehicle *vehicle = vehicleOn(
        {udp, highLatency},
        {QJsonObject{{"transport", "udp"}, {"target", QJsonObject{{"port", udpPort}}}},
         QJsonObject{{"transport", "udp"}, {"target", QJsonObject{{"port", highLatencyPort}}}, {"silent", true}}},
        {{"acks", QJsonObject{{"2600", "accept"}}}});
    QVERIFY(vehicle);
    VehicleLinkManager *links = vehicle->vehicleLinkManager();
    QCOMPARE(links->primaryLinkName(), QStringLiteral("UDP Link"));

    // MAV_CMD_CONTROL_HIGH_LATENCY to the autopilot, as COMMAND_LONG in frame 0.
    const auto highLatencyControl = [](int param1) {
        return QJsonObject{{"name", "COMMAND_LONG"}, {"sysid", 255}, {"compid", 190}, {"link", 1},
                           {"fields", QJsonObject{{"target_system", 1}, {"target_component", 1}, {"command", 2600},
                                                  {"confirmation", 0}, {"param1", param1}, {"param2", 0},
                                                  {"param3", 0}, {"param4", 0}, {"param5", 0}, {"param6", 0},
                                                  {"param7", 0}}}};
    };
    setPeerLinkSilent(0, true);
    QVERIFY(advanceUntil([&] { return links->primaryLinkName() == QStringLiteral("Satellite Link"); }, highLatency));
    QVERIFY2(!_peer->waitForEvent(QStringLiteral("message"), highLatencyControl(1)).isEmpty(),
             "the high-latency link was not asked to start");
    QVERIFY(!_peer->waitForEvent(QStringLiteral("acked"), {{"command", 2600}}).isEmpty());
    // A high-latency link is never lost, so neither is the vehicle.
    _fixture->clock.advance(10000);
    QCOMPARE(links->communicationLost(), false);

    // UDP returns: the stop goes out on the high-latency link before UDP takes over again.
    setPeerLinkSilent(0, false);
    QTRY_COMPARE_WITH_TIMEOUT(links->primaryLinkName(), QStringLiteral("UDP Link"), 10000);
    QVERIFY2(!_peer->waitForEvent(QStringLiteral("message"), highLatencyControl(0)).isEmpty(),
             "the high-latency link was not asked to stop");
    const QJsonObject anyControl{{"name", "COMMAND_LONG"}, {"sysid", 255}};
    for (const QJsonObject &command : _peer->events(QStringLiteral("message"), anyControl)) {
        const QJsonObject fields = command.value(QStringLiteral("fields")).toObject();
        // Besides the link control, only the new vehicle's connect sequence asks for messages, and the
        // camera and gimbal managers looking for their devices on the components that beat.
        if (fields.value(QStringLiteral("command")).toInt() == MAV_CMD_REQUEST_MESSAGE) {
            const int message = fields.value(QStringLiteral("param1")).toInt();
            QVERIFY2(QList<int>({MAVLINK_MSG_ID_AUTOPILOT_VERSION, MAVLINK_MSG_ID_AVAILABLE_MODES,
                                 MAVLINK_MSG_ID_COMPONENT_METADATA, MAVLINK_MSG_ID_COMPONENT_INFORMATION,
                                 MAVLINK_MSG_ID_CAMERA_INFORMATION, MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION})
                         .contains(message),
                     qPrintable(QString::number(message)));
            continue;
        }
        QCOMPARE(fields.value(QStringLiteral("command")).toInt(), 2600);
    }
}

OBK_REGISTER_TEST(VehicleLinkManagerTest);
#include "VehicleLinkManagerTest.moc"
