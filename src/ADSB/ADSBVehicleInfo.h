#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

namespace ADSB {

enum AvailableFlag : quint32 {
    LocationAvailable = 0x01,
    AltitudeAvailable = 0x02,
    HeadingAvailable = 0x04,
    VelocityAvailable = 0x08,
    CallsignAvailable = 0x10,
    SquawkAvailable = 0x20,
    VerticalVelAvailable = 0x40,
    AlertAvailable = 0x80,
};

// One report about one aircraft: only the fields named in availableFlags carry data.
struct VehicleInfo_t
{
    quint32 availableFlags = 0;
    quint32 icaoAddress = 0;
    QString callsign;
    QGeoCoordinate location;
    double heading = 0.0;
    quint16 squawk = 0;
    double velocity = 0.0;
    double verticalVel = 0.0;
    bool alert = false;
};

} // namespace ADSB

Q_DECLARE_METATYPE(ADSB::VehicleInfo_t)
