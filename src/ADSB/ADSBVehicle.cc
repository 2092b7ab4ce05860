/*
 * Keeps the current state of one aircraft and limits how often reports change it. A report is
 * first merged into a pending record, which is applied at once when the throttle allows it or the
 * alert changes, and otherwise waits for a later report or for an outside call of applyPending.
 * Applying compares the flagged fields with the current values and emits change signals just for
 * those that differ. A field whose flag is not set is left alone at both steps.
 */
#include "ADSBVehicle.h"

#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

OBK_LOGGING_CATEGORY(ADSBVehicleLog, "ADSB.ADSBVehicle")

ADSBVehicle::ADSBVehicle(const ADSB::VehicleInfo_t &vehicleInfo, QObject *parent)
    : QObject(parent)
    , _icaoAddress(vehicleInfo.icaoAddress)
{
    // _appliedMsecs is still -1 here, so the first report is applied without waiting.
    update(vehicleInfo);
}

void ADSBVehicle::_merge(ADSB::VehicleInfo_t &into, const ADSB::VehicleInfo_t &from)
{
    // Position and altitude share one QGeoCoordinate but have separate flags. Copying it whole
    // would let a report without altitude wipe one that is already pending.
    if (from.availableFlags & ADSB::LocationAvailable) {
        into.location.setLatitude(from.location.latitude());
        into.location.setLongitude(from.location.longitude());
    }
    if (from.availableFlags & ADSB::AltitudeAvailable) {
        into.location.setAltitude(from.location.altitude());
    }
    if (from.availableFlags & ADSB::HeadingAvailable) {
        into.heading = from.heading;
    }
    if (from.availableFlags & ADSB::VelocityAvailable) {
        into.velocity = from.velocity;
    }
    if (from.availableFlags & ADSB::CallsignAvailable) {
        into.callsign = from.callsign;
    }
    if (from.availableFlags & ADSB::SquawkAvailable) {
        into.squawk = from.squawk;
    }
    if (from.availableFlags & ADSB::VerticalVelAvailable) {
        into.verticalVel = from.verticalVel;
    }
    if (from.availableFlags & ADSB::AlertAvailable) {
        into.alert = from.alert;
    }
    // Flags add up over the merged reports: 0x03 pending and 0x0C arriving give 0x0F.
    into.availableFlags |= from.availableFlags;
}

void ADSBVehicle::update(const ADSB::VehicleInfo_t &vehicleInfo)
{
    if (vehicleInfo.icaoAddress != _icaoAddress) {
        qCWarning(ADSBVehicleLog) << "ICAO address mismatch expected:" << _icaoAddress << "actual:" << vehicleInfo.icaoAddress;
        return;
    }
    qCDebug(ADSBVehicleLog) << "Updating"
                            << QStringLiteral("%1 Flags: %2").arg(_icaoAddress, 0, 16).arg(vehicleInfo.availableFlags, 0, 2);
    const qint64 now = OBKClock::nowMsecs();
    // Set even when the report is then held back, because the manager's expiry goes by the last
    // report and not by the last applied change.
    _lastUpdateMsecs = now;
    _merge(_pending, vehicleInfo);
    // Compared with the applied alert, not the pending one. The merge has already happened, so an
    // alert change takes the other waiting fields along.
    const bool alertChange = (vehicleInfo.availableFlags & ADSB::AlertAvailable) && vehicleInfo.alert != _alert;
    // After applying at 5000 ms, a report at 5999 waits and one at 6000 is applied.
    if (!alertChange && _appliedMsecs >= 0 && now - _appliedMsecs < kThrottleMsecs) {
        return;
    }
    applyPending();
}

void ADSBVehicle::applyPending()
{
    if (_pending.availableFlags == 0) {
        return;
    }
    const qint64 now = OBKClock::nowMsecs();
    _appliedMsecs = now;
    ADSB::VehicleInfo_t info = _pending;
    // Emptied before _apply emits its signals, so a handler that calls back into this object does
    // not apply the same data twice.
    _pending = ADSB::VehicleInfo_t();
    _apply(info);
}

void ADSBVehicle::_apply(const ADSB::VehicleInfo_t &info)
{
    if (info.availableFlags & ADSB::LocationAvailable) {
        if (!fuzzyCompareDoubles(info.location.latitude(), _coordinate.latitude())
            || !fuzzyCompareDoubles(info.location.longitude(), _coordinate.longitude())) {
            // Both parts are set before the signal, so a handler does not see a new latitude with
            // an old longitude.
            _coordinate.setLatitude(info.location.latitude());
            _coordinate.setLongitude(info.location.longitude());
            emit coordinateChanged();
        }
    }
    if ((info.availableFlags & ADSB::AltitudeAvailable) && !fuzzyCompareDoubles(info.location.altitude(), _coordinate.altitude())) {
        _coordinate.setAltitude(info.location.altitude());
        emit altitudeChanged();
    }
    if ((info.availableFlags & ADSB::HeadingAvailable) && !fuzzyCompareDoubles(info.heading, _heading)) {
        _heading = info.heading;
        emit headingChanged();
    }
    if ((info.availableFlags & ADSB::VelocityAvailable) && !fuzzyCompareDoubles(info.velocity, _velocity)) {
        _velocity = info.velocity;
        emit velocityChanged();
    }
    if ((info.availableFlags & ADSB::CallsignAvailable) && info.callsign != _callsign) {
        _callsign = info.callsign;
        emit callsignChanged();
    }
    if ((info.availableFlags & ADSB::SquawkAvailable) && info.squawk != _squawk) {
        _squawk = info.squawk;
        emit squawkChanged();
    }
    if ((info.availableFlags & ADSB::VerticalVelAvailable) && !fuzzyCompareDoubles(info.verticalVel, _verticalVel)) {
        _verticalVel = info.verticalVel;
        emit verticalVelChanged();
    }
    if ((info.availableFlags & ADSB::AlertAvailable) && info.alert != _alert) {
        _alert = info.alert;
        emit alertChanged();
    }
}
