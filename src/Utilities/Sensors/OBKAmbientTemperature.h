/*
 * Joins a Qt temperature sensor and its filter behind one signal and a getter for the last value.
 */
#pragma once

#include <QtCore/QObject>

#include <memory>

class QAmbientTemperatureSensor;

namespace OBKSensors {

class OBKAmbientTemperatureFilter;

// The ground station's thermometer.
class OBKAmbientTemperature : public QObject
{
    Q_OBJECT

public:
    OBKAmbientTemperature();
    ~OBKAmbientTemperature() override;

    // Called by the constructor; false means the sensor did not start.
    bool init();

    // Degrees Celsius; 0 before the first accepted reading.
    double temperature() const { return _temperature; }

signals:
    void temperatureUpdated(double temperature);

private:
    void _readingChanged();

    QAmbientTemperatureSensor *_sensor = nullptr;
    // Owned here, while the sensor gets only the raw pointer.
    std::shared_ptr<OBKAmbientTemperatureFilter> _filter;
    QMetaObject::Connection _readingConnection;
    double _temperature = 0;
};

} // namespace OBKSensors
