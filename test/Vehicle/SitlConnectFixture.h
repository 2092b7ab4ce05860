#pragma once

#include "common/LossyUdpRelay.h"
#include "common/SitlVehicle.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <memory>

class LinkInterface;
class MAVLinkProtocol;
class Vehicle;

// The program's vehicle connected the way the program connects it, to a real ArduPilot vehicle
// in software-in-the-loop, through a relay that may lose and duplicate datagrams: a UDP link of
// the program's own, the vehicle manager making the vehicle from its first HEARTBEAT, and the
// whole connect sequence on the real clock (the vehicle keeps real time). Counts what the
// program asked of the vehicle.
class SitlConnectFixture
{
public:
    SitlConnectFixture();
    ~SitlConnectFixture();

    // Starts the relay with `rule` drawn from `seed`, the link, and the vehicle; false with the
    // reason in *error. With `heartbeatsFirst`, the link is made only once the vehicle has sent
    // that many HEARTBEATs (its start-up done: ArduPilot rewrites its parameter file meanwhile).
    bool start(SitlVehicle::Kind kind, const LossyUdpRelay::Rule &rule, quint32 seed, QString *error, int heartbeatsFirst = 0);
    // Waits until the vehicle's initial parameter load is complete; false when `boundMs` passed.
    bool waitForParameters(int boundMs);

    Vehicle *vehicle() const;
    SitlVehicle &sitl() { return _sitl; }
    LossyUdpRelay &relay() { return _relay; }
    // Since the vehicle was started; and, counted from then, when the program made its vehicle
    // (its first HEARTBEAT) and when the connect sequence asked for the parameters (-1: not yet).
    qint64 elapsedMs() const { return _sinceStart.elapsed(); }
    qint64 vehicleMadeAtMs() const { return _vehicleMadeAtMs; }
    qint64 parametersAskedAtMs() const { return _parametersAskedAtMs; }
    // Each step of the connect sequence and when it began, counted as above: "Step@ms, ...".
    QString stepsText() const { return _steps.join(QStringLiteral(", ")); }
    // The messages of that id the program sent the vehicle (as they left the relay or were lost
    // in it), and the FILE_TRANSFER_PROTOCOL requests of that opcode.
    int sentToVehicle(quint32 messageId) const { return _sentIds.value(messageId); }
    int ftpRequests(int opcode) const { return _ftpOpcodes.value(opcode); }

private:
    class Links;

    bool _connectLink(QString *error);
    void _count(LossyUdpRelay::Direction direction, const QByteArray &datagram);

    std::unique_ptr<MAVLinkProtocol> _protocol;
    std::unique_ptr<Links> _links;
    LossyUdpRelay _relay;
    SitlVehicle _sitl;
    LinkInterface *_link = nullptr;
    QElapsedTimer _sinceStart;
    qint64 _vehicleMadeAtMs = -1;
    qint64 _parametersAskedAtMs = -1;
    QStringList _steps;
    int _earlyHeartbeats = 0;
    QHash<quint32, int> _sentIds;
    QHash<int, int> _ftpOpcodes;
};
