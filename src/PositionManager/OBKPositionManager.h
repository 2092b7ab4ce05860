#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPositionInfo>
#include <QtPositioning/QGeoPositionInfoSource>

#include <functional>
#include <limits>

class QIODevice;
class QNmeaPositionInfoSource;

// The ground station's own position, from one source at a time: the edition's plug-in source or
// the operating system's, an NMEA receiver that auto-connect hands over (serial or UDP), or the
// simulated source. Read by the vehicles (home, distances, Remote ID), follow-me and NTRIP.
class OBKPositionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate gcsPosition READ gcsPosition NOTIFY gcsPositionChanged)
    Q_PROPERTY(double gcsHeading READ gcsHeading NOTIFY gcsHeadingChanged)
    Q_PROPERTY(double gcsPositionHorizontalAccuracy READ gcsPositionHorizontalAccuracy
                   NOTIFY gcsPositionHorizontalAccuracyChanged)

public:
    enum PositionSourceType { Simulated = 0, Default = 1, Nmea = 3 };
    Q_ENUM(PositionSourceType)

    // Qt 6.4 has no permission API; on Linux the location permission counts as granted.
    enum class PermissionStatus { Undetermined, Granted, Denied };

    // The edition's own source; installed by the core plug-in (this layer cannot reach it).
    using PluginSourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    static void setPluginSourceFactory(PluginSourceFactory factory);

    static OBKPositionManager *instance();

    // The permission path of start-up: the plug-in or operating-system source.
    void init();

    void setPositionSource(PositionSourceType type);
    void setSimulatedSource(QGeoPositionInfoSource *source);

    // Replaces the NMEA source by a new real-time NMEA source reading the device and selects
    // it. The previous source is deleted; the device is not (its owner keeps it).
    void setNmeaSourceDevice(QIODevice *device);

    QGeoPositionInfoSource *currentSource() const { return _currentSource; }

    // Invalid while the station has no position.
    QGeoCoordinate gcsPosition() const { return _gcsPosition; }
    void setGcsPosition(const QGeoCoordinate &position);
    // Degrees; NaN while unknown.
    double gcsHeading() const { return _gcsHeading; }
    // Metres; +infinity while unknown.
    double gcsPositionHorizontalAccuracy() const { return _gcsPositionHorizontalAccuracy; }

    // The last update (empty before the first one and after a switch of source) and the
    // source's last error, which every update sets back to NoError.
    QGeoPositionInfo geoPositionInfo() const { return _geoPositionInfo; }
    QGeoPositionInfoSource::Error gcsPositioningError() const { return _gcsPositioningError; }

    void _handlePermissionStatus(PermissionStatus status);
    void _setupPositionSources();

signals:
    void gcsPositionChanged(const QGeoCoordinate &gcsPosition);
    void gcsHeadingChanged(double gcsHeading);
    void gcsPositionHorizontalAccuracyChanged(double gcsPositionHorizontalAccuracy);
    // Every update of the current source once applied, and an empty one when the source changes.
    void positionInfoUpdated(const QGeoPositionInfo &update);

private:
    explicit OBKPositionManager(QObject *parent);

    void _positionUpdated(const QGeoPositionInfo &update);
    void _positionError(QGeoPositionInfoSource::Error gcsPositioningError);

    bool _usingPluginSource = false;
    QGeoPositionInfoSource *_currentSource = nullptr;
    QGeoPositionInfoSource *_defaultSource = nullptr;
    QNmeaPositionInfoSource *_nmeaSource = nullptr;
    QGeoPositionInfoSource *_simulatedSource = nullptr;
    QGeoCoordinate _gcsPosition;
    double _gcsHeading = qQNaN();
    double _gcsPositionHorizontalAccuracy = std::numeric_limits<double>::infinity();
    QGeoPositionInfo _geoPositionInfo;
    QGeoPositionInfoSource::Error _gcsPositioningError = QGeoPositionInfoSource::NoError;
};
