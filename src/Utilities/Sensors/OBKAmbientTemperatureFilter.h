#pragma once

#include <QtSensors/QAmbientTemperatureFilter>

namespace OBKSensors {

// Keeps temperatures from -40 to 85 °C.
class OBKAmbientTemperatureFilter : public QAmbientTemperatureFilter
{
public:
    OBKAmbientTemperatureFilter();
    ~OBKAmbientTemperatureFilter() override;

    bool filter(QAmbientTemperatureReading *reading) override;
};

} // namespace OBKSensors
