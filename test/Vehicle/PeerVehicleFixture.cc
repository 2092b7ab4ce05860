/*
 * Connects a Vehicle to a scripted peer over a real UDP socket while its time comes from a manual
 * clock. start() must succeed first: it brings up the peer, then the link to the peer's port, then
 * the vehicle on that link. Frames travel in real time, so the two flush methods send numbered
 * marker frames, drawn from one counter, and wait for them to come out at the far end. runTo()
 * builds on this: it drains incoming traffic before it moves the clock.
 */
#include "PeerVehicleFixture.h"

#include "common/OBKTestHelpers.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include "mavlink_msg_named_value_int.h"

#include <QtCore/QElapsedTimer>

#include <QtTest/QTest>

// The program's link manager; its constructor is for the program and for tests.
class PeerVehicleFixture::Links : public LinkManager
{
public:
    // std::make_shared can only build the class through a public constructor.
    Links() = default;
};

PeerVehicleFixture::PeerVehicleFixture(const PeerVehicleFixture *shareLinksWith)
{
    SettingsManager::instance()->init();
    if (shareLinksWith) {
        _protocol = shareLinksWith->_protocol;
        _links = shareLinksWith->_links;
        return;
    }
    _protocol = std::make_shared<MAVLinkProtocol>();
    _links = std::make_shared<Links>();
}

PeerVehicleFixture::~PeerVehicleFixture()
{
    // The vehicle was built on the raw link pointer, so it goes before its link is disconnected.
    _vehicle.reset();
    // The last owner closes every link; an earlier one closes just its own, so the others keep
    // running. With two fixtures, the first to go sees a count of 2, the second a count of 1.
    if (_links.use_count() == 1) {
        _links->disconnectAll();
    } else if (_link) {
        _links->disconnectLink(_link);
    }
    _links.reset();
    _protocol.reset();
}

namespace {

// A connected UDP link of `links` to the peer's UDP port; null when it does not connect.
LinkInterface *connectedUdpLink(LinkManager &links, const QString &name, quint16 peerPort, bool highLatency)
{
    auto *udp = new UDPConfiguration(name);
    // Port 0 lets the system pick a free port, so several links can be open at once.
    udp->setLocalPort(0);
    udp->addHost(QStringLiteral("127.0.0.1"), peerPort);
    udp->setHighLatency(highLatency);
    const SharedLinkConfigurationPtr shared = links.addConfiguration(udp);
    if (!links.createConnectedLink(shared)) {
        return nullptr;
    }
    // The link may still be coming up here, so the event loop runs for up to 5 seconds until it
    // reports connected.
    LinkInterface *link = shared->link();
    if (!link || !QTest::qWaitFor([link] { return link->isConnected(); }, 5000)) {
        return nullptr;
    }
    return link;
}

// NAMED_VALUE_INT `name` = value from the station, packed on the link's channel.
mavlink_message_t namedValue(LinkInterface *link, const char *name, int value)
{
    mavlink_message_t message{};
    // The packing function copies all 10 bytes of the name field, so a shorter literal can't be
    // passed directly. qstrncpy leaves room for the terminator: names of up to 9 characters fit,
    // longer ones are cut.
    char field[10] = {};
    qstrncpy(field, name, sizeof(field));
    (void)mavlink_msg_named_value_int_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                &message, 0, field, value);
    return message;
}

} // namespace

bool PeerVehicleFixture::start(const QJsonObject &peerConfig, QString *error, bool highLatency, MAV_AUTOPILOT autopilot,
                               MAV_TYPE vehicleType)
{
    QJsonObject config{{"heartbeatMs", 0}, {"sysid", _vehicleId}, {"compid", _componentId}};
    for (auto it = peerConfig.begin(); it != peerConfig.end(); ++it) {
        // insert() replaces an existing key, so the caller's value wins: a heartbeatMs of 1000
        // overrides the 0 above. A sysid or compid given this way changes the peer alone, not the
        // vehicle.
        config.insert(it.key(), it.value());
    }
    if (!_peer.start(config, error)) {
        return false;
    }
    _link = connectedUdpLink(*_links, QStringLiteral("Peer vehicle"), _peer.port(), highLatency);
    if (!_link) {
        *error = QStringLiteral("the UDP link did not connect");
        return false;
    }
    _vehicle = std::make_unique<Vehicle>(_link, _vehicleId, _componentId, autopilot, vehicleType);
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
    // Taken after the first exchange, so the times given to runTo() don't include anything the
    // clock moved during start.
    _startMsecs = _clock.msecs();
    return true;
}

bool PeerVehicleFixture::runTo(qint64 atMsecs)
{
    if (!flushFromPeer()) {
        return false;
    }
    const qint64 now = _clock.msecs() - _startMsecs;
    // The clock never runs backwards here. If it stands 1200 ms after start, runTo(3000) advances
    // it by 1800, while runTo(1000) leaves it alone and still succeeds.
    if (atMsecs > now) {
        _clock.advance(atMsecs - now);
    }
    return true;
}

MavCommandQueue *PeerVehicleFixture::commandQueue() const
{
    return _vehicle ? _vehicle->findChild<MavCommandQueue *>() : nullptr;
}

void PeerVehicleFixture::dropLink()
{
    // This acts on the whole link manager, so fixtures sharing it lose their links too.
    _links->disconnectAll();
    (void)QTest::qWaitFor([this] { return !_vehicle->vehicleLinkManager()->primaryLink(); }, 5000);
}

LinkInterface *PeerVehicleFixture::openLink(int peerLink)
{
    // The new link is returned but not stored: flushToPeer() keeps using the one from start().
    LinkInterface *link =
        connectedUdpLink(*_links, QStringLiteral("Peer vehicle %1").arg(peerLink), _peer.port(peerLink), false);
    if (!link) {
        return nullptr;
    }
    if (!_vehicle->sendMessageOnLinkThreadSafe(link, namedValue(link, "hello", ++_markers)) ||
        _peer.waitForEvent(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}, {"link", peerLink}}).isEmpty()) {
        return nullptr;
    }
    return link;
}

void PeerVehicleFixture::advance(qint64 msecs)
{
    while (msecs > 0) {
        // The last step is whatever remains: with an interval of 500, 1200 ms would run as 500,
        // 500 and 200.
        const qint64 step = qMin<qint64>(msecs, MavCommandQueue::kTimeoutCheckIntervalMSecs);
        _clock.advance(step);
        msecs -= step;
    }
}

bool PeerVehicleFixture::flushToPeer()
{
    if (!_vehicle->sendMessageOnLinkThreadSafe(_link, namedValue(_link, "flush", ++_markers))) {
        return false;
    }
    return !_peer.waitForEvent(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).isEmpty();
}

QList<QJsonObject> PeerVehicleFixture::commandsAtPeer(int command) const
{
    // Nothing is flushed here, so a frame still on its way is not in the list; call flushToPeer()
    // first when it matters.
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

QList<QJsonObject> PeerVehicleFixture::fieldsAtPeer(const QString &name)
{
    QList<QJsonObject> fields;
    if (!flushToPeer()) {
        return fields;
    }
    // Asking for NAMED_VALUE_INT also returns the fixture's own marker frames.
    for (const QJsonObject &event : _peer.events(QStringLiteral("message"), {{"name", name}})) {
        fields.append(event.value("fields").toObject());
    }
    return fields;
}

bool PeerVehicleFixture::flushFromPeer()
{
    // A fresh number for each flush keeps a late copy of an earlier marker from ending this one:
    // while waiting for 8, a repeated 7 is ignored.
    const int marker = ++_markers;
    bool seen = false;
    const QMetaObject::Connection connection = QObject::connect(
        _vehicle.get(), &Vehicle::mavlinkMessageReceived, [&seen, marker](const mavlink_message_t &message) {
            // Once set, seen stays set, whatever messages follow the marker.
            seen = seen || (message.msgid == MAVLINK_MSG_ID_NAMED_VALUE_INT &&
                            mavlink_msg_named_value_int_get_value(&message) == marker);
        });
    // The marker comes behind whatever the peer still sends, and a datagram can still be lost on
    // the way in: a parameter list streamed twice at once overflows the socket's receive buffer
    // while the address-checked build takes it in. The same marker is sent again each second.
    bool arrived = false;
    // This measures real time, as the manual clock stands still while the loop waits.
    QElapsedTimer waited;
    waited.start();
    while (!arrived && waited.elapsed() < OBKTest::peerStartMs) {
        _peer.command(
            {{"do", "send"}, {"name", "NAMED_VALUE_INT"}, {"reliable", true},
             {"fields", QJsonObject{{"name", "flush"}, {"value", marker}}}});
        arrived = QTest::qWaitFor([&seen] { return seen; }, 1000);
    }
    // The lambda holds a reference to a local variable, so it must be disconnected before
    // returning, on success and on time-out alike.
    QObject::disconnect(connection);
    return arrived;
}
