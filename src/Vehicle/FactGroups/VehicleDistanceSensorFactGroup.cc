/*
 * Sorts DISTANCE_SENSOR messages by the direction the sensor faces and stores each reading in the
 * fact for that direction. Other messages leave the group untouched.
 */
#include "VehicleDistanceSensorFactGroup.h"

#include "MAVLinkLib.h"

VehicleDistanceSensorFactGroup::VehicleDistanceSensorFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/DistanceSensorFact.json"), parent)
{
    for (Fact *fact : {&_rotationNoneFact, &_rotationYaw45Fact, &_rotationYaw90Fact, &_rotationYaw135Fact,
                       &_rotationYaw180Fact, &_rotationYaw225Fact, &_rotationYaw270Fact, &_rotationYaw315Fact,
                       &_rotationPitch90Fact, &_rotationPitch270Fact, &_minDistanceFact, &_maxDistanceFact}) {
        _addFact(fact, fact->name());
    }
}

void VehicleDistanceSensorFactGroup::handleMessage(Vehicle *, const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_DISTANCE_SENSOR) {
        return;
    }
    mavlink_distance_sensor_t sensor;
    mavlink_msg_distance_sensor_decode(&message, &sensor);

    Fact *orientationFact = nullptr;
    switch (sensor.orientation) {
    case MAV_SENSOR_ROTATION_NONE: orientationFact = &_rotationNoneFact; break;
    case MAV_SENSOR_ROTATION_YAW_45: orientationFact = &_rotationYaw45Fact; break;
    case MAV_SENSOR_ROTATION_YAW_90: orientationFact = &_rotationYaw90Fact; break;
    case MAV_SENSOR_ROTATION_YAW_135: orientationFact = &_rotationYaw135Fact; break;
    case MAV_SENSOR_ROTATION_YAW_180: orientationFact = &_rotationYaw180Fact; break;
    case MAV_SENSOR_ROTATION_YAW_225: orientationFact = &_rotationYaw225Fact; break;
    case MAV_SENSOR_ROTATION_YAW_270: orientationFact = &_rotationYaw270Fact; break;
    case MAV_SENSOR_ROTATION_YAW_315: orientationFact = &_rotationYaw315Fact; break;
    case MAV_SENSOR_ROTATION_PITCH_90: orientationFact = &_rotationPitch90Fact; break;
    case MAV_SENSOR_ROTATION_PITCH_270: orientationFact = &_rotationPitch270Fact; break;
    // An orientation without a fact of its own leaves the pointer null, and its reading is
    // dropped.
    default: break;
    }
    if (orientationFact) {
        // The message carries whole centimetres and the facts hold metres; dividing by 100.0 and
        // not 100 keeps the fraction, so 250 gives 2.5 and not 2.
        orientationFact->setRawValue(sensor.current_distance / 100.0);
    }
    // The limits are written for any orientation, even one dropped above, so they belong to the
    // sensor that reported last.
    _minDistanceFact.setRawValue(sensor.min_distance / 100.0);
    _maxDistanceFact.setRawValue(sensor.max_distance / 100.0);
    _setTelemetryAvailable();
}
