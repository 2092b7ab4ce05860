#pragma once

#include <limits>

// The running totals of one walk over a mission. The mission controller fills it item by item
// and hands it to every visual item, so that each sees the speeds, gimbal angles and VTOL mode
// in force where it stands.
struct MissionFlightStatusRecord
{
    double maxTelemetry = 0;
    double totalDistance = 0;
    double plannedDistance = 0;
    double totalTime = 0;
    double hoverDistance = 0;
    double hoverTime = 0;
    double cruiseDistance = 0;
    double cruiseTime = 0;
    // 0: no battery estimate.
    int batteryCapacityMah = 0;
    double hoverCurrent = 0;
    double cruiseCurrent = 0;
    double usableAmpMinutes = 0;
    double hoverAmpMinutes = 0;
    double cruiseAmpMinutes = 0;
    int batteryChangePoint = -1;
    int batteriesRequired = -1;
    double vehicleYaw = 0;
    // NaN: not set.
    double gimbalYaw = std::numeric_limits<double>::quiet_NaN();
    double gimbalPitch = std::numeric_limits<double>::quiet_NaN();
    // A vehicle class: 2 multirotor (hover) or 1 fixed wing (cruise).
    int vtolMode = 0;
    double cruiseSpeed = 0;
    double hoverSpeed = 0;
    double vehicleSpeed = 0;
};
