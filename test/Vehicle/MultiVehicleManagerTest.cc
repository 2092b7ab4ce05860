#include "VehicleCommsFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/FirmwareUpgradeSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The vehicle manager against a scripted vehicle over real UDP: which heartbeats make a
// vehicle, the ground station's own HEARTBEAT, and which vehicle is active as vehicles go.
class MultiVehicleManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void heartbeatMakesOneVehicleAndGcsHeartbeatsFollow();
    void heartbeatsThatMakeNoVehicle_data();
    void heartbeatsThatMakeNoVehicle();
    void secondSystemAndSameIdAreTold();
    void crowdToldOnceAndConnectedAFewAtATime();
    void gcsHeartbeatOffSendsNothing();
    void activationAsVehiclesGo_data();
    void activationAsVehiclesGo();
    void settingActiveVehicleInTwoPhases();
    void selection();
    void closedVehicleGoesOnce();

private:
    // A scripted vehicle on one UDP link that sends only what the test asks (no heartbeats of
    // its own), and the link.
    void startQuietVehicle(const QJsonObject &extra = {});
    // One HEARTBEAT of the peer from a system and component of the test's choice.
    void sendHeartbeat(int sysid, int compid = 1, int autopilot = 12, int type = 2);
    // Vehicles 1, 2 and 3 (A, B, C), A active.
    QList<Vehicle *> threeVehicles();

    std::unique_ptr<VehicleCommsFixture> _fixture;
    std::unique_ptr<ScriptedVehicle> _peer;
    LinkInterface *_link = nullptr;
    MultiVehicleManager *_manager = nullptr;
};

void MultiVehicleManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void MultiVehicleManagerTest::init()
{
    SettingsManager::instance()->mavlinkSettings()->sendGCSHeartbeat()->setRawValue(true);
    _fixture = std::make_unique<VehicleCommsFixture>();
    _manager = MultiVehicleManager::instance();
    QCOMPARE(_manager->vehicles()->count(), 0);
}

void MultiVehicleManagerTest::cleanup()
{
    _fixture.reset();
    _peer.reset();
    QCOMPARE(_manager->vehicles()->count(), 0);
}

void MultiVehicleManagerTest::startQuietVehicle(const QJsonObject &extra)
{
    quint16 port = 0;
    _link = _fixture->udpLink(QStringLiteral("UDP Link"), false, &port);
    QVERIFY(_link);
    QJsonObject config{{"heartbeatMs", 0}, {"target", QJsonObject{{"port", port}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        config.insert(it.key(), it.value());
    }
    _peer = std::make_unique<ScriptedVehicle>();
    QString error;
    QVERIFY2(_peer->start(config, &error), qPrintable(error));
}

void MultiVehicleManagerTest::sendHeartbeat(int sysid, int compid, int autopilot, int type)
{
    _peer->command({{"do", "send"},
                    {"name", "HEARTBEAT"},
                    {"sysid", sysid},
                    {"compid", compid},
                    {"fields", QJsonObject{{"type", type}, {"autopilot", autopilot}, {"mavlink_version", 3}}}});
}

void MultiVehicleManagerTest::heartbeatMakesOneVehicleAndGcsHeartbeatsFollow()
{
    startQuietVehicle();
    QSignalSpy added(_manager, &MultiVehicleManager::vehicleAdded);
    sendHeartbeat(1, 1, 3, 0);
    Vehicle *vehicle = _fixture->waitForVehicle(1);
    QVERIFY(vehicle);
    QCOMPARE(vehicle->vehicleType(), 2);
    QCOMPARE(vehicle->firmwareType(), 3);
    QCOMPARE(added.count(), 1);
    // The firmware page offers the autopilot last heard of first.
    Fact *defaultFirmware = SettingsManager::instance()->firmwareUpgradeSettings()->defaultFirmwareType();
    QCOMPARE(defaultFirmware->rawValue().toInt(), 3);
    QCOMPARE(_manager->vehicles()->count(), 1);

    // The same system again, also as another component, makes nothing more.
    sendHeartbeat(1, 1, 3, 0);
    sendHeartbeat(1, 1, 12, 2);
    const QJsonObject gcs{{"name", "HEARTBEAT"}, {"sysid", 255}, {"compid", 190}};
    const QJsonObject first = _peer->waitForEvent(QStringLiteral("message"), gcs);
    QVERIFY2(!first.isEmpty(), "the new vehicle's link got no HEARTBEAT at once");
    const QJsonObject fields = first.value(QStringLiteral("fields")).toObject();
    QCOMPARE(fields.value(QStringLiteral("type")).toInt(), 6);
    QCOMPARE(fields.value(QStringLiteral("autopilot")).toInt(), 8);
    QCOMPARE(fields.value(QStringLiteral("base_mode")).toInt(), 192);
    QCOMPARE(fields.value(QStringLiteral("system_status")).toInt(), 4);
    QCOMPARE(fields.value(QStringLiteral("custom_mode")).toInt(), 0);
    QCOMPARE(fields.value(QStringLiteral("mavlink_version")).toInt(), 3);

    for (int beat = 0; beat < 2; ++beat) {
        _fixture->clock.advance(MultiVehicleManager::kGcsHeartbeatMsecs);
        QVERIFY2(!_peer->waitForEvent(QStringLiteral("message"), gcs).isEmpty(), "no HEARTBEAT after 1000 ms");
    }
    QCOMPARE(added.count(), 1);

    // Only ArduPilot's generic type stands for a quadrotor.
    sendHeartbeat(2, 1, 12, 0);
    Vehicle *px4 = _fixture->waitForVehicle(2);
    QVERIFY(px4);
    QCOMPARE(px4->vehicleType(), 0);
    QCOMPARE(defaultFirmware->rawValue().toInt(), 12);
}

void MultiVehicleManagerTest::heartbeatsThatMakeNoVehicle_data()
{
    QTest::addColumn<int>("sysid");
    QTest::addColumn<int>("compid");
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("type");

    QTest::newRow("component 191") << 7 << 191 << 12 << 2;
    QTest::newRow("ground station") << 7 << 1 << 12 << 6;
    QTest::newRow("onboard controller") << 7 << 1 << 3 << 18;
    QTest::newRow("gimbal") << 7 << 1 << 12 << 26;
    QTest::newRow("ADS-B receiver") << 7 << 1 << 12 << 27;
    QTest::newRow("system id 0") << 0 << 1 << 12 << 2;
}

void MultiVehicleManagerTest::heartbeatsThatMakeNoVehicle()
{
    QFETCH(int, sysid);
    QFETCH(int, compid);
    QFETCH(int, autopilot);
    QFETCH(int, type);

    startQuietVehicle();
    sendHeartbeat(sysid, compid, autopilot, type);
    // Frames of one link arrive in order: once the marker's vehicle exists, the first was seen.
    sendHeartbeat(9);
    QVERIFY(_fixture->waitForVehicle(9));
    QCOMPARE(_manager->vehicles()->count(), 1);
    QVERIFY(!_manager->getVehicleById(sysid));
}

void MultiVehicleManagerTest::secondSystemAndSameIdAreTold()
{
    AppMessageRecorder messages;
    startQuietVehicle();
    sendHeartbeat(1);
    Vehicle *first = _fixture->waitForVehicle(1);
    QVERIFY(first);
    _fixture->clock.advance(MultiVehicleManager::kConnectNoticeMsecs);
    QCOMPARE(_manager->activeVehicle(), first);
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char(10))));

    sendHeartbeat(2);
    QVERIFY(_fixture->waitForVehicle(2));
    // Told once the arrivals have paused: one vehicle by its id.
    _fixture->clock.advance(MultiVehicleManager::kConnectNoticeMsecs - 1);
    QVERIFY(messages.texts().isEmpty());
    _fixture->clock.advance(1);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Connected to Vehicle 2")});
    QCOMPARE(_manager->activeVehicle(), first);

    // The ground station's own id is told once, however often a vehicle comes with it.
    const QString sameId = QStringLiteral("Warning: A vehicle is using the same system id as %1: 255")
                               .arg(QCoreApplication::applicationName());
    for (int round = 0; round < 2; ++round) {
        messages.clear();
        sendHeartbeat(255);
        QPointer<Vehicle> clash = _fixture->waitForVehicle(255);
        QVERIFY(clash);
        _fixture->clock.advance(MultiVehicleManager::kConnectNoticeMsecs);
        const QString connected = QStringLiteral("Connected to Vehicle 255");
        QCOMPARE(messages.texts(), QStringList{round == 0 ? connected + QLatin1Char('\n') + sameId : connected});
        clash->vehicleLinkManager()->closeAllLinks();
        QTRY_VERIFY_WITH_TIMEOUT((_fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs), clash.isNull()), 5000);
        // The link went with the vehicle: the next one comes on a new link.
        _fixture.reset();
        _fixture = std::make_unique<VehicleCommsFixture>();
        startQuietVehicle();
        sendHeartbeat(1);
        QVERIFY(_fixture->waitForVehicle(1));
    }
}

void MultiVehicleManagerTest::crowdToldOnceAndConnectedAFewAtATime()
{
    AppMessageRecorder messages;
    startQuietVehicle();
    constexpr int kCrowd = 40;
    QList<QPointer<Vehicle>> crowd;
    for (int sysid = 11; sysid < 11 + kCrowd; ++sysid) {
        sendHeartbeat(sysid);
    }
    for (int sysid = 11; sysid < 11 + kCrowd; ++sysid) {
        crowd.append(_fixture->waitForVehicle(sysid));
        QVERIFY(crowd.last());
    }
    const auto connecting = [&crowd] {
        QList<int> ids;
        for (const QPointer<Vehicle> &vehicle : crowd) {
            if (vehicle && vehicle->initialConnectStateMachine()->isRunning()) {
                ids.append(vehicle->id());
            }
        }
        return ids;
    };
    // The first arrivals connect; the rest wait their turn, still connecting for every reader.
    QTRY_COMPARE_WITH_TIMEOUT(connecting(), (QList<int>{11, 12, 13, 14}), 5000);
    QVERIFY(!crowd.last()->initialConnectComplete());

    _fixture->clock.advance(MultiVehicleManager::kConnectNoticeMsecs);
    // The first vehicle is not told (it becomes the active one); the 39 others in one notice.
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Connected to 39 vehicles: 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 and 29 more")});

    // A vehicle that goes, connecting or waiting, gives its turn to the next that waits.
    crowd.at(1)->vehicleLinkManager()->closeAllLinks();
    crowd.at(5)->vehicleLinkManager()->closeAllLinks();
    QTRY_VERIFY_WITH_TIMEOUT((_fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs), crowd.at(1).isNull()), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(connecting(), (QList<int>{11, 13, 14, 15}), 5000);
    QVERIFY(crowd.at(5).isNull());

    // The vehicle the operator picks does not wait for its turn.
    _manager->setActiveVehicle(crowd.at(30));
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QTRY_COMPARE_WITH_TIMEOUT(connecting(), (QList<int>{11, 13, 14, 15, 41}), 5000);
}

void MultiVehicleManagerTest::gcsHeartbeatOffSendsNothing()
{
    Fact *sendGcsHeartbeat = SettingsManager::instance()->mavlinkSettings()->sendGCSHeartbeat();
    sendGcsHeartbeat->setRawValue(false);
    startQuietVehicle();
    sendHeartbeat(1);
    QVERIFY(_fixture->waitForVehicle(1));
    _fixture->clock.advance(3 * MultiVehicleManager::kGcsHeartbeatMsecs);

    // Switched on again, the next beat is the first the peer sees: one link keeps its order.
    sendGcsHeartbeat->setRawValue(true);
    _fixture->clock.advance(MultiVehicleManager::kGcsHeartbeatMsecs);
    const QJsonObject gcs{{"name", "HEARTBEAT"}, {"sysid", 255}, {"compid", 190}};
    QVERIFY(!_peer->waitForEvent(QStringLiteral("message"), gcs).isEmpty());
    QCOMPARE(_peer->events(QStringLiteral("message"), gcs).count(), 1);
}

QList<Vehicle *> MultiVehicleManagerTest::threeVehicles()
{
    startQuietVehicle();
    QList<Vehicle *> vehicles;
    for (int sysid = 1; sysid <= 3; ++sysid) {
        sendHeartbeat(sysid);
        vehicles.append(_fixture->waitForVehicle(sysid));
    }
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    return vehicles;
}

void MultiVehicleManagerTest::activationAsVehiclesGo_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("activeAfter");

    // Indices into A, B, C. The active vehicle's own removal hands over to the first left;
    // any other removal leaves the operator's choice standing.
    QTest::newRow("A active, A goes") << 0 << 0 << 1;
    QTest::newRow("A active, B goes") << 0 << 1 << 0;
    QTest::newRow("C active, B goes") << 2 << 1 << 2;
    QTest::newRow("C active, C goes") << 2 << 2 << 0;
    QTest::newRow("B active, A goes") << 1 << 0 << 1;
}

void MultiVehicleManagerTest::activationAsVehiclesGo()
{
    QFETCH(int, active);
    QFETCH(int, removed);
    QFETCH(int, activeAfter);

    const QList<Vehicle *> vehicles = threeVehicles();
    QVERIFY(!vehicles.contains(nullptr));
    _manager->setActiveVehicle(vehicles.at(active));
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QCOMPARE(_manager->activeVehicle(), vehicles.at(active));
    QVERIFY(_manager->activeVehicleAvailable());

    QSignalSpy available(_manager, &MultiVehicleManager::activeVehicleAvailableChanged);
    QSignalSpy activeChanged(_manager, &MultiVehicleManager::activeVehicleChanged);
    QSignalSpy removedSpy(_manager, &MultiVehicleManager::vehicleRemoved);
    const QPointer<Vehicle> gone = vehicles.at(removed);
    gone->vehicleLinkManager()->closeAllLinks();

    QCOMPARE(removedSpy.count(), 1);
    QCOMPARE(_manager->vehicles()->count(), 2);
    QCOMPARE(available.count(), 1);
    QCOMPARE(available.at(0).at(0).toBool(), false);

    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs - 1);
    QVERIFY(gone);
    QCOMPARE(activeChanged.count(), 0);
    _fixture->clock.advance(1);
    QCOMPARE(_manager->activeVehicle(), vehicles.at(activeAfter));
    QCOMPARE(activeChanged.count(), active == activeAfter ? 0 : 1);
    QCOMPARE(available.count(), 2);
    QCOMPARE(available.at(1).at(0).toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 5000);
}

void MultiVehicleManagerTest::settingActiveVehicleInTwoPhases()
{
    const QList<Vehicle *> vehicles = threeVehicles();
    QSignalSpy available(_manager, &MultiVehicleManager::activeVehicleAvailableChanged);
    QSignalSpy activeChanged(_manager, &MultiVehicleManager::activeVehicleChanged);

    _manager->setActiveVehicle(vehicles.at(0));
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QCOMPARE(available.count(), 0);
    QCOMPARE(activeChanged.count(), 0);

    _manager->setActiveVehicle(nullptr);
    QCOMPARE(available.count(), 1);
    QCOMPARE(available.at(0).at(0).toBool(), false);
    QCOMPARE(activeChanged.count(), 0);
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QCOMPARE(activeChanged.count(), 1);
    QCOMPARE(activeChanged.at(0).at(0).value<Vehicle *>(), nullptr);
    QCOMPARE(available.count(), 1);

    _manager->setActiveVehicle(vehicles.at(1));
    _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
    QCOMPARE(_manager->activeVehicle(), vehicles.at(1));
    QCOMPARE(available.count(), 2);
    QCOMPARE(available.at(1).at(0).toBool(), true);
}

void MultiVehicleManagerTest::selection()
{
    const QList<Vehicle *> vehicles = threeVehicles();
    QmlObjectListModel *selected = _manager->selectedVehicles();

    _manager->selectVehicle(2);
    _manager->selectVehicle(2);
    // An id of no vehicle selects nothing (an empty entry would crash later deselections).
    _manager->selectVehicle(42);
    QCOMPARE(selected->count(), 1);
    QCOMPARE(selected->value<Vehicle *>(0), vehicles.at(1));
    _manager->deselectVehicle(42);
    _manager->selectVehicle(3);
    QCOMPARE(selected->count(), 2);

    // A vehicle that goes leaves the selection too.
    vehicles.at(2)->vehicleLinkManager()->closeAllLinks();
    QCOMPARE(selected->count(), 1);
    _manager->deselectVehicle(2);
    QCOMPARE(selected->count(), 0);

    _manager->selectVehicle(1);
    _manager->selectVehicle(2);
    QSignalSpy reset(selected, &QAbstractItemModel::modelReset);
    _manager->deselectAllVehicles();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(selected->count(), 0);
    QCOMPARE(_manager->vehicles()->count(), 2);
}

void MultiVehicleManagerTest::closedVehicleGoesOnce()
{
    const QList<Vehicle *> vehicles = threeVehicles();
    QVERIFY(!vehicles.contains(nullptr));
    const QPointer<Vehicle> closed = vehicles.at(0);
    QSignalSpy allRemoved(closed->vehicleLinkManager(), &VehicleLinkManager::allLinksRemoved);
    closed->vehicleLinkManager()->closeAllLinks();
    QCOMPARE(allRemoved.count(), 1);

    // Before it is deleted a frame of its system comes on the link the others keep, and that
    // link then goes too: the closed vehicle has told its end already, once is all.
    sendHeartbeat(1);
    QTRY_COMPARE_WITH_TIMEOUT(closed->vehicleLinkManager()->links().size(), 1, 5000);
    LinkManager::instance()->disconnectLink(_link);
    QTRY_COMPARE_WITH_TIMEOUT(closed->vehicleLinkManager()->links().size(), 0, 5000);
    QCOMPARE(allRemoved.count(), 1);
}

OBK_REGISTER_TEST(MultiVehicleManagerTest);
#include "MultiVehicleManagerTest.moc"
