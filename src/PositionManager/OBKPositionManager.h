#pragma once

#include <QtCore/QObject>

class QGeoPositionInfoSource;
class QIODevice;
class QNmeaPositionInfoSource;

// Minimal stand-in for start-up order: the ground station's position source set-up, and the
// NMEA position source that auto-connect attaches (a serial port or a UDP port).
class OBKPositionManager : public QObject
{
    Q_OBJECT

public:
    static OBKPositionManager *instance();

    void init();

    // Replaces the NMEA source by a new real-time NMEA source reading the device and selects
    // it. The previous source is deleted; the device is not (its owner keeps it).
    void setNmeaSourceDevice(QIODevice *device);

    // The selected position source: the NMEA source once a device was given.
    QGeoPositionInfoSource *currentSource() const;

private:
    explicit OBKPositionManager(QObject *parent);

    QNmeaPositionInfoSource *_nmeaSource = nullptr;
};
