#pragma once

#include "ADSBVehicleInfo.h"

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

// One aircraft seen by ADS-B. Its properties change at most once a second: reports in between
// are merged and applied when the second is up (an alert change goes through at once).
class ADSBVehicle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint icaoAddress READ icaoAddress CONSTANT)
    Q_PROPERTY(QString callsign READ callsign NOTIFY callsignChanged)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate NOTIFY coordinateChanged)
    Q_PROPERTY(double altitude READ altitude NOTIFY altitudeChanged)
    Q_PROPERTY(double heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(double velocity READ velocity NOTIFY velocityChanged)
    Q_PROPERTY(double verticalVel READ verticalVel NOTIFY verticalVelChanged)
    Q_PROPERTY(quint16 squawk READ squawk NOTIFY squawkChanged)
    Q_PROPERTY(bool alert READ alert NOTIFY alertChanged)

public:
    ADSBVehicle(const ADSB::VehicleInfo_t &vehicleInfo, QObject *parent = nullptr);

    static constexpr qint64 kThrottleMsecs = 1000;

    uint icaoAddress() const { return _icaoAddress; }
    QString callsign() const { return _callsign; }
    QGeoCoordinate coordinate() const { return _coordinate; }
    double altitude() const { return _coordinate.altitude(); }
    double heading() const { return _heading; }
    double velocity() const { return _velocity; }
    double verticalVel() const { return _verticalVel; }
    quint16 squawk() const { return _squawk; }
    bool alert() const { return _alert; }

    void update(const ADSB::VehicleInfo_t &vehicleInfo);
    // Applies what was merged while throttled, once the second is up.
    void applyPending();
    // OBKClock milliseconds of the last report.
    qint64 lastUpdateMsecs() const { return _lastUpdateMsecs; }

signals:
    void callsignChanged();
    void coordinateChanged();
    void altitudeChanged();
    void headingChanged();
    void velocityChanged();
    void verticalVelChanged();
    void squawkChanged();
    void alertChanged();

private:
    void _apply(const ADSB::VehicleInfo_t &info);
    static void _merge(ADSB::VehicleInfo_t &into, const ADSB::VehicleInfo_t &from);

    uint _icaoAddress = 0;
    QString _callsign;
    QGeoCoordinate _coordinate;
    double _heading = 0.0;
    double _velocity = 0.0;
    double _verticalVel = 0.0;
    quint16 _squawk = 0;
    bool _alert = false;
    qint64 _lastUpdateMsecs = -1;
    qint64 _appliedMsecs = -1;
    ADSB::VehicleInfo_t _pending;
};
