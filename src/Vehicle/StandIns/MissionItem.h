#pragma once

#include <QtPositioning/QGeoCoordinate>

#include <array>

// Thin stand-in for one mission item, until plans are built: its command, frame and seven
// parameters, as sent to or read from the vehicle.
class MissionItem
{
public:
    MissionItem() = default;
    MissionItem(int command, int frame, const std::array<double, 7> &params);

    int command() const { return _command; }
    int frame() const { return _frame; }
    double param(int number) const { return _params.at(size_t(number - 1)); }
    // Params 5, 6 and 7; invalid when the latitude or longitude is NaN.
    QGeoCoordinate coordinate() const;

private:
    int _command = 0;
    int _frame = 0;
    std::array<double, 7> _params{};
};
