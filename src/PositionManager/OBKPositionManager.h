#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPositionInfo>
#include <QtPositioning/QGeoPositionInfoSource>

class QIODevice;
class QNmeaPositionInfoSource;

// The ground station's own position: fed by the NMEA source that auto-connect attaches (a
// serial port or a UDP port), read by the vehicles (home, distances, Remote ID).
class OBKPositionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate gcsPosition READ gcsPosition NOTIFY gcsPositionChanged)
    Q_PROPERTY(double gcsHeading READ gcsHeading NOTIFY gcsHeadingChanged)

public:
    static OBKPositionManager *instance();

    void init();

    // Replaces the NMEA source by a new real-time NMEA source reading the device and selects
    // it. The previous source is deleted; the device is not (its owner keeps it).
    void setNmeaSourceDevice(QIODevice *device);

    // The selected position source: the NMEA source once a device was given.
    QGeoPositionInfoSource *currentSource() const;

    // The ground station's position; invalid while it has none.
    QGeoCoordinate gcsPosition() const { return _gcsPosition; }
    void setGcsPosition(const QGeoCoordinate &position);
    // Degrees; NaN while unknown. Taken only from fixes whose direction is known within 30
    // degrees: a course over ground without that accuracy says little about a standing antenna.
    double gcsHeading() const { return _gcsHeading; }

    // The last fix received (invalid before the first one) and the source's last error,
    // which every fix sets back to NoError.
    QGeoPositionInfo geoPositionInfo() const { return _geoPositionInfo; }
    QGeoPositionInfoSource::Error gcsPositioningError() const { return _gcsPositioningError; }

signals:
    void gcsPositionChanged(const QGeoCoordinate &gcsPosition);
    void gcsHeadingChanged(double gcsHeading);
    // Every new fix of the selected source.
    void positionInfoUpdated(const QGeoPositionInfo &update);

private:
    explicit OBKPositionManager(QObject *parent);

    void _positionUpdated(const QGeoPositionInfo &update);
    void _error(QGeoPositionInfoSource::Error positioningError);

    QNmeaPositionInfoSource *_nmeaSource = nullptr;
    QGeoCoordinate _gcsPosition;
    double _gcsHeading = qQNaN();
    QGeoPositionInfo _geoPositionInfo;
    QGeoPositionInfoSource::Error _gcsPositioningError = QGeoPositionInfoSource::NoError;
};
