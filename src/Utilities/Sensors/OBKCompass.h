#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoPositionInfo>

#include <memory>

class QCompass;

namespace OBKSensors {

class OBKCompassFilter;

// The ground station's compass, also as a heading-only position update.
class OBKCompass : public QObject
{
    Q_OBJECT

public:
    OBKCompass();
    ~OBKCompass() override;

    bool init();

signals:
    void compassUpdated(double azimuth);
    // Direction = azimuth, direction accuracy = calibration level, time stamp = now (UTC).
    void positionUpdated(const QGeoPositionInfo &update);

private:
    void _readingChanged();

    QCompass *_sensor = nullptr;
    std::shared_ptr<OBKCompassFilter> _filter;
    QMetaObject::Connection _readingConnection;
    double _azimuth = 0;
    double _calibrationLevel = 0;
};

} // namespace OBKSensors
