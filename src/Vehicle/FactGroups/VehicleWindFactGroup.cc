/*
 * Brings three wind messages to one form, a direction in degrees and speeds in metres per second.
 * WIND needs only its angle adjusted, WIND_COV gives a vector, and HIGH_LATENCY2 packs its values
 * into bytes.
 */
#include "VehicleWindFactGroup.h"

#include "MAVLinkLib.h"

#include <QtCore/QtMath>

#include <cmath>

VehicleWindFactGroup::VehicleWindFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/WindFact.json"), parent)
{
    for (Fact *fact : {&_directionFact, &_speedFact, &_verticalSpeedFact}) {
        _addFact(fact, fact->name());
        fact->setRawValue(qQNaN());
    }
}

// HIGH_LATENCY is left out on purpose: its airspeed byte is not a wind speed.
void VehicleWindFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_WIND: {
        mavlink_wind_t wind;
        mavlink_msg_wind_decode(&message, &wind);
        float direction = wind.direction;
        if (direction < 0) {
            // Gives one positive range for headings: -90 becomes 270.
            direction += 360;
        }
        _directionFact.setRawValue(direction);
        _speedFact.setRawValue(wind.speed);
        _verticalSpeedFact.setRawValue(wind.speed_z);
        break;
    }
    case MAVLINK_MSG_ID_WIND_COV: {
        mavlink_wind_cov_t wind;
        mavlink_msg_wind_cov_decode(&message, &wind);
        // With x north and y east, this argument order measures clockwise from north: x 3 and y -4
        // give about -53.1, then 306.9 below.
        float direction = std::atan2(wind.wind_y, wind.wind_x) * 57.29578f;
        if (direction < 0) {
            direction += 360;
        }
        // Horizontal part only, 5 for the vector above; squaring in double avoids float overflow.
        const float speed = float(std::sqrt(double(wind.wind_x) * wind.wind_x + double(wind.wind_y) * wind.wind_y));
        _directionFact.setRawValue(direction);
        _speedFact.setRawValue(speed);
        _verticalSpeedFact.setRawValue(wind.wind_z);
        break;
    }
    case MAVLINK_MSG_ID_HIGH_LATENCY2: {
        mavlink_high_latency2_t highLatency;
        mavlink_msg_high_latency2_decode(&message, &highLatency);
        // The byte holds half the heading, so 135 means 270 degrees.
        _directionFact.setRawValue(double(highLatency.wind_heading) * 2);
        // Sent in fifths: 42 gives 8.4. The vertical speed fact keeps its earlier value here.
        _speedFact.setRawValue(double(highLatency.windspeed) / 5);
        break;
    }
    default:
        return;
    }
    _setTelemetryAvailable();
}
