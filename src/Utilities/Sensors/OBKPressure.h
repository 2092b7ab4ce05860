#pragma once

#include <QtCore/QObject>

#include <memory>

class QPressureSensor;

namespace OBKSensors {

class OBKPressureFilter;

// The ground station's barometer. Vehicles copy its last reading at take-off.
class OBKPressure : public QObject
{
    Q_OBJECT

public:
    // Built on the first call; null once the application destroyed it.
    static OBKPressure *instance();

    OBKPressure();
    ~OBKPressure() override;

    bool init();

    // The last accepted reading; 0 before the first one.
    double pressure() const { return _pressure; }
    double temperature() const { return _temperature; }
    bool hasReading() const { return _hasReading; }

signals:
    // Pascals, degrees Celsius.
    void pressureUpdated(double pressure, double temperature);

private:
    void _readingChanged();

    QPressureSensor *_sensor = nullptr;
    std::shared_ptr<OBKPressureFilter> _filter;
    QMetaObject::Connection _readingConnection;
    double _pressure = 0;
    double _temperature = 0;
    bool _hasReading = false;
};

} // namespace OBKSensors
