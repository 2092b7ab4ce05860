/*
 * Runs a simulated vehicle and the program's own link against each other through a UDP relay, and
 * notes what passes and when. The constructor hooks up the observers before anything runs; start()
 * then brings up relay, link and vehicle in an order set by its last argument. The counting and
 * timing happen in signal handlers, so they advance only while the event loop runs, as it does
 * inside the qWaitFor() calls.
 */
#include "SitlConnectFixture.h"

#include "common/OBKTestHelpers.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"
#include "Settings/SettingsManager.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The program's link manager; its constructor is for the program and for tests.
class SitlConnectFixture::Links : public LinkManager
{
public:
    Links() = default;
};

namespace {

constexpr quint32 kHeartbeat = 0;
constexpr quint32 kFileTransferProtocol = 110;
constexpr int kVehicleId = 1;
// ArduPilot's start-up on a loaded machine.
constexpr int kEarlyHeartbeatsBoundMs = 60000;

// Calls `frame(id, bytes)` for each MAVLink 2 frame in the datagram (the program and ArduPilot
// send no other once both speak MAVLink 2), several to a datagram at most.
template <typename Frame>
void forEachFrame(const QByteArray &datagram, Frame frame)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(datagram.constData());
    // Twelve bytes are the ten of the header and the two of the checksum. A HEARTBEAT with 9
    // payload bytes thus takes 21 bytes, or 34 with the 13 of a signature.
    for (qsizetype at = 0; at + 12 <= datagram.size();) {
        if (bytes[at] != 0xFD) {
            break;
        }
        const int length = bytes[at + 1];
        const bool signedFrame = (bytes[at + 2] & 0x01) != 0;
        const quint32 id = bytes[at + 7] | (quint32(bytes[at + 8]) << 8) | (quint32(bytes[at + 9]) << 16);
        // A frame cut off by the datagram's end is not reported, and the step below then ends the
        // loop.
        if (at + 12 + length <= datagram.size()) {
            frame(id, bytes + at);
        }
        at += 12 + length + (signedFrame ? 13 : 0);
    }
}

} // namespace

SitlConnectFixture::SitlConnectFixture()
{
    SettingsManager::instance()->init();
    _protocol = std::make_unique<MAVLinkProtocol>();
    _links = std::make_unique<Links>();
    MultiVehicleManager::instance()->init();
    (void) QObject::connect(&_relay, &LossyUdpRelay::received, &_relay,
                            [this](LossyUdpRelay::Direction direction, const QByteArray &datagram) { _count(direction, datagram); });
    (void) QObject::connect(MultiVehicleManager::instance(), &MultiVehicleManager::vehicleAdded, &_relay, [this](Vehicle *made) {
        // Only the first vehicle with this id is followed; a later one would overwrite the time
        // and mix its steps with the first one's.
        if (made->id() != kVehicleId || _vehicleMadeAtMs >= 0) {
            return;
        }
        _vehicleMadeAtMs = _sinceStart.elapsed();
        InitialConnectStateMachine *machine = made->initialConnectStateMachine();
        (void) QObject::connect(machine, &OBKStateMachine::currentStateNameChanged, &_relay, [this, machine] {
            const QString step = machine->currentStateName();
            // Keeps what follows the last colon: a state "Connect:RequestParameters" entered at
            // 850 ms becomes "RequestParameters@850".
            _steps.append(QStringLiteral("%1@%2").arg(step.section(QLatin1Char(':'), -1)).arg(_sinceStart.elapsed()));
            if (_parametersAskedAtMs < 0 && step.endsWith(QStringLiteral("RequestParameters"))) {
                _parametersAskedAtMs = _sinceStart.elapsed();
            }
        });
    });
}

SitlConnectFixture::~SitlConnectFixture()
{
    // The vehicle stops before the links disconnect, and the wait below runs the event loop so
    // that the manager can drop its vehicle while the link manager and protocol still exist. After
    // 10 seconds teardown goes on regardless.
    _sitl.stop();
    _links->disconnectAll();
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // The vehicle goes once its link has reported the disconnect, after the manager's phases.
    (void) QTest::qWaitFor([manager] { return !manager->getVehicleById(kVehicleId); }, 10000);
    _links.reset();
    _protocol.reset();
}

bool SitlConnectFixture::start(SitlVehicle::Kind kind, const LossyUdpRelay::Rule &rule, quint32 seed, QString *error,
                               int heartbeatsFirst)
{
    if (!_relay.start(error)) {
        return false;
    }
    _relay.setRule(rule, seed);
    // Here the link is up before the vehicle runs, so its first HEARTBEAT already finds the
    // station. In both orders the clock starts just before the vehicle, so with early HEARTBEATs
    // the recorded times include the wait for them.
    if (heartbeatsFirst <= 0) {
        if (!_connectLink(error)) {
            return false;
        }
        _sinceStart.start();
        return _sitl.start(kind, _relay.vehiclePort(), error);
    }
    (void) QObject::connect(&_relay, &LossyUdpRelay::early, &_relay, [this](const QByteArray &datagram) {
        forEachFrame(datagram, [this](quint32 id, const quint8 *) { _earlyHeartbeats += id == kHeartbeat ? 1 : 0; });
    });
    _sinceStart.start();
    if (!_sitl.start(kind, _relay.vehiclePort(), error)) {
        return false;
    }
    if (!QTest::qWaitFor([&] { return _earlyHeartbeats >= heartbeatsFirst; }, kEarlyHeartbeatsBoundMs)) {
        *error = QStringLiteral("the vehicle sent %1 of %2 HEARTBEATs").arg(_earlyHeartbeats).arg(heartbeatsFirst);
        return false;
    }
    return _connectLink(error);
}

bool SitlConnectFixture::_connectLink(QString *error)
{
    auto *config = new UDPConfiguration(QStringLiteral("SITL"));
    config->addHost(QStringLiteral("127.0.0.1"), _relay.stationPort());
    // Must be taken before the link is created: the link's own port is found below as the one
    // bound since this snapshot.
    const QSet<quint16> before = OBKTest::boundUdpPorts();
    const SharedLinkConfigurationPtr shared = _links->addConfiguration(config);
    if (!_links->createConnectedLink(shared) || !(_link = shared->link())
        || !QTest::qWaitFor([this] { return _link->isConnected(); }, 10000)) {
        *error = QStringLiteral("the UDP link did not connect");
        return false;
    }
    quint16 port = 0;
    if (!QTest::qWaitFor([&] { return (port = OBKTest::udpPortBoundSince(before)) != 0; }, 10000)) {
        *error = QStringLiteral("the UDP link's port was not found");
        return false;
    }
    _relay.setStationPort(port);
    return true;
}

Vehicle *SitlConnectFixture::vehicle() const
{
    return MultiVehicleManager::instance()->getVehicleById(kVehicleId);
}

bool SitlConnectFixture::waitForParameters(int boundMs)
{
    // Looks the vehicle up again at each poll, since it is null until the first HEARTBEAT has made
    // it.
    return QTest::qWaitFor([this] {
        const Vehicle *made = vehicle();
        return made && made->parameterManager()->parametersReady();
    }, boundMs);
}

void SitlConnectFixture::_count(LossyUdpRelay::Direction direction, const QByteArray &datagram)
{
    if (direction != LossyUdpRelay::ToVehicle) {
        return;
    }
    forEachFrame(datagram, [this](quint32 id, const quint8 *frame) {
        ++_sentIds[id];
        // The payload: target network, system and component, then the request's sequence
        // number, session and opcode (trailing zeros cut off the wire).
        if (id == kFileTransferProtocol && frame[1] > 6) {
            // The payload starts at frame[10] and the opcode is its byte 6, after three target
            // bytes, two of sequence and one of session, hence frame[16]. A payload of 6 bytes or
            // fewer does not carry it and is not counted.
            ++_ftpOpcodes[frame[10 + 6]];
        }
    });
}
