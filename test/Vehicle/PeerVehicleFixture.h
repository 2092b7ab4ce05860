#pragma once

#include "common/ScriptedVehicle.h"

#include "Comms/LinkManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include "mavlink_enums.h"

#include <QtCore/QJsonObject>

#include <functional>
#include <memory>

class LinkInterface;
class MAVLinkProtocol;
class MavCommandQueue;
class Vehicle;

// A vehicle of system 1 on a real UDP link to the scripted vehicle, on a manual clock. Build it
// in init() and drop it in cleanup(); start() says why it could not start. Several vehicles at
// once share one link manager, as in the program: the later fixtures take the first one's.
class PeerVehicleFixture
{
public:
    explicit PeerVehicleFixture(const PeerVehicleFixture *shareLinksWith = nullptr);
    ~PeerVehicleFixture();

    // The system id of the vehicle and of its peer; 1 unless set before start().
    void setVehicleId(int id) { _vehicleId = id; }
    // The vehicle's autopilot component and the peer's; 1 unless set before start().
    void setComponentId(int id) { _componentId = id; }

    // `peerConfig` adds to the scripted vehicle's configuration (no heartbeats by default).
    bool start(const QJsonObject &peerConfig, QString *error, bool highLatency = false,
               MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_PX4, MAV_TYPE vehicleType = MAV_TYPE_QUADROTOR);

    // The vehicle's connect sequence is stopped before its first step unless asked for: its own
    // requests would mix with those of the tests that drive the queue by hand.
    void setRunConnectSequence(bool run) { _runConnectSequence = run; }
    // Called with the new vehicle before anything has reached it.
    void setOnVehicleCreated(std::function<void(Vehicle *)> hook) { _onVehicleCreated = std::move(hook); }


    OBKManualClock &clock() { return _clock; }
    ScriptedVehicle &peer() { return _peer; }
    Vehicle *vehicle() const { return _vehicle.get(); }
    MavCommandQueue *commandQueue() const;
    LinkInterface *link() const { return _link; }

    // Disconnects the link: the vehicle is left without a primary link.
    void dropLink();
    // Another connected UDP link, to the peer's link `peerLink`; the peer learns its address from a
    // first frame, and the vehicle takes the link on once the peer sends on it. Null on failure.
    LinkInterface *openLink(int peerLink);
    // Advances the clock in steps of the queue's check interval.
    void advance(qint64 msecs);
    // Returns once everything sent before it has reached the peer: a marker frame sent after it
    // on the same link has arrived.
    bool flushToPeer();
    // Returns once everything the peer sent before it has been dispatched by the vehicle.
    bool flushFromPeer();
    // Runs the clock to `atMsecs` after start() returned, once everything the peer sent so far has
    // been dispatched (nothing is left in flight while time-outs run). False when the flush fails.
    bool runTo(qint64 atMsecs);
    // The COMMAND_LONG and COMMAND_INT frames the peer received for a command, in order.
    QList<QJsonObject> commandsAtPeer(int command) const;
    // The fields of every message of that name the peer received, once everything sent so far has
    // reached it; empty when the flush fails.
    QList<QJsonObject> fieldsAtPeer(const QString &name);

private:
    class Links;

    OBKManualClock _clock;
    OBKClockScope _clockScope{&_clock};
    std::shared_ptr<MAVLinkProtocol> _protocol;
    std::shared_ptr<Links> _links;
    int _vehicleId = 1;
    int _componentId = 1;
    ScriptedVehicle _peer;
    LinkInterface *_link = nullptr;
    std::unique_ptr<Vehicle> _vehicle;
    int _markers = 0;
    qint64 _startMsecs = 0;
    bool _runConnectSequence = false;
    std::function<void(Vehicle *)> _onVehicleCreated;
};
