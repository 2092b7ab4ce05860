/*
 * Gives tests real links, UDP sockets or pseudo-terminal pairs made by socat, along with a
 * protocol object and, if wanted, a manual clock. The link functions connect first and report the
 * port or path for a peer to use; the peer's heartbeats then make a vehicle appear in
 * MultiVehicleManager. That manager is a singleton that outlives the fixture, so teardown has to
 * empty it before the next test.
 */
#include "VehicleCommsFixture.h"

#include "common/OBKTestHelpers.h"

#include "Comms/LinkInterface.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/UDPConfiguration.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Only manual time installs the clock scope; with any other value _scope stays null.
VehicleCommsFixture::VehicleCommsFixture(Time time)
    : _scope(time == Time::Manual ? std::make_unique<OBKClockScope>(&clock) : nullptr)
    , _protocol(std::make_unique<MAVLinkProtocol>())
    , _links(std::make_unique<Links>())
{
    MultiVehicleManager::instance()->init();
}

VehicleCommsFixture::~VehicleCommsFixture()
{
    // The vehicles and connections go while links and protocol still exist. The socat processes
    // end last, because serial links use their terminals until then.
    dropAllLinks();
    _links.reset();
    _protocol.reset();
    for (const auto &socat : _socats) {
        socat->kill();
        (void) socat->waitForFinished(5000);
    }
}

void VehicleCommsFixture::dropAllLinks()
{
    _links->disconnectAll();
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // Removal runs as each link reports its disconnect; the phases then take 20 ms each.
    (void) QTest::qWaitFor([&] {
        // Each poll moves the clock by one removal phase. Under manual time the phases would
        // otherwise never end and the wait would run its full 10 s.
        clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
        return manager->vehicles()->count() == 0 && !manager->activeVehicle();
    }, 10000);
    // One more turn of the event loop for work the removal left queued.
    QTest::qWait(0);
}

LinkInterface *VehicleCommsFixture::udpLink(const QString &name, bool highLatency, quint16 *port, quint16 targetPort)
{
    auto *config = new UDPConfiguration(name);
    config->setHighLatency(highLatency);
    // A target port of 0 leaves the configuration without a host.
    if (targetPort != 0) {
        config->addHost(QStringLiteral("127.0.0.1"), targetPort);
    }
    // The bound port is found by comparison, so this snapshot must be taken before the link opens
    // its socket.
    const QSet<quint16> before = OBKTest::boundUdpPorts();
    const SharedLinkConfigurationPtr shared = _links->addConfiguration(config);
    if (!_links->createConnectedLink(shared)) {
        return nullptr;
    }
    LinkInterface *link = shared->link();
    if (!link || !QTest::qWaitFor([&] { return link->isConnected(); }, 10000)) {
        return nullptr;
    }
    quint16 bound = 0;
    // The predicate also stores the port; 0 means that no new one has shown up yet.
    if (!QTest::qWaitFor([&] { return (bound = OBKTest::udpPortBoundSince(before)) != 0; }, 10000)) {
        return nullptr;
    }
    if (port) {
        *port = bound;
    }
    return link;
}

LinkInterface *VehicleCommsFixture::serialLink(const QString &name, QString *peerPath)
{
    // Numbers the pairs: the first gets ttyObkV0 and ttyObkP0, the second ttyObkV1 and ttyObkP1.
    const QString tag = QString::number(_socats.size());
    const QString linkEnd = _ptyDir.filePath(QStringLiteral("ttyObkV%1").arg(tag));
    *peerPath = _ptyDir.filePath(QStringLiteral("ttyObkP%1").arg(tag));
    auto socat = std::make_unique<QProcess>();
    QString error;
    if (!OBKTest::startPtyPair(*socat, linkEnd, *peerPath, &error)) {
        qWarning() << error;
        return nullptr;
    }
    // Kept before the link is opened, so the destructor ends the process even if a later step
    // fails.
    _socats.push_back(std::move(socat));
    auto *config = new SerialConfiguration(name);
    config->setPortName(linkEnd);
    config->setBaud(115200);
    const SharedLinkConfigurationPtr shared = _links->addConfiguration(config);
    if (!_links->createConnectedLink(shared)) {
        return nullptr;
    }
    LinkInterface *link = shared->link();
    if (!link || !QTest::qWaitFor([&] { return link->isConnected(); }, 10000)) {
        return nullptr;
    }
    return link;
}

Vehicle *VehicleCommsFixture::waitForVehicle(int vehicleId)
{
    // Returns null if no vehicle with this id shows up within 20 s.
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    Vehicle *vehicle = nullptr;
    (void) QTest::qWaitFor([&] { return (vehicle = manager->getVehicleById(vehicleId)) != nullptr; }, 20000);
    return vehicle;
}

Vehicle *VehicleCommsFixture::startUdpVehicle(const QString &linkName, int sysid, std::unique_ptr<ScriptedVehicle> *peer,
                                              QString *error)
{
    // The link comes first because the peer needs its port as the target.
    quint16 port = 0;
    if (!udpLink(linkName, false, &port)) {
        *error = QStringLiteral("link %1 did not connect").arg(linkName);
        return nullptr;
    }
    *peer = std::make_unique<ScriptedVehicle>();
    if (!(*peer)->start({{"sysid", sysid}, {"heartbeatMs", 100}, {"target", QJsonObject{{"port", port}}}}, error)) {
        return nullptr;
    }
    Vehicle *vehicle = waitForVehicle(sysid);
    if (!vehicle) {
        *error = QStringLiteral("no vehicle %1").arg(sysid);
    }
    return vehicle;
}

bool VehicleCommsFixture::waitForMessageOn(const LinkInterface *link)
{
    // The spy starts empty, so only messages that arrive during this call count, not earlier
    // traffic on the link.
    QSignalSpy messages(_protocol.get(), &MAVLinkProtocol::messageReceived);
    return QTest::qWaitFor([&] {
        for (const QList<QVariant> &message : std::as_const(messages)) {
            if (message.at(0).value<LinkInterface *>() == link) {
                return true;
            }
        }
        return false;
    }, 10000);
}
