#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtNetwork/QAbstractSocket>

class APMFirmwarePluginInstanceData;
class QTcpSocket;

OBK_DECLARE_LOGGING_CATEGORY(APMFirmwarePluginLog)

// What every ArduPilot vehicle kind shares: the common modes, capabilities, guided actions, the
// rewriting of ArduPilot's parameter and RC encodings into MAVLink's, and its telemetry streams.
// One instance serves every vehicle of a kind; per-vehicle state lives in the vehicle's
// APMFirmwarePluginInstanceData.
class APMFirmwarePlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    explicit APMFirmwarePlugin(QObject *parent = nullptr);
    ~APMFirmwarePlugin() override;

    AutoPilotPlugin *autopilotPlugin(Vehicle *vehicle) override;
    void initializeVehicle(Vehicle *vehicle) override;
    bool isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const override;
    QStringList flightModes(Vehicle *vehicle) const override;
    QString flightMode(uint8_t baseMode, uint32_t customMode) const override;
    bool setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const override;
    bool setFlightModeByCommand() const override { return true; }
    QString missionFlightMode() const override;
    QString rtlFlightMode() const override;
    QString smartRTLFlightMode() const override;
    bool isGuidedMode(const Vehicle *vehicle) const override;
    QString gotoFlightMode() const override { return guidedFlightMode(); }
    void setGuidedMode(Vehicle *vehicle, bool guidedMode) override;
    void pauseVehicle(Vehicle *vehicle) override;
    void guidedModeRTL(Vehicle *vehicle, bool smartRTL) override;
    void guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative) override;
    void guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord) override;
    double minimumTakeoffAltitudeMeters(Vehicle *vehicle) const override;
    double maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const override;
    double maximumEquivalentAirspeed(Vehicle *vehicle) const override;
    double minimumEquivalentAirspeed(Vehicle *vehicle) const override;
    bool hasGripper(const Vehicle *vehicle) const override;
    bool multirotorSpeedLimitsAvailable(Vehicle *vehicle) const override;
    bool fixedWingAirSpeedLimitsAvailable(Vehicle *vehicle) const override;
    void startTakeoff(Vehicle *vehicle) override;
    void startMission(Vehicle *vehicle) override;
    bool guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord,
                                double forwardFlightLoiterRadius = 0.0) override;
    void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle) override;
    void guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed) override;
    void guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeed) override;
    bool adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message) override;
    void adjustOutgoingMavlinkMessageThreadSafe(Vehicle *vehicle, LinkInterface *outgoingLink,
                                                mavlink_message_t *message) override;
    bool sendHomePositionToVehicle() const override { return true; }
    QList<MAV_CMD> supportedMissionCommands(OBKMAVLink::VehicleClass_t vehicleClass) const override;
    QString missionCommandOverrides(OBKMAVLink::VehicleClass_t vehicleClass) const override;
    QVariant expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const override;
    const QVariantList &toolIndicators(const Vehicle *vehicle) override;
    void sendGCSMotionReport(Vehicle *vehicle, const FollowMe::GCSMotionReport &motionReport,
                             uint8_t estimationCapabilities) override;
    QString getHobbsMeter(Vehicle *vehicle) const override;
    QString statusTextForSpeech(const QString &text) const override;
    QString _internalParameterMetaDataFile(const Vehicle *vehicle) const override;
    int _parameterMetaDataFirmwareType() const override { return MAV_AUTOPILOT_ARDUPILOTMEGA; }
    ParameterMetaData *_createParameterMetaData() override;
    QString _getLatestVersionFileUrl(Vehicle *vehicle) const override;
    QString _latestVersionPattern() const override { return QStringLiteral(" V([0-9,\\.]*)$"); }

    virtual QString guidedFlightMode() const;
    virtual void initializeStreamRates(Vehicle *vehicle);

    // Whether the component is known to run ArduPilot code (a lookup records false when unknown).
    bool componentIsArduPilot(int systemId, int componentId);

    // The firmware server the latest-version file comes from (scheme and host, no path); tests and
    // mirrors point it elsewhere.
    static void setLatestVersionBaseUrl(const QString &baseUrl);
    static QString latestVersionBaseUrl();

    static void _repositionResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                         VehicleTypes::MavCmdResultFailureCode_t failureCode);

    // The first matching metadata resource for a class name and version: the highest version not
    // above the vehicle's, else the lowest the class has; empty when the class has none.
    static QString metaDataResourceFor(const QString &className, int majorVersion, int minorVersion);

protected:
    // Mode name of a common ArduPilot mode number, or the fallback when the vehicle kind has none.
    QString _modeNameForCommonMode(uint32_t commonMode, const QString &fallback) const;
    // The value of a default-component parameter, or NaN when it does not exist.
    static double _parameterValue(Vehicle *vehicle, const QString &name);

    QString _guidedFlightModeName;
    QString _rtlFlightModeName;
    QString _smartRtlFlightModeName;
    QString _autoFlightModeName;
    QVariantList _toolIndicatorsCache;
    QHash<int, QHash<int, bool>> _componentIsArduPilot;
    QMutex _outgoingMutex;

private slots:
    void _artooSocketError(QAbstractSocket::SocketError socketError);

private:
    void _handleIncomingHeartbeat(Vehicle *vehicle, const mavlink_message_t &message);
    void _handleIncomingParamValue(mavlink_message_t *message);
    void _handleRcChannels(mavlink_message_t *message);
    bool _handleStatusText(Vehicle *vehicle, mavlink_message_t *message);
    void _checkStreamsAlive(Vehicle *vehicle);
    void _connectVideoController();
    void _sendSetPositionTargetLocalNed(Vehicle *vehicle, float down);
    void _startMissionOnGround(Vehicle *vehicle);
};
