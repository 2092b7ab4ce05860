#pragma once

#include <QtSensors/QCompassFilter>

namespace OBKSensors {

// Keeps readings of a calibrated compass (level at least 0.65).
class OBKCompassFilter : public QCompassFilter
{
public:
    OBKCompassFilter();
    ~OBKCompassFilter() override;

    bool filter(QCompassReading *reading) override;
};

} // namespace OBKSensors
