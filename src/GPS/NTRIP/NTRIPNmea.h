#pragma once

#include <QtCore/QByteArray>

class QGeoCoordinate;

// NMEA sentence helpers shared by the NTRIP client.
namespace NTRIPNmea {

// XOR of every byte.
quint8 checksum(QByteArrayView body);
// DDMM.MMMM for a latitude, DDDMM.MMMM for a longitude; the sign is the caller's.
QByteArray formatDegreesMinutes(double value, bool isLatitude);
// One GGA sentence at the program clock's UTC time, with its checksum and CR LF.
QByteArray makeGga(const QGeoCoordinate &coordinate, double altitude);

} // namespace NTRIPNmea
