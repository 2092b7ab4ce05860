/*
 * Fills the Facts of one satellite receiver from raw fixes, high latency messages and integrity
 * reports. handleMessage decodes by message id, and the helpers scale the integers and turn "not
 * provided" markers into NaN. Integrity reports are filtered by _receiverIndex and announced with
 * gnssIntegrityReceived, which the aggregate group listens to. _handleRawFix and
 * _handleGnssIntegrity also serve the subclass for the second receiver.
 */
#include "VehicleGPSFactGroup.h"

#include "MAVLinkLib.h"
#include "Utilities/Geo/OBKGeo.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtCore/QtMath>

namespace {
// The marker is the largest value of the field's width, 65535 for 16 bits and 255 for 8, so the
// caller has to pass the matching one. With a divisor of 100, 120 gives 1.2 and 65535 gives NaN.
QVariant scaledOrNaN(uint32_t value, uint32_t notProvided, double divisor)
{
    return value == notProvided ? qQNaN() : value / divisor;
}
} // namespace

VehicleGPSFactGroup::VehicleGPSFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GPSFact.json"), parent)
{
    for (Fact *fact : {&_latFact, &_lonFact, &_mgrsFact, &_hdopFact, &_vdopFact, &_courseOverGroundFact, &_yawFact,
                       &_countFact, &_lockFact, &_systemErrorsFact, &_spoofingStateFact, &_jammingStateFact,
                       &_authenticationStateFact, &_correctionsQualityFact, &_systemQualityFact,
                       &_gnssSignalQualityFact, &_postProcessingQualityFact}) {
        _addFact(fact, fact->name());
    }
    // NaN means unknown; a starting 0 would read as a real position or a perfect dilution.
    for (Fact *fact : {&_latFact, &_lonFact, &_hdopFact, &_vdopFact, &_courseOverGroundFact}) {
        fact->setRawValue(qQNaN());
    }
    _mgrsFact.setRawValue(QString());
    // 255: no integrity report yet.
    for (Fact *fact : {&_spoofingStateFact, &_jammingStateFact, &_authenticationStateFact, &_correctionsQualityFact,
                       &_systemQualityFact, &_gnssSignalQualityFact, &_postProcessingQualityFact}) {
        fact->setRawValue(255);
    }
}

void VehicleGPSFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_GPS_RAW_INT: {
        mavlink_gps_raw_int_t raw;
        mavlink_msg_gps_raw_int_decode(&message, &raw);
        // The values go into RawFix by position, so their order matters; swapped latitude and
        // longitude would still compile.
        _handleRawFix({raw.lat, raw.lon, raw.eph, raw.epv, raw.cog, raw.yaw, raw.fix_type, raw.satellites_visible});
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY: {
        mavlink_high_latency_t highLatency;
        mavlink_msg_high_latency_decode(&message, &highLatency);
        _setPosition(highLatency.latitude, highLatency.longitude, highLatency.altitude_amsl);
        _countFact.setRawValue(0);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency;
        mavlink_msg_high_latency2_decode(&message, &highLatency);
        _setPosition(highLatency.latitude, highLatency.longitude, highLatency.altitude);
        _countFact.setRawValue(0);
        // Eight-bit field in tenths: 15 gives 1.5, and 255 means not provided.
        _hdopFact.setRawValue(scaledOrNaN(highLatency.eph, 255, 10));
        _vdopFact.setRawValue(scaledOrNaN(highLatency.epv, 255, 10));
        break;
    }
    case MAVLINK_MSG_ID_GNSS_INTEGRITY:
        _handleGnssIntegrity(message);
        // Returns instead of breaking, so an integrity report does not reach
        // _setTelemetryAvailable.
        return;
    default:
        return;
    }
    _setTelemetryAvailable();
}

void VehicleGPSFactGroup::_setPosition(int32_t lat, int32_t lon, double altitude)
{
    // The integers count 1e-7 degrees: 475000000 is 47.5°.
    _latFact.setRawValue(lat * 1e-7);
    _lonFact.setRawValue(lon * 1e-7);
    _mgrsFact.setRawValue(OBKGeo::convertGeoToMgrs(QGeoCoordinate(lat * 1e-7, lon * 1e-7, altitude)));
}

void VehicleGPSFactGroup::_handleRawFix(const RawFix &fix)
{
    _latFact.setRawValue(fix.lat * 1e-7);
    _lonFact.setRawValue(fix.lon * 1e-7);
    _mgrsFact.setRawValue(OBKGeo::convertGeoToMgrs(QGeoCoordinate(fix.lat * 1e-7, fix.lon * 1e-7)));
    // 255 means the number of satellites is unknown and is shown as 0.
    _countFact.setRawValue(fix.satellitesVisible == 255 ? 0 : fix.satellitesVisible);
    // Hundredths here, not the tenths of HIGH_LATENCY2.
    _hdopFact.setRawValue(scaledOrNaN(fix.eph, 65535, 100));
    _vdopFact.setRawValue(scaledOrNaN(fix.epv, 65535, 100));
    _courseOverGroundFact.setRawValue(scaledOrNaN(fix.cog, 65535, 100));
    _yawFact.setRawValue(scaledOrNaN(fix.yaw, 65535, 100));
    _lockFact.setRawValue(fix.fixType);
}

void VehicleGPSFactGroup::_handleGnssIntegrity(const mavlink_message_t &message)
{
    mavlink_gnss_integrity_t integrity;
    mavlink_msg_gnss_integrity_decode(&message, &integrity);
    // Both receivers report through the same message, so without this check each group would take
    // over the other's states.
    if (integrity.id != _receiverIndex) {
        return;
    }
    _systemErrorsFact.setRawValue(integrity.system_errors);
    _spoofingStateFact.setRawValue(integrity.spoofing_state);
    _jammingStateFact.setRawValue(integrity.jamming_state);
    _authenticationStateFact.setRawValue(integrity.authentication_state);
    _correctionsQualityFact.setRawValue(integrity.corrections_quality);
    _systemQualityFact.setRawValue(integrity.system_status_summary);
    _gnssSignalQualityFact.setRawValue(integrity.gnss_signal_quality);
    _postProcessingQualityFact.setRawValue(integrity.post_processing_quality);
    // Emitted after all Facts are written, because the aggregate's slot reads the states straight
    // from them.
    emit gnssIntegrityReceived();
}
