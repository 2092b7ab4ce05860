/*
 * Builds a GGA position sentence: makeGga() formats both angles with formatDegreesMinutes(),
 * stamps the time and closes the text with checksum(). The functions keep no state.
 */
#include "NTRIPNmea.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QDateTime>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

OBK_LOGGING_CATEGORY(NTRIPNmeaLog, "GPS.NTRIPNmea")

namespace NTRIPNmea {

quint8 checksum(QByteArrayView body)
{
    quint8 sum = 0;
    for (const char c : body) {
        sum ^= quint8(c);
    }
    return sum;
}

QByteArray formatDegreesMinutes(double value, bool isLatitude)
{
    const double magnitude = std::fabs(value);
    int degrees = int(magnitude);
    // Rounded to four decimals before the carry test, since 59.99996 would otherwise print as
    // 60.0000: 47.9999999 becomes 48 degrees and 00.0000 minutes.
    double minutes = std::trunc((magnitude - degrees) * 60.0 * 10000.0 + 0.5) / 10000.0;
    if (minutes >= 60.0) {
        minutes -= 60.0;
        degrees += 1;
    }
    QByteArray minutesText = QByteArray::number(minutes, 'f', 4);
    // Both parts are zero-padded to a fixed width: a longitude of 8.125 gives 8 degrees and 7.5
    // minutes, hence "00807.5000".
    if (minutes < 10.0) {
        minutesText.prepend('0');
    }
    return QByteArray::number(degrees).rightJustified(isLatitude ? 2 : 3, '0') + minutesText;
}

QByteArray makeGga(const QGeoCoordinate &coordinate, double altitude)
{
    const QByteArray time = OBKClock::nowUtc().toUTC().time().toString(QStringLiteral("hhmmss")).toLatin1();
    const double latitude = coordinate.latitude();
    const double longitude = coordinate.longitude();
    // Holds just the characters between '$' and '*', the span the checksum covers.
    const QByteArray body = "GPGGA," + time + ',' + formatDegreesMinutes(latitude, true) + ',' + (latitude >= 0 ? "N" : "S")
                            + ',' + formatDegreesMinutes(longitude, false) + ',' + (longitude >= 0 ? "E" : "W")
                            + ",1,12,1.0," + QByteArray::number(altitude, 'f', 1) + ",M,0.0,M,,";
    return '$' + body + '*' + QByteArray::number(checksum(body), 16).rightJustified(2, '0').toUpper() + "\r\n";
}

} // namespace NTRIPNmea
