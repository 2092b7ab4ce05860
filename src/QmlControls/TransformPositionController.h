#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

#include <functional>
#include <optional>

class Fact;

// Backs the dialogs where the operator types a position as latitude/longitude,
// UTM or MGRS, or takes the vehicle's, and the plan editor's transform panel.
// The facts show the one coordinate in every notation; the page edits one
// notation and asks to set the coordinate from it.
class TransformPositionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(Fact *latitude READ latitude CONSTANT)
    Q_PROPERTY(Fact *longitude READ longitude CONSTANT)
    Q_PROPERTY(Fact *zone READ zone CONSTANT)
    Q_PROPERTY(Fact *hemisphere READ hemisphere CONSTANT)
    Q_PROPERTY(Fact *easting READ easting CONSTANT)
    Q_PROPERTY(Fact *northing READ northing CONSTANT)
    Q_PROPERTY(Fact *mgrs READ mgrs CONSTANT)
    Q_PROPERTY(Fact *offsetEast READ offsetEast CONSTANT)
    Q_PROPERTY(Fact *offsetNorth READ offsetNorth CONSTANT)
    Q_PROPERTY(Fact *offsetUp READ offsetUp CONSTANT)
    Q_PROPERTY(Fact *rotateDegreesCW READ rotateDegreesCW CONSTANT)

public:
    // The active vehicle's position, nothing without an active vehicle. The
    // vehicle layer installs it at start-up.
    using VehicleCoordinateSource = std::function<std::optional<QGeoCoordinate>()>;
    static void setVehicleCoordinateSource(VehicleCoordinateSource source);

    explicit TransformPositionController(QObject *parent = nullptr);

    Q_INVOKABLE void initValues();
    Q_INVOKABLE void setFromGeo();
    Q_INVOKABLE void setFromUTM();
    Q_INVOKABLE void setFromMGRS();
    Q_INVOKABLE void setFromVehicle();

    QGeoCoordinate coordinate() const { return _coordinate; }
    // The first valid coordinate is taken silently: only later changes flow
    // back to the page that handed it in.
    void setCoordinate(const QGeoCoordinate &coordinate);

    Fact *latitude() const { return _latitude; }
    Fact *longitude() const { return _longitude; }
    Fact *zone() const { return _zone; }
    Fact *hemisphere() const { return _hemisphere; }
    Fact *easting() const { return _easting; }
    Fact *northing() const { return _northing; }
    Fact *mgrs() const { return _mgrs; }
    Fact *offsetEast() const { return _offsetEast; }
    Fact *offsetNorth() const { return _offsetNorth; }
    Fact *offsetUp() const { return _offsetUp; }
    Fact *rotateDegreesCW() const { return _rotateDegreesCW; }

signals:
    void coordinateChanged(QGeoCoordinate coordinate);

private:
    Fact *_makeFact(const char *name);

    QGeoCoordinate _coordinate;
    Fact *_latitude;
    Fact *_longitude;
    Fact *_zone;
    Fact *_hemisphere;
    Fact *_easting;
    Fact *_northing;
    Fact *_mgrs;
    Fact *_offsetEast;
    Fact *_offsetNorth;
    Fact *_offsetUp;
    Fact *_rotateDegreesCW;
};
