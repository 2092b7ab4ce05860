#include "PeerVehicleFixture.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include "mavlink_msg_named_value_int.h"

#include <QtTest/QTest>

// The program's link manager; its constructor is for the program and for tests.
class PeerVehicleFixture::Links : public LinkManager
{
public:
    Links() = default;
};

PeerVehicleFixture::PeerVehicleFixture()
{
    SettingsManager::instance()->init();
    _protocol = std::make_unique<MAVLinkProtocol>();
    _links = std::make_unique<Links>();
}

PeerVehicleFixture::~PeerVehicleFixture()
{
    _vehicle.reset();
    _links->disconnectAll();
    _links.reset();
    _protocol.reset();
}

bool PeerVehicleFixture::start(const QJsonObject &peerConfig, QString *error, bool highLatency, MAV_AUTOPILOT autopilot,
                               MAV_TYPE vehicleType)
{
    QJsonObject config{{"heartbeatMs", 0}};
    for (auto it = peerConfig.begin(); it != peerConfig.end(); ++it) {
        config.insert(it.key(), it.value());
    }
    if (!_peer.start(config, error)) {
        return false;
    }
    auto *udp = new UDPConfiguration(QStringLiteral("Peer vehicle"));
    udp->setLocalPort(0);
    udp->addHost(QStringLiteral("127.0.0.1"), _peer.port());
    udp->setHighLatency(highLatency);
    const SharedLinkConfigurationPtr shared = _links->addConfiguration(udp);
    if (!_links->createConnectedLink(shared)) {
        *error = QStringLiteral("the UDP link was not created");
        return false;
    }
    _link = shared->link();
    if (!_link || !QTest::qWaitFor([this] { return _link->isConnected(); }, 5000)) {
        *error = QStringLiteral("the UDP link did not connect");
        return false;
    }
    _vehicle = std::make_unique<Vehicle>(_link, 1, 1, autopilot, vehicleType);
    if (!_runConnectSequence) {
        // The machine starts from the event loop: gone before then, it never enters a state.
        delete _vehicle->initialConnectStateMachine();
    }
    if (_onVehicleCreated) {
        _onVehicleCreated(_vehicle.get());
    }
    // The peer answers whoever wrote to it last: a first frame makes it know us.
    if (!flushToPeer()) {
        *error = QStringLiteral("the peer did not hear the link");
        return false;
    }
    return true;
}

MavCommandQueue *PeerVehicleFixture::commandQueue() const
{
    return _vehicle ? _vehicle->findChild<MavCommandQueue *>() : nullptr;
}

void PeerVehicleFixture::dropLink()
{
    _links->disconnectAll();
    (void)QTest::qWaitFor([this] { return !_vehicle->vehicleLinkManager()->primaryLink(); }, 5000);
}

void PeerVehicleFixture::advance(qint64 msecs)
{
    while (msecs > 0) {
        const qint64 step = qMin<qint64>(msecs, MavCommandQueue::kTimeoutCheckIntervalMSecs);
        _clock.advance(step);
        msecs -= step;
    }
}

bool PeerVehicleFixture::flushToPeer()
{
    const int marker = ++_markers;
    mavlink_message_t message{};
    char name[10] = "flush";
    (void)mavlink_msg_named_value_int_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                uint8_t(MAVLinkProtocol::componentId()), _link->mavlinkChannel(),
                                                &message, 0, name, marker);
    if (!_vehicle->sendMessageOnLinkThreadSafe(_link, message)) {
        return false;
    }
    return !_peer.waitForEvent(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).isEmpty();
}

QList<QJsonObject> PeerVehicleFixture::commandsAtPeer(int command) const
{
    QList<QJsonObject> frames;
    for (const QJsonObject &event : _peer.events(QStringLiteral("message"))) {
        const QString name = event.value("name").toString();
        if ((name == "COMMAND_LONG" || name == "COMMAND_INT") &&
            event.value("fields").toObject().value("command").toInt() == command) {
            frames.append(event);
        }
    }
    return frames;
}

bool PeerVehicleFixture::flushFromPeer()
{
    const int marker = ++_markers;
    bool seen = false;
    const QMetaObject::Connection connection = QObject::connect(
        _vehicle.get(), &Vehicle::mavlinkMessageReceived, [&seen, marker](const mavlink_message_t &message) {
            seen = seen || (message.msgid == MAVLINK_MSG_ID_NAMED_VALUE_INT &&
                            mavlink_msg_named_value_int_get_value(&message) == marker);
        });
    _peer.command(
        {{"do", "send"}, {"name", "NAMED_VALUE_INT"}, {"fields", QJsonObject{{"name", "flush"}, {"value", marker}}}});
    const bool arrived = QTest::qWaitFor([&seen] { return seen; }, 10000);
    QObject::disconnect(connection);
    return arrived;
}
