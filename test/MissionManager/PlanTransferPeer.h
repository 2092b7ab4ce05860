#pragma once

#include "Vehicle/PeerVehicleFixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <functional>

class MissionItem;

// The plan transfer tests' side of the scripted vehicle's mission server (test/peers/lib/
// mission-server.js): a vehicle on it, items to hand to the engines, and what the peer saw.
namespace PlanTransferPeer {

// Starts `fixture` with the peer's mission server set up by `missions`.
bool start(PeerVehicleFixture &fixture, MAV_AUTOPILOT autopilot, const QJsonObject &missions = {},
           const QJsonObject &peerConfig = {});

MissionItem *item(int command, int frame, double param1, double latitude, double longitude, double altitude);

// The items the peer stored after an upload of `type` (waits for its report); empty on time-out.
QJsonArray stored(PeerVehicleFixture &fixture, int type);

// The fields of every frame of that name the peer received, in order.
QList<QJsonObject> received(PeerVehicleFixture &fixture, const QString &name);

// Runs the fixture's manual clock until `done` or `boundMs` of real time has passed. While the
// peer takes an upload the clock keeps the pace of real time: the peer's own re-requests run in
// real time, and the engine's time-outs must not overtake them. Whenever the link is at rest and
// the peer waits for nothing, the clock jumps to the program's next timer.
bool runUntil(PeerVehicleFixture &fixture, const std::function<bool()> &done, int boundMs);

} // namespace PlanTransferPeer
