/*
 * Holds the vehicle's telemetry as Fact members and offers them to QML as constant pointers whose
 * values change underneath. Messages enter through handleMessage, which picks one private decoder;
 * RC signal strength enters through updateRcRssi. The decoders share the few state fields at the
 * head of the data members, so what one message yields can depend on those before it. Facts such
 * as the distance to home are not written by these decoders; the members are protected so that a
 * derived class can fill them.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// The vehicle's own telemetry: attitude, speeds, altitudes and the values the vehicle derives
// (distances, headings, times). Vehicle derives from it.
class VehicleFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *roll READ roll CONSTANT)
    Q_PROPERTY(Fact *pitch READ pitch CONSTANT)
    Q_PROPERTY(Fact *heading READ heading CONSTANT)
    Q_PROPERTY(Fact *rollRate READ rollRate CONSTANT)
    Q_PROPERTY(Fact *pitchRate READ pitchRate CONSTANT)
    Q_PROPERTY(Fact *yawRate READ yawRate CONSTANT)
    Q_PROPERTY(Fact *groundSpeed READ groundSpeed CONSTANT)
    Q_PROPERTY(Fact *airSpeed READ airSpeed CONSTANT)
    Q_PROPERTY(Fact *airSpeedSetpoint READ airSpeedSetpoint CONSTANT)
    Q_PROPERTY(Fact *climbRate READ climbRate CONSTANT)
    Q_PROPERTY(Fact *altitudeRelative READ altitudeRelative CONSTANT)
    Q_PROPERTY(Fact *altitudeAMSL READ altitudeAMSL CONSTANT)
    Q_PROPERTY(Fact *altitudeAboveTerr READ altitudeAboveTerr CONSTANT)
    Q_PROPERTY(Fact *altitudeTuning READ altitudeTuning CONSTANT)
    Q_PROPERTY(Fact *altitudeTuningSetpoint READ altitudeTuningSetpoint CONSTANT)
    Q_PROPERTY(Fact *xTrackError READ xTrackError CONSTANT)
    Q_PROPERTY(Fact *rangeFinderDist READ rangeFinderDist CONSTANT)
    Q_PROPERTY(Fact *flightDistance READ flightDistance CONSTANT)
    Q_PROPERTY(Fact *distanceToHome READ distanceToHome CONSTANT)
    Q_PROPERTY(Fact *timeToHome READ timeToHome CONSTANT)
    Q_PROPERTY(Fact *missionItemIndex READ missionItemIndex CONSTANT)
    Q_PROPERTY(Fact *headingToNextWP READ headingToNextWP CONSTANT)
    Q_PROPERTY(Fact *distanceToNextWP READ distanceToNextWP CONSTANT)
    Q_PROPERTY(Fact *headingToHome READ headingToHome CONSTANT)
    Q_PROPERTY(Fact *headingFromHome READ headingFromHome CONSTANT)
    Q_PROPERTY(Fact *headingFromGCS READ headingFromGCS CONSTANT)
    Q_PROPERTY(Fact *distanceToGCS READ distanceToGCS CONSTANT)
    Q_PROPERTY(Fact *hobbs READ hobbs CONSTANT)
    Q_PROPERTY(Fact *throttlePct READ throttlePct CONSTANT)
    Q_PROPERTY(Fact *imuTemp READ imuTemp CONSTANT)
    Q_PROPERTY(Fact *rcRSSI READ rcRSSI CONSTANT)

public:
    // Registers the Facts with the group and sets the starting values of hobbs and rcRSSI.
    explicit VehicleFactGroup(QObject *parent = nullptr);

    // The accessors return addresses of members: never null, owned by this object, and valid only
    // while it lives.
    Fact *roll() { return &_rollFact; }
    Fact *pitch() { return &_pitchFact; }
    // Whole degrees counted from 0 upward, unlike roll and pitch, which keep their sign and
    // fraction.
    Fact *heading() { return &_headingFact; }
    Fact *rollRate() { return &_rollRateFact; }
    Fact *pitchRate() { return &_pitchRateFact; }
    Fact *yawRate() { return &_yawRateFact; }
    Fact *groundSpeed() { return &_groundSpeedFact; }
    Fact *airSpeed() { return &_airSpeedFact; }
    Fact *airSpeedSetpoint() { return &_airSpeedSetpointFact; }
    Fact *climbRate() { return &_climbRateFact; }
    Fact *altitudeRelative() { return &_altitudeRelativeFact; }
    Fact *altitudeAMSL() { return &_altitudeAMSLFact; }
    Fact *altitudeAboveTerr() { return &_altitudeAboveTerrFact; }
    // Height relative to the first VFR_HUD sample, so it starts at 0 and is neither the AMSL nor
    // the home-relative altitude.
    Fact *altitudeTuning() { return &_altitudeTuningFact; }
    // Derived from altitudeTuning and the reported error, so both share the same zero point and
    // can be plotted together.
    Fact *altitudeTuningSetpoint() { return &_altitudeTuningSetpointFact; }
    Fact *xTrackError() { return &_xTrackErrorFact; }
    Fact *rangeFinderDist() { return &_rangeFinderDistFact; }
    Fact *flightDistance() { return &_flightDistanceFact; }
    Fact *flightTime() { return &_flightTimeFact; }
    Fact *distanceToHome() { return &_distanceToHomeFact; }
    // Distance to home divided by ground speed: 500 m at 10 m/s gives 50 s. It is recomputed on
    // VFR_HUD, not when the distance changes.
    Fact *timeToHome() { return &_timeToHomeFact; }
    Fact *missionItemIndex() { return &_missionItemIndexFact; }
    Fact *headingToNextWP() { return &_headingToNextWPFact; }
    Fact *distanceToNextWP() { return &_distanceToNextWPFact; }
    Fact *headingToHome() { return &_headingToHomeFact; }
    Fact *headingFromHome() { return &_headingFromHomeFact; }
    Fact *headingFromGCS() { return &_headingFromGCSFact; }
    Fact *distanceToGCS() { return &_distanceToGCSFact; }
    Fact *hobbs() { return &_hobbsFact; }
    Fact *throttlePct() { return &_throttlePctFact; }
    Fact *imuTemp() { return &_imuTempFact; }
    // A smoothed 0 to 100 %, or 255 for no signal; check for 255 before using it as a percentage.
    Fact *rcRSSI() { return &_rcRSSIFact; }

    // The vehicle pointer is used only for the two attitude messages, to compare the sender's ids,
    // and must be valid for them. Message ids without a decoder are ignored.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

    // An RC receiver RSSI sample, 0 to 100 %; above 100 means no signal.
    void updateRcRssi(uint8_t rssi);

    // Once ALTITUDE arrived, the position messages leave the altitudes to it.
    bool altitudeMessageSeen() const { return _altitudeMessageAvailable; }

    // Single precision and in radians, whereas the attitude Facts hold degrees.
    struct Euler {
        float roll;
        float pitch;
        float yaw;
    };
    // Radians, from a (w, x, y, z) quaternion.
    static Euler quaternionToEuler(float w, float x, float y, float z);

private:
    // Uses only the temperature of the message; the inertial readings are not stored.
    void _handleRawImu(const mavlink_message_t &message);
    // Ignored when the sender is not the vehicle's autopilot or once quaternions are being
    // received.
    void _handleAttitude(Vehicle *vehicle, const mavlink_message_t &message);
    // Writes the body rates as well as the attitude, and applies the sender's offset rotation
    // first if there is one.
    void _handleAttitudeQuaternion(Vehicle *vehicle, const mavlink_message_t &message);
    // Needs the altitude and air speed from an earlier VFR_HUD, because the message gives only the
    // errors against them.
    void _handleNavControllerOutput(const mavlink_message_t &message);
    // Sets the zero of the tuning altitude on its first call, so it has to come before setpoints
    // are meaningful.
    void _handleVfrHud(const mavlink_message_t &message);
    void _handleAltitude(const mavlink_message_t &message);
    // A NaN distance is stored as 0.
    void _handleRangefinder(const mavlink_message_t &message);
    // Takes radians, stores degrees. Both attitude decoders end here, so wrapping and heading
    // range are the same for either source.
    void _setAttitude(double roll, double pitch, double yaw);

protected:
    // NaN until the first VFR_HUD altitude arrives. Setting it back to NaN would make the next
    // sample the new zero.
    float _altitudeTuningOffset;
    // Set by the first ALTITUDE message; the decoders here do not clear it.
    bool _altitudeMessageAvailable = false;
    // While true, ATTITUDE is ignored. It is set only by a quaternion from the autopilot itself.
    bool _receivingAttitudeQuaternion = false;
    // Running average behind rcRSSI, kept as a double so that small steps are not lost to
    // rounding. 255 means no sample yet, a value the average cannot reach because samples above
    // 100 are turned away.
    double _rcRssiSmoothed = 255.0;

    Fact _rollFact{0, QStringLiteral("roll"), FactMetaData::valueTypeDouble};
    Fact _pitchFact{0, QStringLiteral("pitch"), FactMetaData::valueTypeDouble};
    Fact _headingFact{0, QStringLiteral("heading"), FactMetaData::valueTypeDouble};
    Fact _rollRateFact{0, QStringLiteral("rollRate"), FactMetaData::valueTypeDouble};
    Fact _pitchRateFact{0, QStringLiteral("pitchRate"), FactMetaData::valueTypeDouble};
    Fact _yawRateFact{0, QStringLiteral("yawRate"), FactMetaData::valueTypeDouble};
    Fact _groundSpeedFact{0, QStringLiteral("groundSpeed"), FactMetaData::valueTypeDouble};
    Fact _airSpeedFact{0, QStringLiteral("airSpeed"), FactMetaData::valueTypeDouble};
    Fact _airSpeedSetpointFact{0, QStringLiteral("airSpeedSetpoint"), FactMetaData::valueTypeDouble};
    Fact _climbRateFact{0, QStringLiteral("climbRate"), FactMetaData::valueTypeDouble};
    Fact _altitudeRelativeFact{0, QStringLiteral("altitudeRelative"), FactMetaData::valueTypeDouble};
    Fact _altitudeAMSLFact{0, QStringLiteral("altitudeAMSL"), FactMetaData::valueTypeDouble};
    Fact _altitudeAboveTerrFact{0, QStringLiteral("altitudeAboveTerr"), FactMetaData::valueTypeDouble};
    Fact _altitudeTuningFact{0, QStringLiteral("altitudeTuning"), FactMetaData::valueTypeDouble};
    Fact _altitudeTuningSetpointFact{0, QStringLiteral("altitudeTuningSetpoint"), FactMetaData::valueTypeDouble};
    Fact _xTrackErrorFact{0, QStringLiteral("xTrackError"), FactMetaData::valueTypeDouble};
    Fact _rangeFinderDistFact{0, QStringLiteral("rangeFinderDist"), FactMetaData::valueTypeFloat};
    Fact _flightDistanceFact{0, QStringLiteral("flightDistance"), FactMetaData::valueTypeDouble};
    Fact _flightTimeFact{0, QStringLiteral("flightTime"), FactMetaData::valueTypeElapsedTimeInSeconds};
    // Read by the VFR_HUD decoder for the time to home; while it is NaN that time is not updated.
    Fact _distanceToHomeFact{0, QStringLiteral("distanceToHome"), FactMetaData::valueTypeDouble};
    Fact _timeToHomeFact{0, QStringLiteral("timeToHome"), FactMetaData::valueTypeDouble};
    Fact _missionItemIndexFact{0, QStringLiteral("missionItemIndex"), FactMetaData::valueTypeUint16};
    Fact _headingToNextWPFact{0, QStringLiteral("headingToNextWP"), FactMetaData::valueTypeDouble};
    Fact _distanceToNextWPFact{0, QStringLiteral("distanceToNextWP"), FactMetaData::valueTypeDouble};
    Fact _headingToHomeFact{0, QStringLiteral("headingToHome"), FactMetaData::valueTypeDouble};
    Fact _headingFromHomeFact{0, QStringLiteral("headingFromHome"), FactMetaData::valueTypeDouble};
    Fact _headingFromGCSFact{0, QStringLiteral("headingFromGCS"), FactMetaData::valueTypeDouble};
    Fact _distanceToGCSFact{0, QStringLiteral("distanceToGCS"), FactMetaData::valueTypeDouble};
    // A string, because the display is formatted text and starts out as dashes.
    Fact _hobbsFact{0, QStringLiteral("hobbs"), FactMetaData::valueTypeString};
    Fact _throttlePctFact{0, QStringLiteral("throttlePct"), FactMetaData::valueTypeUint16};
    // Signed, so temperatures below zero can be held, in whole degrees.
    Fact _imuTempFact{0, QStringLiteral("imuTemp"), FactMetaData::valueTypeInt16};
    // Eight bits are enough for 0 to 100 and the marker 255.
    Fact _rcRSSIFact{0, QStringLiteral("rcRSSI"), FactMetaData::valueTypeUint8};
};
