#pragma once

#include "common/ScriptedVehicle.h"

#include "Comms/LinkManager.h"

#include "Comms/MAVLinkProtocol.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <memory>

class LinkInterface;
class Vehicle;

// The vehicle core against scripted vehicles: a fresh protocol and link manager, the vehicle
// manager listening to them, real UDP links and serial links over socat pseudo-terminal
// pairs, and a manual clock for the timers of this thread (the links' workers keep real time).
class VehicleCommsFixture
{
    // The program's link manager with its real links, made for one test.
    class Links : public LinkManager
    {
    public:
        Links() = default;
    };


public:
    // Manual: the fixture's clock drives this thread's timers. System: the program keeps real time,
    // as it does for an operator (what a test measures of it in real time, e.g. its heartbeat
    // while the window is flooded); `clock` then drives nothing.
    enum class Time { Manual, System };

    explicit VehicleCommsFixture(Time time = Time::Manual);
    ~VehicleCommsFixture();

    OBKManualClock clock;

    // A UDP link bound to a port of the system's choice (in *port), sending to `targetPort` when
    // one is given; null when it did not connect.
    LinkInterface *udpLink(const QString &name, bool highLatency = false, quint16 *port = nullptr,
                           quint16 targetPort = 0);
    // A serial link on one end of a new pseudo-terminal pair; the other end's path in *peerPath.
    LinkInterface *serialLink(const QString &name, QString *peerPath);

    // Waits (bounded) for the vehicle of that system id to be made.
    Vehicle *waitForVehicle(int vehicleId);
    // Starts a scripted vehicle of system id `sysid` (heartbeat every 100 ms) sending to a new UDP
    // link named `linkName`, into *peer, and waits for its vehicle; null with *error set when the
    // link, the peer or the vehicle did not come.
    Vehicle *startUdpVehicle(const QString &linkName, int sysid, std::unique_ptr<ScriptedVehicle> *peer, QString *error);
    // Waits for the next message that arrives on `link`.
    bool waitForMessageOn(const LinkInterface *link);

    // Drops every link and lets the vehicles go (removal, the 20 ms phases, deferred deletes).
    void dropAllLinks();

private:
    std::unique_ptr<OBKClockScope> _scope;
    std::unique_ptr<MAVLinkProtocol> _protocol;
    std::unique_ptr<Links> _links;
    QTemporaryDir _ptyDir;
    std::vector<std::unique_ptr<QProcess>> _socats;
};
