#pragma once

#include <QtSensors/QPressureFilter>

namespace OBKSensors {

// Keeps readings a ground station can see: -40 to 85 °C and 45000 to 110000 Pa. A NaN fails
// both ranges, so it is dropped too.
class OBKPressureFilter : public QPressureFilter
{
public:
    OBKPressureFilter();
    ~OBKPressureFilter() override;

    bool filter(QPressureReading *reading) override;
};

} // namespace OBKSensors
