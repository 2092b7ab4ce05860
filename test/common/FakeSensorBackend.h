#pragma once

#include <QtSensors/QSensorBackend>
#include <QtSensors/QSensorManager>

#include <functional>

// A Qt Sensors backend the test drives: no sensor exists on the test machine. Registered as
// the default backend of the reading's sensor type; push() delivers a reading through the
// sensor's filters.
template<typename Reading>
class FakeSensorBackend : public QSensorBackend
{
public:
    explicit FakeSensorBackend(QSensor *sensor)
        : QSensorBackend(sensor)
    {
        setReading<Reading>(&_reading);
    }
    void start() override {}
    void stop() override {}

    void push(const std::function<void(Reading &)> &fill)
    {
        fill(_reading);
        newReadingAvailable();
    }

private:
    Reading _reading;
};

template<typename Reading>
class FakeSensorBackendFactory : public QSensorBackendFactory
{
public:
    // `type` is the sensor's type ("QPressureSensor", ...).
    explicit FakeSensorBackendFactory(const QByteArray &type)
        : _type(type)
    {
        QSensorManager::registerBackend(_type, "obk.test", this);
        QSensorManager::setDefaultBackend(_type, "obk.test");
    }
    ~FakeSensorBackendFactory() { QSensorManager::unregisterBackend(_type, "obk.test"); }

    QSensorBackend *createBackend(QSensor *sensor) override
    {
        last = new FakeSensorBackend<Reading>(sensor);
        return last;
    }

    FakeSensorBackend<Reading> *last = nullptr;

private:
    QByteArray _type;
};
