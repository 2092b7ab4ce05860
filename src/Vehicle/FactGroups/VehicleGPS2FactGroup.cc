/*
 * Feeds the inherited receiver facts from GPS2_RAW and from integrity reports with id 1; the
 * override does not call the base handler, so GPS_RAW_INT never reaches these facts.
 */
#include "VehicleGPS2FactGroup.h"

#include "MAVLinkLib.h"

VehicleGPS2FactGroup::VehicleGPS2FactGroup(QObject *parent)
    : VehicleGPSFactGroup(parent)
{
    // Makes the inherited integrity handler accept only reports for id 1.
    _receiverIndex = 1;
}

void VehicleGPS2FactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_GPS2_RAW: {
        mavlink_gps2_raw_t raw;
        mavlink_msg_gps2_raw_decode(&message, &raw);
        _handleRawFix({raw.lat, raw.lon, raw.eph, raw.epv, raw.cog, raw.yaw, raw.fix_type, raw.satellites_visible});
        _setTelemetryAvailable();
        break;
    }
    case MAVLINK_MSG_ID_GNSS_INTEGRITY:
        _handleGnssIntegrity(message);
        break;
    default:
        break;
    }
}
