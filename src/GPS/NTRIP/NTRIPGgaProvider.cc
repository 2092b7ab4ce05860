/*
 * Sends the caster a GGA sentence on a timer, built from the selected position source. start()
 * takes the transport, sends at once and then polls every second until a position turns up or five
 * tries have failed; after that the configured interval applies. Sources are functions in a table
 * keyed by number, which sendGga() fills with the built-in ones wherever setProvider() has not put
 * another. The reported source name is that of the last sentence sent, and start() and stop()
 * clear it.
 */
#include "NTRIPGgaProvider.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "GPS/GPSManager.h"
#include "GPS/GPSRTKFactGroup.h"
#include "GPS/GPSRtk.h"
#include "NTRIPNmea.h"
#include "NTRIPTransport.h"
#include "PositionManager/OBKPositionManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <cmath>

OBK_LOGGING_CATEGORY(NTRIPGgaProviderLog, "GPS.NTRIPGgaProvider")

NTRIPGgaProvider::NTRIPGgaProvider(QObject *parent)
    : QObject(parent)
    , _timer(new OBKTimer(this))
{
    _timer->setInterval(5000);
    (void) connect(_timer, &OBKTimer::timeout, this, &NTRIPGgaProvider::sendGga);
}

bool NTRIPGgaProvider::coordinateUsable(double latitude, double longitude)
{
    // Zero latitude or zero longitude alone passes; only the pair 0, 0 is refused. The limits
    // themselves, 90 and 180, are allowed, and isfinite() keeps out NaN.
    return std::isfinite(latitude) && std::isfinite(longitude) && !(latitude == 0.0 && longitude == 0.0)
           && std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0;
}

namespace {

// The position in a fact group's latitude and longitude facts, or none while either is missing or
// unusable.
NTRIPGgaProvider::PositionResult positionFromFacts(const Fact *lat, const Fact *lon, double altitude, const QString &source)
{
    if (!lat || !lon) {
        return {};
    }
    const double latitude = lat->rawValue().toDouble();
    const double longitude = lon->rawValue().toDouble();
    if (!NTRIPGgaProvider::coordinateUsable(latitude, longitude)) {
        return {};
    }
    // The altitude may be NaN here: the coordinate is still valid without it, and sendGga() puts 0
    // in its place.
    return {QGeoCoordinate(latitude, longitude, altitude), source};
}

} // namespace

void NTRIPGgaProvider::start(NTRIPTransport *transport)
{
    _transport = transport;
    _misses = 0;
    _clearSource();
    _normalInterval = false;
    _timer->setInterval(kFastIntervalMsecs);
    // Has to follow the fast interval set above, since it may already switch the timer to the
    // normal one: with a position at hand the one-second phase is skipped.
    sendGga();
    _timer->start();
}

void NTRIPGgaProvider::stop()
{
    _timer->stop();
    // Without a transport, a later sendGga() returns at once.
    _transport.clear();
    _clearSource();
}

void NTRIPGgaProvider::_clearSource()
{
    if (!_source.isEmpty()) {
        _source.clear();
        emit sourceChanged(_source);
    }
}

void NTRIPGgaProvider::_onPositionSourceChanged(Fact *fact)
{
    // Takes effect at the next sendGga(), which looks the number up in the table.
    _selected = int(fact->rawValue().toUInt());
}

void NTRIPGgaProvider::_onIntervalChanged(Fact *fact)
{
    const uint seconds = fact->rawValue().toUInt();
    // Zero would make the timer fire without pause, so it falls back to 5000 ms; 10 seconds gives
    // 10000.
    _intervalMsecs = seconds == 0 ? 5000 : qint64(seconds) * 1000;
    // During the fast phase the new value is only stored; sendGga() applies it when that phase
    // ends.
    if (_normalInterval) {
        _timer->setInterval(int(_intervalMsecs));
    }
}

void NTRIPGgaProvider::_addBuiltInProviders()
{
    // The contains() tests keep a replacement from setProvider() in place. Each function looks up
    // its objects when called, so a change of active vehicle needs no new entry.
    if (!_providers.contains(VehicleGPS)) {
        _providers.insert(VehicleGPS, [] {
            Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
            FactGroup *gps = vehicle ? vehicle->gpsFactGroup() : nullptr;
            if (!gps) {
                return PositionResult{};
            }
            // Latitude and longitude come from the GPS facts, the altitude from the vehicle's own
            // coordinate.
            return positionFromFacts(gps->getFact(QStringLiteral("lat")), gps->getFact(QStringLiteral("lon")),
                                     vehicle->coordinate().altitude(), QStringLiteral("Vehicle GPS"));
        });
    }
    if (!_providers.contains(VehicleEKF)) {
        _providers.insert(VehicleEKF, [] {
            Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
            const QGeoCoordinate coordinate = vehicle ? vehicle->coordinate() : QGeoCoordinate();
            if (!coordinate.isValid() || !coordinateUsable(coordinate.latitude(), coordinate.longitude())) {
                return PositionResult{};
            }
            return PositionResult{coordinate, QStringLiteral("Vehicle EKF")};
        });
    }
    if (!_providers.contains(RTKBase)) {
        _providers.insert(RTKBase, [] {
            GPSRtk *rtk = GPSManager::instance()->gpsRtk();
            FactGroup *base = rtk ? rtk->gpsRtkFactGroup() : nullptr;
            Fact *valid = base ? base->getFact(QStringLiteral("valid")) : nullptr;
            // The base facts count only while "valid" is true, whatever numbers they hold.
            if (!valid || !valid->rawValue().toBool()) {
                return PositionResult{};
            }
            const Fact *alt = base->getFact(QStringLiteral("currentAltitude"));
            return positionFromFacts(base->getFact(QStringLiteral("currentLatitude")), base->getFact(QStringLiteral("currentLongitude")),
                                     alt ? alt->rawValue().toDouble() : 0.0, QStringLiteral("RTK Base"));
        });
    }
    if (!_providers.contains(GCSPosition)) {
        _providers.insert(GCSPosition, [] {
            OBKPositionManager *positions = OBKPositionManager::instance();
            const QGeoCoordinate coordinate = positions ? positions->gcsPosition() : QGeoCoordinate();
            if (!coordinate.isValid() || !coordinateUsable(coordinate.latitude(), coordinate.longitude())) {
                return PositionResult{};
            }
            return PositionResult{coordinate, QStringLiteral("GCS Position")};
        });
    }
}

void NTRIPGgaProvider::sendGga()
{
    if (!_transport) {
        return;
    }
    _addBuiltInProviders();
    PositionResult result;
    // A chosen source is binding: when it has no position or no table entry, nothing is sent and
    // no other source steps in.
    if (_selected != Auto) {
        if (_providers.contains(_selected)) {
            result = _providers.value(_selected)();
        }
    } else {
        // Tries sources 1 to 4 in enum order and stops at the first valid position. A number
        // beyond GCSPosition is used only when selected.
        for (int source = VehicleGPS; source <= GCSPosition && !result.coordinate.isValid(); ++source) {
            result = _providers.value(source)();
        }
    }
    if (!result.coordinate.isValid()) {
        ++_misses;
        // With tries at 0, 1, 2, 3 and 4 seconds, the fifth miss ends the fast phase. It does not
        // come back until the next start().
        if (_misses >= kFastMisses && !_normalInterval) {
            _normalInterval = true;
            _timer->setInterval(int(_intervalMsecs));
        }
        return;
    }
    _misses = 0;
    if (!_normalInterval) {
        _normalInterval = true;
        _timer->setInterval(int(_intervalMsecs));
    }
    const double altitude = std::isfinite(result.coordinate.altitude()) ? result.coordinate.altitude() : 0.0;
    _transport->sendNMEA(NTRIPNmea::makeGga(result.coordinate, altitude));
    if (!result.source.isEmpty() && result.source != _source) {
        _source = result.source;
        emit sourceChanged(_source);
    }
}
