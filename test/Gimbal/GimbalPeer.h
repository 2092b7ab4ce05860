#pragma once

#include "Vehicle/PeerVehicleFixture.h"

#include "Gimbal/Gimbal.h"
#include "Gimbal/GimbalController.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

// The scripted vehicle with its gimbal manager (component 1, gimbal device 1), and the steps that
// bring the vehicle's gimbal controller to a published gimbal as a connected vehicle would.
namespace GimbalPeer {

// Status and attitude stream unasked unless `gimbal` says otherwise: the controller spaces its
// stream requests by a process-wide second, which the manual clocks of consecutive cases (all
// starting at the same time) would otherwise hold up.
inline QJsonObject config(const QJsonObject &gimbal = {})
{
    QJsonObject manager{{"stream", true}};
    for (auto it = gimbal.begin(); it != gimbal.end(); ++it) {
        manager.insert(it.key(), it.value());
    }
    return QJsonObject{{"gimbal", manager}};
}

inline void sendHeartbeat(PeerVehicleFixture &fixture, int compid = 1)
{
    fixture.peer().command({{"do", "send"},
                            {"name", "HEARTBEAT"},
                            {"compid", compid},
                            {"fields", QJsonObject{{"type", 2},
                                                   {"autopilot", 12},
                                                   {"base_mode", 0},
                                                   {"custom_mode", 0},
                                                   {"system_status", 3},
                                                   {"mavlink_version", 3}}}});
}

// The vehicle's connect sequence is over (the fixture does not run it) and a heartbeat names the
// manager: the controller asks for the rest. Null when no gimbal was published in time.
inline Gimbal *bringUp(PeerVehicleFixture &fixture)
{
    emit fixture.vehicle()->initialConnectCompleteChanged();
    sendHeartbeat(fixture);
    GimbalController *controller = fixture.vehicle()->gimbalController();
    if (!QTest::qWaitFor([controller] { return controller->activeGimbal() != nullptr; }, 10000)) {
        return nullptr;
    }
    return controller->activeGimbal();
}

// A float parameter as the peer reports it: NaN arrives as the string "NaN".
inline QJsonValue nan()
{
    return QJsonValue(QStringLiteral("NaN"));
}

} // namespace GimbalPeer
