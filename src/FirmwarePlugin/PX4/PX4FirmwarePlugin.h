/*
 * Ties the general firmware interface to PX4: mode names, parameter metadata, version checks and
 * guided flight. The mode-name getters share one path, looking up a custom-mode constant in the
 * table _modeEnumToString, so the names they return and the modes they stand for stay in step.
 * Methods that concern one vehicle take it as an argument, since the same plug-in object serves
 * several vehicles. Two private helpers cover sequences whose second step must wait for the first:
 * a pause followed by an altitude change, and a mode change followed by arming.
 */
#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Vehicle/VehicleTypes.h"

// The plug-in of every PX4 vehicle (autopilot 12), shared by all of them: the
// PX4 custom-mode encoding and mode table, capabilities per vehicle class, the
// too-old-firmware notice, mission commands, resources and the guided actions.
class PX4FirmwarePlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    explicit PX4FirmwarePlugin(QObject *parent = nullptr);
    ~PX4FirmwarePlugin() override;

    // Custom modes: main mode in bits 16-23, sub mode in bits 24-31.
    static constexpr uint32_t manualCustomMode = 0x00010000;
    static constexpr uint32_t stabilizedCustomMode = 0x00070000;
    // Splits into main mode 4 (0x04 in bits 16-23) and sub mode 3 (0x03 in bits 24-31). Hold,
    // mission, return, land, takeoff and follow-me all have main mode 4 and differ in the top byte
    // alone, so comparing main modes cannot tell them apart.
    static constexpr uint32_t holdCustomMode = 0x03040000;
    static constexpr uint32_t missionCustomMode = 0x04040000;
    static constexpr uint32_t returnCustomMode = 0x05040000;
    static constexpr uint32_t landCustomMode = 0x06040000;
    static constexpr uint32_t takeoffCustomMode = 0x02040000;
    static constexpr uint32_t followMeCustomMode = 0x08040000;

    // Where the release list comes from unless the environment names another address.
    static constexpr const char *releasesUrlVariable = "OBK_PX4_RELEASES_URL";

    AutoPilotPlugin *autopilotPlugin(Vehicle *vehicle) override;
    void initializeVehicle(Vehicle *vehicle) override;
    bool isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const override;
    QStringList flightModes(Vehicle *vehicle) const override;
    QString flightMode(uint8_t baseMode, uint32_t customMode) const override;
    bool setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const override;
    // A constant with no entry in the table gives an empty string, not an error, so the table
    // needs an entry for each constant used by these getters.
    QString pauseFlightMode() const override { return _modeEnumToString.value(holdCustomMode); }
    QString missionFlightMode() const override { return _modeEnumToString.value(missionCustomMode); }
    QString rtlFlightMode() const override { return _modeEnumToString.value(returnCustomMode); }
    QString landFlightMode() const override { return _modeEnumToString.value(landCustomMode); }
    QString takeoffFlightMode() const override { return _modeEnumToString.value(takeoffCustomMode); }
    QString stabilizedFlightMode() const override { return _modeEnumToString.value(stabilizedCustomMode); }
    QString takeControlFlightMode() const override { return _modeEnumToString.value(manualCustomMode); }
    // Same constant as pauseFlightMode, so both return the same name: a vehicle holding and one
    // flying to a point cannot be told apart by mode name.
    QString gotoFlightMode() const override { return _modeEnumToString.value(holdCustomMode); }
    QString followFlightMode() const override { return _modeEnumToString.value(followMeCustomMode); }
    bool isGuidedMode(const Vehicle *vehicle) const override;
    void setGuidedMode(Vehicle *vehicle, bool guidedMode) override;
    void pauseVehicle(Vehicle *vehicle) override;
    void guidedModeRTL(Vehicle *vehicle, bool smartRTL) override;
    void guidedModeLand(Vehicle *vehicle) override;
    void guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative) override;
    void guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord) override;
    double maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const override;
    double maximumEquivalentAirspeed(Vehicle *vehicle) const override;
    double minimumEquivalentAirspeed(Vehicle *vehicle) const override;
    bool hasGripper(const Vehicle *vehicle) const override;
    bool multirotorSpeedLimitsAvailable(Vehicle *vehicle) const override;
    bool fixedWingAirSpeedLimitsAvailable(Vehicle *vehicle) const override;
    void startTakeoff(Vehicle *vehicle) override;
    void startMission(Vehicle *vehicle) override;
    // Default arguments are bound by the static type of the caller's pointer, not by the override
    // that runs. A call through the base class uses the default declared there, so the two
    // declarations have to agree.
    bool guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord,
                                double forwardFlightLoiterRadius = 0.0) override;
    void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle) override;
    void guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed) override;
    void guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeed) override;
    bool supportsNegativeThrust(Vehicle *vehicle) const override;
    bool adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message) override;
    QList<MAV_CMD> supportedMissionCommands(OBKMAVLink::VehicleClass_t vehicleClass) const override;
    QString missionCommandOverrides(OBKMAVLink::VehicleClass_t vehicleClass) const override;
    QString offlineEditingParamFile(Vehicle *vehicle) const override;
    QVariant expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const override;
    QString autoDisarmParameter(Vehicle *vehicle) const override;
    // The 16-bit value is the upper half of the full custom mode: 0x0304 becomes 0x03040000, which
    // is hold. The cast comes before the shift because a uint16_t would otherwise be promoted to a
    // signed int, which a value such as 0x8000 would overflow.
    uint32_t customModeFromHighLatency(uint16_t customMode) const override { return uint32_t(customMode) << 16; }
    QString getHobbsMeter(Vehicle *vehicle) const override;
    void updateAvailableFlightModes(FlightModeList &flightModeList) override;

    QString _internalParameterMetaDataFile(const Vehicle *vehicle) const override;
    // The same autopilot number that PX4FirmwarePluginFactory matches on.
    int _parameterMetaDataFirmwareType() const override { return MAV_AUTOPILOT_PX4; }
    ParameterMetaData *_createParameterMetaData() override;
    QString _getLatestVersionFileUrl(Vehicle *vehicle) const override;
    // The capture group takes the digits, commas and dots between "v" and " Stable": "v1.2.3
    // Stable" yields "1.2.3". The group may also match nothing, so "v Stable" matches with an
    // empty capture.
    QString _latestVersionPattern() const override { return QStringLiteral("v([0-9,\\.]*) Stable"); }

public slots:
    void _mavCommandResult(int vehicleId, int component, int command, int result, int failureCode);

private:
    // The new altitude waits here for the pause before it.
    class PauseThenChangeAltitudeData;

    // Static, to fit a plain callback that has no object of its own; whatever the second step
    // needs has to travel through resultHandlerData.
    static void _pauseVehicleThenChangeAltResultHandler(void *resultHandlerData, int compId,
                                                        const mavlink_command_ack_t &ack,
                                                        VehicleTypes::MavCmdResultFailureCode_t failureCode);
    // Takes the outcome of the pause as a flag, so failure can be handled here too and not just
    // success.
    void _changeAltitudeAfterPause(PauseThenChangeAltitudeData *data, bool pauseSucceeded);
    // Latitude and longitude are doubles because a float is too coarse for them: near 150 degrees
    // its steps are about 0.000015 degrees, roughly 1.7 m at the equator. Heading and altitude do
    // not need that resolution.
    void _sendReposition(Vehicle *vehicle, bool commandInt, bool showError, float heading, double latitude,
                         double longitude, float altitude, const VehicleTypes::MavCmdAckHandlerInfo_t *ackHandlerInfo = nullptr);
    // Mode, then arming, each waited for; `failedMode` and `failedArming` are told on failure.
    void _modeThenArm(Vehicle *vehicle, const QString &flightMode, const QString &failedMode,
                      const QString &failedArming);
    // The return value has no separate flag for a parameter that is absent; _parameterExists
    // answers that question.
    double _parameterValue(const Vehicle *vehicle, const QString &name) const;
    bool _parameterExists(const Vehicle *vehicle, const QString &name) const;
};
