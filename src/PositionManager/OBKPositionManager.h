#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

class QGeoPositionInfoSource;
class QIODevice;
class QNmeaPositionInfoSource;

// Minimal stand-in for start-up order: the ground station's position source set-up, and the
// NMEA position source that auto-connect attaches (a serial port or a UDP port).
class OBKPositionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate gcsPosition READ gcsPosition NOTIFY gcsPositionChanged)

public:
    static OBKPositionManager *instance();

    void init();

    // Replaces the NMEA source by a new real-time NMEA source reading the device and selects
    // it. The previous source is deleted; the device is not (its owner keeps it).
    void setNmeaSourceDevice(QIODevice *device);

    // The selected position source: the NMEA source once a device was given.
    QGeoPositionInfoSource *currentSource() const;

    // The ground station's position; invalid while it has none. Set by the position source
    // once it is wired; emits gcsPositionChanged when the position changes.
    QGeoCoordinate gcsPosition() const { return _gcsPosition; }
    void setGcsPosition(const QGeoCoordinate &position);

signals:
    void gcsPositionChanged(const QGeoCoordinate &gcsPosition);

private:
    explicit OBKPositionManager(QObject *parent);

    QNmeaPositionInfoSource *_nmeaSource = nullptr;
    QGeoCoordinate _gcsPosition;
};
