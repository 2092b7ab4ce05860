#pragma once

#include "Vehicle/FactGroups/VehicleFactGroup.h"
#include "Vehicle/LinkRoundTrip.h"
#include "Vehicle/VehicleMessageCounter.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/VehicleTypes.h"
#include "mavlink_enums.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>

class Actuators;
class AutoPilotPlugin;
class Autotune;
class ComponentInformationManager;
class FTPManager;
class FactGroupListModel;
class FirmwarePlugin;
class FirmwarePluginInstanceData;
class GeoFenceManager;
class GimbalController;
class HealthAndArmingCheckReport;
class ImageProtocolManager;
class InitialConnectStateMachine;
class VehicleCommands;
class LinkInterface;
class ManualControlSender;
class MavCommandQueue;
class MAVLinkEventManager;
class MAVLinkLogManager;
class MessageIntervalManager;
class MessageIntervalSequence;
class MissionManager;
class OBKCameraManager;
class ParameterManager;
class QmlObjectListModel;
class RemoteIDManager;
class RallyPointManager;
class RequestMessageCoordinator;
class StandardModes;
class StatusTextHandler;
class StatusTextMessageList;
class SysStatusSensorInfo;
class TerrainProtocolHandler;
class TerrainQueryCoordinator;
class TrajectoryPoints;
class VehiclePassedOnMessages;
class VehicleLinkManager;
class VehicleCoreStateHandler;
class VehicleDerivedTelemetry;
class VehicleOperations;
class VehicleFlightModes;
class VehicleFenceStatus;
class QJsonDocument;
class VehicleStatusTexts;
class VehicleMessageSender;
class VehicleObjectAvoidance;
class VehiclePositionHandler;
class VehicleSigningController;
class VehicleSupports;

Q_MOC_INCLUDE("AutoPilotPlugins/AutoPilotPlugin.h")
Q_MOC_INCLUDE("Vehicle/StatusTextMessageList.h")
Q_MOC_INCLUDE("Vehicle/Actuators/Actuators.h")
Q_MOC_INCLUDE("Camera/OBKCameraManager.h")
Q_MOC_INCLUDE("Vehicle/ParameterManager.h")
Q_MOC_INCLUDE("Vehicle/Autotune.h")
Q_MOC_INCLUDE("MAVLink/SysStatusSensorInfo.h")
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Gimbal/GimbalController.h")
Q_MOC_INCLUDE("Vehicle/Events/HealthAndArmingCheckReport.h")
Q_MOC_INCLUDE("Vehicle/MAVLinkLogManager.h")
Q_MOC_INCLUDE("Vehicle/FactGroups/TrajectoryPoints.h")
Q_MOC_INCLUDE("Vehicle/VehicleSigningController.h")
Q_MOC_INCLUDE("Vehicle/RemoteIDManager.h")
Q_MOC_INCLUDE("Vehicle/VehicleLinkManager.h")
Q_MOC_INCLUDE("Vehicle/VehicleObjectAvoidance.h")
Q_MOC_INCLUDE("Vehicle/VehicleSupports.h")

// One MAVLink system heard by the ground station, or the offline-editing vehicle that stands
// for one while a plan is made without a vehicle. It owns the per-vehicle services, takes
// every message of its system in _mavlinkMessageReceived and hands it on, and publishes its
// state to QML. It stays a hub: each kind of handling lives in a class of its own.
class Vehicle : public VehicleFactGroup, public VehicleTypes
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

    // The connect sequence stores what it learns of the vehicle.
    friend class InitialConnectStateMachine;

    // Identity, firmware and kind.
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(bool isOfflineEditingVehicle READ isOfflineEditingVehicle CONSTANT)
    Q_PROPERTY(QString firmwareTypeString READ firmwareTypeString NOTIFY firmwareTypeChanged)
    Q_PROPERTY(QString vehicleTypeString READ vehicleTypeString NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool px4Firmware READ px4Firmware NOTIFY firmwareTypeChanged)
    Q_PROPERTY(bool apmFirmware READ apmFirmware NOTIFY firmwareTypeChanged)
    Q_PROPERTY(bool soloFirmware READ soloFirmware WRITE setSoloFirmware NOTIFY soloFirmwareChanged)
    Q_PROPERTY(bool genericFirmware READ genericFirmware NOTIFY firmwareTypeChanged)
    Q_PROPERTY(bool airship READ airship NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool fixedWing READ fixedWing NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool multiRotor READ multiRotor NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool vtol READ vtol NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool rover READ rover NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool sub READ sub NOTIFY vehicleTypeChanged)
    Q_PROPERTY(int motorCount READ motorCount NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool coaxialMotors READ coaxialMotors NOTIFY vehicleTypeChanged)
    Q_PROPERTY(bool xConfigMotors READ xConfigMotors NOTIFY vehicleTypeChanged)
    Q_PROPERTY(QString vehicleImageOpaque READ vehicleImageOpaque NOTIFY firmwareTypeChanged)
    Q_PROPERTY(QString vehicleImageOutline READ vehicleImageOutline NOTIFY firmwareTypeChanged)
    Q_PROPERTY(int firmwareMajorVersion READ firmwareMajorVersion NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwareMinorVersion READ firmwareMinorVersion NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwarePatchVersion READ firmwarePatchVersion NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwareVersionType READ firmwareVersionType NOTIFY firmwareVersionChanged)
    Q_PROPERTY(QString firmwareVersionTypeString READ firmwareVersionTypeString NOTIFY firmwareVersionChanged)
    Q_PROPERTY(int firmwareCustomMajorVersion READ firmwareCustomMajorVersion NOTIFY firmwareCustomVersionChanged)
    Q_PROPERTY(int firmwareCustomMinorVersion READ firmwareCustomMinorVersion NOTIFY firmwareCustomVersionChanged)
    Q_PROPERTY(int firmwareCustomPatchVersion READ firmwareCustomPatchVersion NOTIFY firmwareCustomVersionChanged)
    Q_PROPERTY(QString gitHash READ gitHash NOTIFY gitHashChanged)
    Q_PROPERTY(quint32 middlewareSwVersion READ middlewareSwVersion NOTIFY middlewareSwVersionChanged)
    Q_PROPERTY(QString middlewareCustomVersion READ middlewareCustomVersion NOTIFY middlewareCustomVersionChanged)
    Q_PROPERTY(quint64 vehicleUID READ vehicleUID NOTIFY vehicleUIDChanged)
    Q_PROPERTY(QString vehicleUIDStr READ vehicleUIDStr NOTIFY vehicleUIDChanged)

    // Services and lists. Those typed QObject are built by services still to come and read null until then.
    Q_PROPERTY(AutoPilotPlugin *autopilotPlugin READ autopilotPlugin CONSTANT)
    Q_PROPERTY(VehicleSupports *supports READ supports CONSTANT)
    Q_PROPERTY(ParameterManager *parameterManager READ parameterManager CONSTANT)
    Q_PROPERTY(VehicleLinkManager *vehicleLinkManager READ vehicleLinkManager CONSTANT)
    Q_PROPERTY(VehicleObjectAvoidance *objectAvoidance READ objectAvoidance CONSTANT)
    Q_PROPERTY(Autotune *autotune READ autotune CONSTANT)
    Q_PROPERTY(RemoteIDManager *remoteIDManager READ remoteIDManager CONSTANT)
    Q_PROPERTY(GimbalController *gimbalController READ gimbalController CONSTANT)
    Q_PROPERTY(VehicleSigningController *signingController READ signingController CONSTANT)
    Q_PROPERTY(MAVLinkLogManager *mavlinkLogManager READ mavlinkLogManager CONSTANT)
    Q_PROPERTY(OBKCameraManager *cameraManager READ cameraManager NOTIFY cameraManagerChanged)
    Q_PROPERTY(HealthAndArmingCheckReport *healthAndArmingCheckReport READ healthAndArmingCheckReport CONSTANT)
    Q_PROPERTY(SysStatusSensorInfo *sysStatusSensorInfo READ sysStatusSensorInfo CONSTANT)
    Q_PROPERTY(TrajectoryPoints *trajectoryPoints READ trajectoryPoints CONSTANT)
    Q_PROPERTY(QmlObjectListModel *cameraTriggerPoints READ cameraTriggerPoints CONSTANT)
    Q_PROPERTY(QObject *orbitMapCircle READ orbitMapCircle CONSTANT)
    Q_PROPERTY(QVariantList toolIndicators READ toolIndicators NOTIFY toolIndicatorsChanged)
    Q_PROPERTY(Actuators *actuators READ actuators NOTIFY actuatorsChanged)
    Q_PROPERTY(QVariantList staticCameraList READ staticCameraList CONSTANT)
    Q_PROPERTY(FactGroup *vehicle READ vehicleFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *gps READ gpsFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *gps2 READ gps2FactGroup CONSTANT)
    Q_PROPERTY(FactGroup *gpsAggregate READ gpsAggregateFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *wind READ windFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *vibration READ vibrationFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *temperature READ temperatureFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *clock READ clockFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *setpoint READ setpointFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *distanceSensors READ distanceSensorFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *localPosition READ localPositionFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *localPositionSetpoint READ localPositionSetpointFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *estimatorStatus READ estimatorStatusFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *ekfStatus READ ekfStatusFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *hygrometer READ hygrometerFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *generator READ generatorFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *efi READ efiFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *terrain READ terrainFactGroup CONSTANT)
    Q_PROPERTY(FactGroup *radioStatus READ radioStatusFactGroup CONSTANT)
    Q_PROPERTY(QmlObjectListModel *batteries READ batteries CONSTANT)
    Q_PROPERTY(QmlObjectListModel *escs READ escs CONSTANT)

    // Position and state.
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate NOTIFY coordinateChanged)
    Q_PROPERTY(QGeoCoordinate homePosition READ homePosition NOTIFY homePositionChanged)
    Q_PROPERTY(QGeoCoordinate armedPosition READ armedPosition NOTIFY armedPositionChanged)
    Q_PROPERTY(double latitude READ latitude NOTIFY coordinateChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY coordinateChanged)
    Q_PROPERTY(bool armed READ armed WRITE setArmed NOTIFY armedChanged)
    Q_PROPERTY(bool flying READ flying NOTIFY flyingChanged)
    Q_PROPERTY(bool landing READ landing NOTIFY landingChanged)
    Q_PROPERTY(bool inFwdFlight READ inFwdFlight NOTIFY inFwdFlightChanged)
    Q_PROPERTY(bool vtolInFwdFlight READ vtolInFwdFlight WRITE setVtolInFwdFlight NOTIFY vtolInFwdFlightChanged)
    Q_PROPERTY(int sensorsPresentBits READ sensorsPresentBits NOTIFY sensorsPresentBitsChanged)
    Q_PROPERTY(int sensorsEnabledBits READ sensorsEnabledBits NOTIFY sensorsEnabledBitsChanged)
    Q_PROPERTY(int sensorsHealthBits READ sensorsHealthBits NOTIFY sensorsHealthBitsChanged)
    Q_PROPERTY(int sensorsUnhealthyBits READ sensorsUnhealthyBits NOTIFY sensorsUnhealthyBitsChanged)
    Q_PROPERTY(bool readyToFlyAvailable READ readyToFlyAvailable NOTIFY readyToFlyAvailableChanged)
    Q_PROPERTY(bool readyToFly READ readyToFly NOTIFY readyToFlyChanged)
    Q_PROPERTY(bool allSensorsHealthy READ allSensorsHealthy NOTIFY allSensorsHealthyChanged)
    Q_PROPERTY(bool requiresGpsFix READ requiresGpsFix NOTIFY requiresGpsFixChanged)
    Q_PROPERTY(bool orbitActive READ orbitActive NOTIFY orbitActiveChanged)
    Q_PROPERTY(int gcsMain READ gcsMain NOTIFY gcsControlStatusChanged)
    Q_PROPERTY(bool gcsControlStatusFlags_SystemManager READ gcsControlStatusFlags_SystemManager NOTIFY gcsControlStatusChanged)
    Q_PROPERTY(bool gcsControlStatusFlags_TakeoverAllowed READ gcsControlStatusFlags_TakeoverAllowed NOTIFY gcsControlStatusChanged)
    Q_PROPERTY(bool firstControlStatusReceived READ firstControlStatusReceived NOTIFY gcsControlStatusChanged)

    // Link statistics.
    Q_PROPERTY(quint32 messagesReceived READ messagesReceived NOTIFY messagesReceivedChanged)
    Q_PROPERTY(quint32 messagesSent READ messagesSent NOTIFY messagesSentChanged)
    Q_PROPERTY(quint32 messagesLost READ messagesLost NOTIFY messagesLostChanged)
    Q_PROPERTY(quint64 mavlinkSentCount READ mavlinkSentCount NOTIFY mavlinkStatusChanged)
    Q_PROPERTY(quint64 mavlinkReceivedCount READ mavlinkReceivedCount NOTIFY mavlinkStatusChanged)
    Q_PROPERTY(quint64 mavlinkLossCount READ mavlinkLossCount NOTIFY mavlinkStatusChanged)
    Q_PROPERTY(float mavlinkLossPercent READ mavlinkLossPercent NOTIFY mavlinkStatusChanged)

    // Flight modes, guided actions and derived values.
    Q_PROPERTY(QString flightMode READ flightMode WRITE setFlightMode NOTIFY flightModeChanged)
    Q_PROPERTY(QStringList flightModes READ flightModes NOTIFY flightModesChanged)
    Q_PROPERTY(bool flightModeSetAvailable READ flightModeSetAvailable CONSTANT)
    Q_PROPERTY(QString missionFlightMode READ missionFlightMode CONSTANT)
    Q_PROPERTY(QString pauseFlightMode READ pauseFlightMode CONSTANT)
    Q_PROPERTY(QString rtlFlightMode READ rtlFlightMode CONSTANT)
    Q_PROPERTY(QString smartRTLFlightMode READ smartRTLFlightMode CONSTANT)
    Q_PROPERTY(QString landFlightMode READ landFlightMode CONSTANT)
    Q_PROPERTY(QString takeControlFlightMode READ takeControlFlightMode CONSTANT)
    Q_PROPERTY(QString followFlightMode READ followFlightMode CONSTANT)
    Q_PROPERTY(QString motorDetectionFlightMode READ motorDetectionFlightMode CONSTANT)
    Q_PROPERTY(QString stabilizedFlightMode READ stabilizedFlightMode CONSTANT)
    Q_PROPERTY(QString gotoFlightMode READ gotoFlightMode CONSTANT)
    Q_PROPERTY(bool guidedMode READ guidedMode WRITE setGuidedMode NOTIFY guidedModeChanged)
    Q_PROPERTY(bool autoDisarm READ autoDisarm NOTIFY autoDisarmChanged)
    Q_PROPERTY(bool hasGripper READ hasGripper NOTIFY hasGripperChanged)
    Q_PROPERTY(bool haveMRSpeedLimits READ haveMRSpeedLimits NOTIFY haveMRSpeedLimChanged)
    Q_PROPERTY(bool haveFWSpeedLimits READ haveFWSpeedLimits NOTIFY haveFWSpeedLimChanged)
    Q_PROPERTY(bool isROIEnabled READ isROIEnabled NOTIFY isROIEnabledChanged)
    Q_PROPERTY(QString hobbsMeter READ hobbsMeter NOTIFY hobbsMeterChanged)
    Q_PROPERTY(CheckList checkListState READ checkListState WRITE setCheckListState NOTIFY checkListStateChanged)
    Q_PROPERTY(bool initialConnectComplete READ initialConnectComplete NOTIFY initialConnectCompleteChanged)
    Q_PROPERTY(bool initialPlanRequestComplete READ initialPlanRequestComplete NOTIFY initialPlanRequestCompleteChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(quint32 flowImageIndex READ flowImageIndex NOTIFY flowImageIndexChanged)
    Q_PROPERTY(bool usingHighLatencyLink READ usingHighLatencyLink NOTIFY usingHighLatencyLinkChanged)

    // Operator control.
    Q_PROPERTY(int operatorControlTakeoverTimeoutMsecs READ operatorControlTakeoverTimeoutMsecs CONSTANT)
    Q_PROPERTY(int requestOperatorControlRemainingMsecs READ requestOperatorControlRemainingMsecs NOTIFY requestOperatorControlRemainingMsecsChanged)
    Q_PROPERTY(bool sendControlRequestAllowed READ sendControlRequestAllowed NOTIFY sendControlRequestAllowedChanged)

    // Status texts and prearm errors.
    Q_PROPERTY(QString prearmError READ prearmError WRITE setPrearmError NOTIFY prearmErrorChanged)
    Q_PROPERTY(bool messageTypeNone READ messageTypeNone NOTIFY messageTypeChanged)
    Q_PROPERTY(bool messageTypeNormal READ messageTypeNormal NOTIFY messageTypeChanged)
    Q_PROPERTY(bool messageTypeWarning READ messageTypeWarning NOTIFY messageTypeChanged)
    Q_PROPERTY(bool messageTypeError READ messageTypeError NOTIFY messageTypeChanged)
    Q_PROPERTY(quint32 messageCount READ messageCount NOTIFY messageCountChanged)
    Q_PROPERTY(QString formattedMessages READ formattedMessages NOTIFY formattedMessagesChanged)
    Q_PROPERTY(StatusTextMessageList *formattedMessageList READ formattedMessageList CONSTANT)

public:
    enum CheckList { CheckListNotSetup = 0, CheckListPassed = 1, CheckListFailed = 2 };
    Q_ENUM(CheckList)
    enum PIDTuningTelemetryMode {
        ModeDisabled = 0,
        ModeRateAndAttitude = 1,
        ModeVelocityAndPosition = 2,
        ModeAltitudeAndAirspeed = 3
    };
    Q_ENUM(PIDTuningTelemetryMode)

    // Placeholders of an offline-editing vehicle: take both types from the offline-editing settings.
    static constexpr int offlineFirmwarePlaceholder = 21;
    static constexpr int offlineVehicleTypePlaceholder = 50;

    // When a live vehicle's connect sequence begins: with its construction, or once its owner
    // calls startInitialConnect (the vehicle manager paces a crowd's requests so).
    enum class InitialConnect { AtOnce, WhenStarted };

    // A live vehicle first heard on `link`.
    Vehicle(LinkInterface *link, int vehicleId, int defaultComponentId, MAV_AUTOPILOT firmwareType,
            MAV_TYPE vehicleType, QObject *parent = nullptr, InitialConnect initialConnect = InitialConnect::AtOnce);
    // An offline-editing vehicle; with the placeholders it follows the offline-editing settings.
    Vehicle(MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType, QObject *parent = nullptr);
    ~Vehicle() override;

    // The core plug-in's look at every accepted message; false drops the message. Installed by
    // the application at start-up, since the vehicle does not reach up to the plug-in.
    using MessageFilter = std::function<bool(Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message)>;
    static void setMessageFilter(MessageFilter filter);
    // Asks the firmware plug-in whether the vehicle runs the latest stable firmware. Installed
    // by the application when its options want the check; the connect sequence runs it at most
    // once per vehicle, after AUTOPILOT_VERSION. Without one nothing is checked.
    using FirmwareVersionCheck = std::function<void(Vehicle *vehicle)>;
    static void setFirmwareVersionCheck(FirmwareVersionCheck check);
    // Runs the installed check unless this vehicle has been checked already.
    void checkFirmwareVersionOnce();
    // Whether an enabled joystick flies this vehicle now. The joystick manager installs the
    // answer, since the vehicle does not reach up to it; without one no joystick flies it.
    using JoystickEnabledCheck = std::function<bool(const Vehicle *vehicle)>;
    static void setJoystickEnabledCheck(JoystickEnabledCheck check);
    bool joystickEnabled() const;
    // Ties a new vehicle to the core plug-in's signals (the advanced-UI switch refreshes the
    // flight mode list). Installed by the application; runs once in every vehicle's construction.
    using CorePluginConnector = std::function<void(Vehicle *vehicle)>;
    static void setCorePluginConnector(CorePluginConnector connector);

    // Identity and kind.
    int id() const { return _id; }
    int defaultComponentId() const { return _defaultComponentId; }
    // Component id of the first HEARTBEAT heard; the default component until then.
    int heartbeatComponentId() const;
    bool isOfflineEditingVehicle() const { return _offlineEditingVehicle; }
    int firmwareType() const { return _firmwareType; }
    int vehicleType() const { return _vehicleType; }
    QString firmwareTypeString() const;
    QString vehicleTypeString() const;
    bool px4Firmware() const { return _firmwareType == MAV_AUTOPILOT_PX4; }
    bool apmFirmware() const { return _firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA; }
    bool soloFirmware() const { return _soloFirmware; }
    void setSoloFirmware(bool soloFirmware);
    bool genericFirmware() const { return !px4Firmware() && !apmFirmware(); }
    bool airship() const;
    bool fixedWing() const;
    bool multiRotor() const;
    bool vtol() const;
    bool rover() const;
    bool sub() const;
    // OBKMAVLink::motorCount of the type; a submarine's frame is its FRAME_CONFIG parameter.
    int motorCount() const;
    bool coaxialMotors() const;
    bool xConfigMotors() const;
    QString vehicleImageOpaque() const;
    QString vehicleImageOutline() const;
    int firmwareMajorVersion() const { return _firmwareMajorVersion; }
    int firmwareMinorVersion() const { return _firmwareMinorVersion; }
    int firmwarePatchVersion() const { return _firmwarePatchVersion; }
    int firmwareVersionType() const { return _firmwareVersionType; }
    QString firmwareVersionTypeString() const;
    int firmwareCustomMajorVersion() const { return _firmwareCustomMajorVersion; }
    int firmwareCustomMinorVersion() const { return _firmwareCustomMinorVersion; }
    int firmwareCustomPatchVersion() const { return _firmwareCustomPatchVersion; }
    QString gitHash() const { return _gitHash; }
    quint32 middlewareSwVersion() const { return _middlewareSwVersion; }
    QString middlewareCustomVersion() const { return _middlewareCustomVersion; }
    quint64 vehicleUID() const { return _vehicleUID; }
    QString vehicleUIDStr() const;
    double defaultCruiseSpeed() const { return _defaultCruiseSpeed; }
    double defaultHoverSpeed() const { return _defaultHoverSpeed; }
    bool capabilitiesKnown() const { return _capabilitiesKnown; }
    quint64 capabilityBits() const { return _capabilityBits; }

    // Services.
    AutoPilotPlugin *autopilotPlugin() const { return _autopilotPlugin; }
    FirmwarePlugin *firmwarePlugin() const { return _firmwarePlugin; }
    // The firmware plug-in's per-vehicle state; the plug-in parents it to the vehicle.
    FirmwarePluginInstanceData *firmwarePluginInstanceData() const { return _firmwarePluginInstanceData; }
    void setFirmwarePluginInstanceData(FirmwarePluginInstanceData *instanceData) { _firmwarePluginInstanceData = instanceData; }
    VehicleSupports *supports() const { return _supports; }
    VehicleCoreStateHandler *coreStateHandler() const { return _coreStateHandler; }
    VehiclePositionHandler *positionHandler() const { return _positionHandler; }
    VehicleMessageSender *messageSender() const { return _messageSender; }
    ParameterManager *parameterManager() const { return _parameterManager; }
    VehicleLinkManager *vehicleLinkManager() const { return _vehicleLinkManager; }
    MavCommandQueue *mavCommandQueue() const { return _mavCommandQueue; }
    VehicleObjectAvoidance *objectAvoidance() const { return _objectAvoidance; }
    Autotune *autotune() const { return _autotune; }
    RemoteIDManager *remoteIDManager() const { return _remoteIDManager; }
    GimbalController *gimbalController() const { return _gimbalController; }
    // A fact group of a vehicle service (a gimbal), published under `name` beside the vehicle's own.
    void addFactGroup(FactGroup *group, const QString &name) { _addFactGroup(group, name); }
    VehicleSigningController *signingController() const { return _signingController; }
    MAVLinkLogManager *mavlinkLogManager() const { return _mavlinkLogManager; }
    OBKCameraManager *cameraManager() const { return _cameraManager; }
    HealthAndArmingCheckReport *healthAndArmingCheckReport() const { return _healthAndArmingCheckReport; }
    SysStatusSensorInfo *sysStatusSensorInfo() const { return _sysStatusSensorInfo; }
    TrajectoryPoints *trajectoryPoints() const { return _trajectoryPoints; }
    QmlObjectListModel *cameraTriggerPoints() const { return _cameraTriggerPoints; }
    QObject *orbitMapCircle() const;
    QVariantList toolIndicators() const;
    // The actuator configuration, once the vehicle delivered its actuator metadata; else null.
    Actuators *actuators() const { return _actuators; }
    // Component information hands the actuator metadata over (a null document: unreadable file).
    void setActuatorsMetadata(quint8 compId, const QString &path, const QJsonDocument &document);
    // The built-in camera table, read once per process, the first time a vehicle with a camera
    // manager asks.
    QVariantList staticCameraList() const;
    // Tests hand the planning calculations cameras of their own (CameraMetaData pointers they own).
    void setStaticCameraListForTest(const QVariantList &cameras);
    MissionManager *missionManager() const { return _missionManager; }
    StandardModes *standardModes() const { return _standardModes; }
    // Null once the sequence is gone.
    InitialConnectStateMachine *initialConnectStateMachine() const;
    // Begins the connect sequence of a vehicle made to wait for it; once only.
    void startInitialConnect();
    FTPManager *ftpManager() const { return _ftpManager; }
    // The primary link's round trip, shared by commands, parameters and file transfers.
    LinkRoundTrip *linkRoundTrip() { return &_linkRoundTrip; }
    ComponentInformationManager *compInfoManager() const { return _componentInformationManager; }
    RequestMessageCoordinator *requestMessageCoordinator() const { return _requestMessageCoordinator; }
    MessageIntervalManager *messageIntervalManager() const { return _messageIntervalManager; }
    TerrainProtocolHandler *terrainProtocolHandler() const { return _terrainProtocolHandler; }
    TerrainQueryCoordinator *terrainQueryCoordinator() const { return _terrainQueryCoordinator; }
    ImageProtocolManager *imageProtocolManager() const { return _imageProtocolManager; }
    GeoFenceManager *geoFenceManager() const { return _geoFenceManager; }
    RallyPointManager *rallyPointManager() const { return _rallyPointManager; }
    VehicleOperations *operations() const { return _operations; }
    VehicleDerivedTelemetry *derivedTelemetry() const { return _derivedTelemetry; }
    StatusTextHandler *statusTextHandler() const { return _statusTextHandler; }
    MAVLinkEventManager *eventManager() const { return _eventManager.get(); }

    // Telemetry groups.
    FactGroup *vehicleFactGroup() { return this; }
    FactGroup *gpsFactGroup() const { return _gpsFactGroup; }
    FactGroup *gps2FactGroup() const { return _gps2FactGroup; }
    FactGroup *gpsAggregateFactGroup() const { return _gpsAggregateFactGroup; }
    FactGroup *windFactGroup() const { return _windFactGroup; }
    FactGroup *vibrationFactGroup() const { return _vibrationFactGroup; }
    FactGroup *temperatureFactGroup() const { return _temperatureFactGroup; }
    FactGroup *clockFactGroup() const { return _clockFactGroup; }
    FactGroup *setpointFactGroup() const { return _setpointFactGroup; }
    FactGroup *distanceSensorFactGroup() const { return _distanceSensorFactGroup; }
    FactGroup *localPositionFactGroup() const { return _localPositionFactGroup; }
    FactGroup *localPositionSetpointFactGroup() const { return _localPositionSetpointFactGroup; }
    FactGroup *estimatorStatusFactGroup() const { return _estimatorStatusFactGroup; }
    FactGroup *ekfStatusFactGroup() const { return _ekfStatusFactGroup; }
    FactGroup *hygrometerFactGroup() const { return _hygrometerFactGroup; }
    FactGroup *generatorFactGroup() const { return _generatorFactGroup; }
    FactGroup *efiFactGroup() const { return _efiFactGroup; }
    FactGroup *rpmFactGroup() const { return _rpmFactGroup; }
    FactGroup *terrainFactGroup() const { return _terrainFactGroup; }
    FactGroup *radioStatusFactGroup() const { return _radioStatusFactGroup; }
    // The battery fact groups (FactGroupWithId), in ascending id order.
    QmlObjectListModel *batteries() const;
    QmlObjectListModel *escs() const;

    // Position and state.
    QGeoCoordinate coordinate() const { return _coordinate; }
    // Stores the vehicle's position; coordinateChanged when it changes.
    void _setCoordinate(const QGeoCoordinate &coordinate);
    QGeoCoordinate homePosition() const { return _homePosition; }
    QGeoCoordinate armedPosition() const { return _armedPosition; }
    // The ground station's barometer at the last take-off (Pa, °C); NaN when it had no reading.
    double takeoffGcsPressure() const { return _takeoffGcsPressure; }
    double takeoffGcsTemperature() const { return _takeoffGcsTemperature; }
    double latitude() const { return _coordinate.latitude(); }
    double longitude() const { return _coordinate.longitude(); }
    bool armed() const { return _armed; }
    bool flying() const { return _flying; }
    bool landing() const { return _landing; }
    bool inFwdFlight() const { return fixedWing() || (vtol() && _vtolInFwdFlight); }
    bool vtolInFwdFlight() const { return _vtolInFwdFlight; }
    int sensorsPresentBits() const { return static_cast<int>(_sensorsPresentBits); }
    int sensorsEnabledBits() const { return static_cast<int>(_sensorsEnabledBits); }
    int sensorsHealthBits() const { return static_cast<int>(_sensorsHealthBits); }
    int sensorsUnhealthyBits() const { return static_cast<int>(_sensorsUnhealthyBits); }
    bool readyToFlyAvailable() const { return _readyToFlyAvailable; }
    bool readyToFly() const { return _readyToFly; }
    bool allSensorsHealthy() const { return _allSensorsHealthy; }
    bool requiresGpsFix() const { return false; }
    bool orbitActive() const { return _orbitActive; }
    int gcsMain() const { return _gcsMain; }
    bool gcsControlStatusFlags_SystemManager() const { return _gcsControlStatusFlags_SystemManager; }
    bool gcsControlStatusFlags_TakeoverAllowed() const { return _gcsControlStatusFlags_TakeoverAllowed; }
    bool firstControlStatusReceived() const { return _firstControlStatusReceived; }

    // Link statistics.
    quint32 messagesReceived() const { return _messageCounter.received(); }
    quint32 messagesSent() const;
    // Any thread: whether anything listens to messagesSentChanged (a QML binding counts).
    bool messagesSentObserved() const;
    quint32 messagesLost() const { return _messageCounter.lost(); }
    quint64 mavlinkSentCount() const { return _mavlinkSentCount; }
    quint64 mavlinkReceivedCount() const { return _mavlinkReceivedCount; }
    quint64 mavlinkLossCount() const { return _mavlinkLossCount; }
    float mavlinkLossPercent() const { return _mavlinkLossPercent; }

    // Flight modes and derived values; the firmware plug-in answers them once it is in place.
    QString flightMode() const { return _flightMode; }
    // Asks the vehicle for a mode by the plug-in's name: MAV_CMD_DO_SET_MODE or SET_MODE, as the
    // firmware wants; a name the plug-in does not know sends nothing.
    Q_INVOKABLE void setFlightMode(const QString &flightMode);
    uint8_t baseMode() const { return _baseMode; }
    uint32_t customMode() const { return _customMode; }
    // What a HEARTBEAT with a new mode does in the end.
    void _setCurrentFlightMode(const QString &flightMode);
    void _setArmed(bool armed);
    void _setFlying(bool flying);
    void _setLanding(bool landing);
    void _setHomePosition(const QGeoCoordinate &homeCoord);
    void _setCapabilities(quint64 capabilityBits);
    // The CURRENT_MODE custom mode, once the vehicle has sent one.
    bool haveCurrentModeCustomMode() const { return _haveCurrentModeCustomMode; }
    uint32_t currentModeCustomMode() const { return _currentModeCustomMode; }
    // The custom mode of the last HEARTBEAT.
    uint32_t heartbeatCustomMode() const { return _customMode; }
    void setFirmwareVersion(int majorVersion, int minorVersion, int patchVersion,
                            FIRMWARE_VERSION_TYPE versionType = FIRMWARE_VERSION_TYPE_OFFICIAL);
    QStringList flightModes() const;
    bool flightModeSetAvailable() const;
    QString missionFlightMode() const;
    QString pauseFlightMode() const;
    QString rtlFlightMode() const;
    QString smartRTLFlightMode() const;
    QString landFlightMode() const;
    QString takeControlFlightMode() const;
    QString followFlightMode() const;
    QString motorDetectionFlightMode() const;
    QString stabilizedFlightMode() const;
    QString gotoFlightMode() const;
    bool guidedMode() const;
    void setGuidedMode(bool guidedMode);

    // Guided actions and version checks (VehicleFlightModes and the firmware plug-in).
    VehicleFlightModes *flightModeControl() const { return _flightModeControl; }
    Q_INVOKABLE void startTakeoff();
    Q_INVOKABLE void startMission();
    // False, with a message to the operator, when the vehicle cannot go there.
    Q_INVOKABLE bool guidedModeGotoLocation(const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius = 0.0);
    // 1 when the vehicle's firmware is newer, -1 older (or a malformed "major.minor.patch"), 0 equal.
    Q_INVOKABLE int versionCompare(const QString &compare) const;
    Q_INVOKABLE int versionCompare(int major, int minor, int patch) const;
    Q_INVOKABLE QString vehicleClassInternalName() const;
    Q_INVOKABLE QString expandedToolbarIndicatorSource(const QString &indicatorName) const;
    Q_INVOKABLE void setPIDTuningTelemetryMode(Vehicle::PIDTuningTelemetryMode mode);

    // The Fly view's actions (VehicleOperations): a refused one shows why and sends nothing.
    Q_INVOKABLE void guidedModeRTL(bool smartRTL);
    Q_INVOKABLE void guidedModeLand();
    Q_INVOKABLE void guidedModeTakeoff(double altitudeRelative);
    Q_INVOKABLE double minimumTakeoffAltitudeMeters();
    Q_INVOKABLE double maximumHorizontalSpeedMultirotorMetersSecond();
    Q_INVOKABLE double maximumEquivalentAirspeed();
    Q_INVOKABLE double minimumEquivalentAirspeed();
    Q_INVOKABLE void guidedModeChangeAltitude(double altitudeChange, bool pauseVehicle);
    Q_INVOKABLE void guidedModeChangeHeading(const QGeoCoordinate &headingCoord);
    Q_INVOKABLE void guidedModeChangeGroundSpeedMetersSecond(double groundspeed);
    Q_INVOKABLE void guidedModeChangeEquivalentAirspeedMetersSecond(double airspeed);
    Q_INVOKABLE void guidedModeOrbit(const QGeoCoordinate &centerCoord, double radius, double amslAltitude);
    Q_INVOKABLE void guidedModeROI(const QGeoCoordinate &centerCoord);
    Q_INVOKABLE void stopGuidedModeROI();
    // Home at the terrain height of `coord`, once that height is known.
    Q_INVOKABLE void doSetHome(const QGeoCoordinate &coord);
    Q_INVOKABLE void pauseVehicle();
    // Sends nothing while a real joystick flies this vehicle.
    Q_INVOKABLE void virtualTabletJoystickValue(double roll, double pitch, double yaw, double thrust);
    Q_INVOKABLE void resetAllMessages();
    Q_INVOKABLE void clearMessages();
    // Loads the plan file and uploads it: mission, fence, rally points. Returns at once; the plan
    // managers report errors.
    Q_INVOKABLE void sendPlan(const QString &planFile);
    // Adds the current tuning altitude to its offset and zeroes both tuning values, once VFR_HUD
    // has set the offset.
    void restartAltitudeTuning();
    // Empty with one vehicle, "Vehicle %1 " while several exist.
    QString _speechVehiclePrefix() const;
    void _setArmedPosition(const QGeoCoordinate &position);

    // Manual control from the joystick's thread (ManualControlSender): no lock, no allocation.
    void sendJoystickDataThreadSafe(float roll, float pitch, float yaw, float thrust, quint16 buttons,
                                    quint16 buttons2, float pitchExtension, float rollExtension, float aux1,
                                    float aux2, float aux3, float aux4, float aux5, float aux6);
    void sendJoystickAuxRcOverrideThreadSafe(const std::array<uint16_t, 6> &channelValues,
                                             const std::array<bool, 6> &channelEnabled, bool active);
    Q_INVOKABLE void sendParamMapRC(const QString &paramName, double scale, double centerValue, int tuningID,
                                    double minValue, double maxValue);
    Q_INVOKABLE void clearAllParamMapRC();
    // The firmware's auto-disarm parameter exists and is above 0.
    bool autoDisarm() const;
    bool hasGripper() const;
    bool haveMRSpeedLimits() const { return _haveMRSpeedLimits; }
    bool haveFWSpeedLimits() const { return _haveFWSpeedLimits; }
    bool isROIEnabled() const;
    QString hobbsMeter() const;
    CheckList checkListState() const { return _checkListState; }
    void setCheckListState(CheckList state);
    // True whenever the connect sequence is not running.
    bool initialConnectComplete() const;
    bool initialPlanRequestComplete() const { return _initialPlanRequestComplete; }
    double loadProgress() const { return _loadProgress; }
    void _setLoadProgress(float progress);
    void _setInitialPlanRequestComplete();
    // Since the last arming; 0 before the first.
    qint64 flightTimeMsecs() const;
    quint32 flowImageIndex() const;
    // The primary link is configured as a high-latency link.
    bool usingHighLatencyLink() const;

    // Operator control.
    int operatorControlTakeoverTimeoutMsecs() const { return 10000; }
    int requestOperatorControlRemainingMsecs() const;
    bool sendControlRequestAllowed() const;

    // Status texts.
    QString prearmError() const;
    void setPrearmError(const QString &prearmError);
    // Marks the error-level messages read; the list keeps them.
    Q_INVOKABLE void resetErrorLevelMessages();
    bool messageTypeNone() const;
    bool messageTypeNormal() const;
    bool messageTypeWarning() const;
    bool messageTypeError() const;
    quint32 messageCount() const;
    QString formattedMessages() const;
    StatusTextMessageList *formattedMessageList() const;

    // Sets the received, sent and lost counters to 0 without signals.
    Q_INVOKABLE void resetCounters();
    // Drops every link the vehicle is heard on; the vehicle goes once its links are gone.
    Q_INVOKABLE void disconnectVehicle();
    Q_INVOKABLE void closeVehicle();

    void setOfflineEditingDefaultComponentId(int defaultComponentId);

    // The link replies go out on; empty when it is gone.
    std::shared_ptr<LinkInterface> primaryLink() const;
    // Sends a finalised message on `link`; false when the link is gone or not connected.
    bool sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message);
    // COMMAND_LONG through the command queue; the outcome arrives as mavCommandResult.
    void sendCommandLong(int compId, MAV_CMD command, bool showError, float param1 = 0.0f, float param2 = 0.0f,
                         float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f, float param6 = 0.0f,
                         float param7 = 0.0f);

    // Commands and their acknowledgements (VehicleCommands).
    VehicleCommands *commands() const { return _commands; }
    void sendCommandInt(int compId, MAV_CMD command, MAV_FRAME frame, float param1, float param2, float param3,
                        float param4, double x, double y, float z);
    Q_INVOKABLE void sendCommand(int compId, int command, bool showError, double param1 = 0.0, double param2 = 0.0,
                                 double param3 = 0.0, double param4 = 0.0, double param5 = 0.0, double param6 = 0.0,
                                 double param7 = 0.0);
    void setArmed(bool armed, bool showError);
    // MAV_CMD_COMPONENT_ARM_DISARM; `armed` follows once the vehicle's HEARTBEAT says so.
    void setArmed(bool armed) { setArmed(armed, true); }
    Q_INVOKABLE void forceArm();
    Q_INVOKABLE void emergencyStop();
    Q_INVOKABLE void abortLanding(double climbOutAltitude);
    Q_INVOKABLE void landingGearDeploy();
    Q_INVOKABLE void landingGearRetract();
    Q_INVOKABLE void triggerSimpleCamera();
    Q_INVOKABLE void motorTest(int motor, int percent, int timeoutSecs, bool showError);
    Q_INVOKABLE void motorInterlock(bool enable);
    Q_INVOKABLE void flashBootloader();
    Q_INVOKABLE void rebootVehicle();
    Q_INVOKABLE void startCalibration(int calibrationType);
    void stopCalibration(bool showError);
    void startRxPair(int rxType, int rxSubType);
    Q_INVOKABLE void setCurrentMissionSequence(int seq);
    Q_INVOKABLE void setEstimatorOrigin(const QGeoCoordinate &centerCoord);
    Q_INVOKABLE void requestOperatorControl(bool allowOverride, int requestTimeoutSecs = 0);
    Q_INVOKABLE void startTimerRevertAllowTakeover();

    // Asks the vehicle to send a MAVLink data stream (MAV_DATA_STREAM) at a rate in hertz; the
    // request is repeated through the send-multiple list. Every call is also kept, in order.
    void requestDataStream(int stream, quint16 rateHz);
    // Message rates set one acknowledged MAV_CMD_SET_MESSAGE_INTERVAL at a time.
    MessageIntervalSequence *messageIntervalSequence() const { return _messageIntervalSequence.get(); }
    void _setStreamMessageInterval(int messageId, int intervalUs);
    // Connects the firmware's auto-disarm parameter to autoDisarmChanged, once it exists.
    void _connectAutoDisarmParameter();
    QList<QPair<int, quint16>> requestedDataStreams() const { return _requestedDataStreams; }
    // Sends SYSTEM_TIME with this computer's time on the primary link.
    void _sendOBKTimeToVehicle();
    // Every command asked through sendCommandLong, in order.
    struct SentCommand
    {
        int targetCompId = 0;
        int command = 0;
        bool showError = false;
        float param1 = 0.0F;
    };
    QList<SentCommand> sentCommands() const { return _sentCommands; }

    // Called by the link side when the last link has gone.
    void _stopCommandProcessing();
    void _connectOfflineSettings();
    void _disconnectOfflineSettings();
    // While a vehicle is connected, a plan's vehicle that follows the offline-editing settings
    // takes that vehicle's firmware and vehicle class instead: other pages write those settings at
    // any time (the first-run preferences, the preferred firmware), and the connected vehicle's
    // plan must not change kind with them.
    void _followConnectedVehicleKind(int firmwareClass, int vehicleClass);
    void _stopFollowingConnectedVehicleKind();

signals:
    void firmwareTypeChanged();
    void vehicleTypeChanged();
    void firmwareVersionChanged();
    void firmwareCustomVersionChanged();
    void gitHashChanged(QString hash);
    void middlewareSwVersionChanged();
    void middlewareCustomVersionChanged();
    void vehicleUIDChanged();
    void capabilitiesKnownChanged(bool capabilitiesKnown);
    void capabilityBitsChanged(uint64_t capabilityBits);
    void defaultCruiseSpeedChanged(double cruiseSpeed);
    void defaultHoverSpeedChanged(double hoverSpeed);
    void cameraManagerChanged();
    void toolIndicatorsChanged();
    void actuatorsChanged();
    void coordinateChanged(QGeoCoordinate coordinate);
    void homePositionChanged(const QGeoCoordinate &homePosition);
    void armedPositionChanged();
    void armedChanged(bool armed);
    void flyingChanged(bool flying);
    void landingChanged(bool landing);
    void inFwdFlightChanged();
    void vtolInFwdFlightChanged(bool vtolInFwdFlight);
    void sensorsPresentBitsChanged(int sensorsPresentBits);
    void sensorsEnabledBitsChanged(int sensorsEnabledBits);
    void sensorsHealthBitsChanged(int sensorsHealthBits);
    void sensorsUnhealthyBitsChanged(int sensorsUnhealthyBits);
    void readyToFlyAvailableChanged(bool readyToFlyAvailable);
    void readyToFlyChanged(bool readyToFy);
    void allSensorsHealthyChanged(bool allSensorsHealthy);
    void requiresGpsFixChanged();
    void orbitActiveChanged(bool orbitActive);
    void gcsControlStatusChanged();
    void messagesReceivedChanged();
    // Reaches receivers on the vehicle's thread whichever thread sent.
    void messagesSentChanged();
    void rcChannelsRawChanged(QList<int> channelValues);
    void rcChannelsClampedChanged(QList<int> channelValues);
    // -1 where the vehicle gave no value.
    void servoOutputsChanged(QList<int> servoOutputs);
    void requestOperatorControlReceived(int sysIdRequestingControl, int allowTakeover, int requestTimeoutSecs);
    void messagesLostChanged();
    void mavlinkStatusChanged();
    void flightModeChanged(const QString &flightMode);
    void flightModesChanged();
    void guidedModeChanged(bool guidedMode);
    void autoDisarmChanged();
    void hasGripperChanged();
    void haveMRSpeedLimChanged();
    void haveFWSpeedLimChanged();
    void isROIEnabledChanged();
    void sensorsParametersResetAck(bool success);
    void hobbsMeterChanged();
    void checkListStateChanged();
    void soloFirmwareChanged(bool soloFirmware);
    void roiCoordChanged(const QGeoCoordinate &centerCoord);
    void initialConnectCompleteChanged();
    void initialPlanRequestCompleteChanged(bool initialPlanRequestComplete);
    void loadProgressChanged(float value);
    void flowImageIndexChanged();
    void usingHighLatencyLinkChanged();
    void requestOperatorControlRemainingMsecsChanged(int remainingMsecs);
    void sendControlRequestAllowedChanged(bool sendControlRequestAllowed);
    void prearmErrorChanged(const QString &prearmError);
    void messageTypeChanged();
    void messageCountChanged();
    void formattedMessagesChanged();
    void newFormattedMessage(const QString &formattedMessage);
    // A vehicle text that passed the filters, "#" already removed; not escaped.
    void textMessageReceived(int sysid, int componentid, int severity, const QString &text, const QString &description);
    void mavCommandResult(int vehicleId, int targetComponent, int command, int ackResult, int failureCode);
    void mavlinkMsgIntervalsChanged(uint8_t compid, uint16_t msgId, int32_t rate);

    // Every message that went through the whole dispatch, last.
    void mavlinkMessageReceived(const mavlink_message_t &message);
    // Passed-on messages.
    void logEntry(uint32_t time_utc, uint32_t size, uint16_t id, uint16_t num_logs, uint16_t last_log_num);
    void logData(uint32_t ofs, uint16_t id, uint8_t count, const uint8_t *data);
    void mavlinkSerialControl(uint8_t device, uint8_t flags, uint16_t timeout, uint32_t baudrate, QByteArray data);
    void mavlinkLogData(Vehicle *vehicle, uint8_t target_system, uint8_t target_component, uint16_t sequence,
                        uint8_t first_message, QByteArray data, bool acked);

public slots:
    void sendGripperAction(GRIPPER_ACTIONS gripperOption);
    // Sends the transition only when the vehicle is not in that state already.
    void setVtolInFwdFlight(bool vtolInFwdFlight);
    // Moves the vehicle's home to the ground station when the firmware and the setting allow it.
    void _updateHomepoint();
    // Until the parameters are first ready.
    void _parametersReady(bool parametersReady);
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message);
    void _mavlinkMessageStatus(int uasId, quint64 totalSent, quint64 totalReceived, quint64 totalLoss,
                               float lossPercent);
    void _offlineFirmwareTypeSettingChanged(const QVariant &varFirmwareType);
    void _offlineVehicleTypeSettingChanged(const QVariant &varVehicleType);
    void _offlineCruiseSpeedSettingChanged(const QVariant &value);
    void _offlineHoverSpeedSettingChanged(const QVariant &value);
    // Event texts are HTML already: they go to the status texts as they are.

private:
    friend class VehicleCoreStateHandler;
    friend class VehiclePositionHandler;

    void _createEarlyObjects();
    void _readDefaultSpeeds();
    void _commonInit(LinkInterface *link);
    void _addStandardFactGroups();
    void _applySubVideoDefault();
    // True when the message is this vehicle's (step one of the dispatch).
    bool _acceptsMessage(LinkInterface *link, const mavlink_message_t &message) const;
    // Steps after the hooks: services, fact groups, own handlers, then the signal.
    void _dispatch(LinkInterface *link, const mavlink_message_t &message);
    void _handleCommandAck(const mavlink_message_t &message);
    void _handleParamValue(const mavlink_message_t &message);
    void _handleAvailableModesMonitor(const mavlink_message_t &message);

    // Identity and kind.
    int _id = 0;
    int _defaultComponentId = 0;
    bool _offlineEditingVehicle = false;
    int _firmwareType = MAV_AUTOPILOT_GENERIC;
    int _vehicleType = MAV_TYPE_GENERIC;
    double _defaultCruiseSpeed = 0;
    double _defaultHoverSpeed = 0;
    bool _capabilitiesKnown = false;
    quint64 _capabilityBits = 0;

    // State written by the state handlers.
    QGeoCoordinate _coordinate;
    QGeoCoordinate _homePosition;
    double _takeoffGcsPressure = qQNaN();
    double _takeoffGcsTemperature = qQNaN();
    QGeoCoordinate _armedPosition;
    bool _armed = false;
    uint8_t _baseMode = 0;
    uint32_t _customMode = 0;
    uint32_t _currentModeCustomMode = 0;
    bool _haveCurrentModeCustomMode = false;
    bool _flying = false;
    bool _landing = false;
    bool _vtolInFwdFlight = false;
    uint32_t _sensorsPresentBits = 0;
    uint32_t _sensorsEnabledBits = 0;
    uint32_t _sensorsHealthBits = 0;
    uint32_t _sensorsUnhealthyBits = 0;
    bool _readyToFlyAvailable = false;
    bool _readyToFly = false;
    bool _allSensorsHealthy = true;
    bool _orbitActive = false;
    uint8_t _gcsMain = 0;
    bool _gcsControlStatusFlags_SystemManager = false;
    bool _gcsControlStatusFlags_TakeoverAllowed = false;
    bool _firstControlStatusReceived = false;
    CheckList _checkListState = CheckListNotSetup;
    bool _soloFirmware = false;
    bool _initialPlanRequestComplete = false;
    bool _haveMRSpeedLimits = false;
    bool _haveFWSpeedLimits = false;
    bool _firmwareVersionChecked = false;
    QMetaObject::Connection _parametersReadyConnection;
    QMetaObject::Connection _autoDisarmConnection;
    float _loadProgress = 0;

    // Firmware identity read by the initial-connect sequence.
    int _firmwareMajorVersion = -1;
    int _firmwareMinorVersion = -1;
    int _firmwarePatchVersion = -1;
    int _firmwareCustomMajorVersion = -1;
    int _firmwareCustomMinorVersion = -1;
    int _firmwareCustomPatchVersion = -1;
    int _firmwareVersionType = 255;
    QString _gitHash;
    QString _middlewareCustomVersion;
    quint32 _middlewareSwVersion = 0;
    quint64 _vehicleUID = 0;
    uint16_t _vehicleVendorId = 0;
    uint16_t _vehicleProductId = 0;

    // Counters.
    VehicleMessageCounter _messageCounter;
    quint64 _mavlinkSentCount = 0;
    quint64 _mavlinkReceivedCount = 0;
    quint64 _mavlinkLossCount = 0;
    float _mavlinkLossPercent = 0;

    QList<QPair<int, quint16>> _requestedDataStreams;
    QList<SentCommand> _sentCommands;
    QString _flightMode;

    // Objects made before the services.
    SysStatusSensorInfo *_sysStatusSensorInfo = nullptr;
    TrajectoryPoints *_trajectoryPoints = nullptr;
    QmlObjectListModel *_cameraTriggerPoints = nullptr;

    // Services, in creation order.
    FirmwarePlugin *_firmwarePlugin = nullptr;
    FirmwarePluginInstanceData *_firmwarePluginInstanceData = nullptr;
    AutoPilotPlugin *_autopilotPlugin = nullptr;
    Autotune *_autotune = nullptr;
    OBKCameraManager *_cameraManager = nullptr;
    MissionManager *_missionManager = nullptr;
    StandardModes *_standardModes = nullptr;
    ComponentInformationManager *_componentInformationManager = nullptr;
    Actuators *_actuators = nullptr;
    QPointer<InitialConnectStateMachine> _initialConnectStateMachine;
    // From the start of the sequence (it enters its first state from the event loop) to its end.
    bool _initialConnectRunning = false;
    bool _initialConnectStarted = false;
    QVariantList _testCameraList;
    VehicleCommands *_commands = nullptr;
    FTPManager *_ftpManager = nullptr;
    MavCommandQueue *_mavCommandQueue = nullptr;
    RequestMessageCoordinator *_requestMessageCoordinator = nullptr;
    MessageIntervalManager *_messageIntervalManager = nullptr;
    TerrainQueryCoordinator *_terrainQueryCoordinator = nullptr;
    VehicleLinkManager *_vehicleLinkManager = nullptr;
    ParameterManager *_parameterManager = nullptr;
    VehicleObjectAvoidance *_objectAvoidance = nullptr;
    GeoFenceManager *_geoFenceManager = nullptr;
    RallyPointManager *_rallyPointManager = nullptr;
    RemoteIDManager *_remoteIDManager = nullptr;
    FactGroup *_gpsFactGroup = nullptr;
    FactGroup *_gps2FactGroup = nullptr;
    FactGroup *_gpsAggregateFactGroup = nullptr;
    FactGroup *_windFactGroup = nullptr;
    FactGroup *_vibrationFactGroup = nullptr;
    FactGroup *_temperatureFactGroup = nullptr;
    FactGroup *_clockFactGroup = nullptr;
    FactGroup *_setpointFactGroup = nullptr;
    FactGroup *_distanceSensorFactGroup = nullptr;
    FactGroup *_localPositionFactGroup = nullptr;
    FactGroup *_localPositionSetpointFactGroup = nullptr;
    FactGroup *_estimatorStatusFactGroup = nullptr;
    FactGroup *_ekfStatusFactGroup = nullptr;
    FactGroup *_hygrometerFactGroup = nullptr;
    FactGroup *_generatorFactGroup = nullptr;
    FactGroup *_efiFactGroup = nullptr;
    FactGroup *_rpmFactGroup = nullptr;
    FactGroup *_terrainFactGroup = nullptr;
    FactGroup *_radioStatusFactGroup = nullptr;
    FactGroupListModel *_batteryFactGroupListModel = nullptr;
    FactGroupListModel *_escStatusFactGroupListModel = nullptr;
    TerrainProtocolHandler *_terrainProtocolHandler = nullptr;
    ImageProtocolManager *_imageProtocolManager = nullptr;
    StatusTextHandler *_statusTextHandler = nullptr;
    VehicleStatusTexts *_statusTexts = nullptr;
    std::unique_ptr<VehicleFenceStatus> _fenceStatus;
    MAVLinkLogManager *_mavlinkLogManager = nullptr;
    VehicleSigningController *_signingController = nullptr;
    HealthAndArmingCheckReport *_healthAndArmingCheckReport = nullptr;
    std::unique_ptr<MAVLinkEventManager> _eventManager;
    std::unique_ptr<MessageIntervalSequence> _messageIntervalSequence;
    LinkRoundTrip _linkRoundTrip;
    GimbalController *_gimbalController = nullptr;

    VehiclePassedOnMessages *_passedOnMessages = nullptr;
    VehicleCoreStateHandler *_coreStateHandler = nullptr;
    VehiclePositionHandler *_positionHandler = nullptr;
    VehicleMessageSender *_messageSender = nullptr;
    VehicleSupports *_supports = nullptr;
    VehicleFlightModes *_flightModeControl = nullptr;
    VehicleOperations *_operations = nullptr;
    VehicleDerivedTelemetry *_derivedTelemetry = nullptr;
    std::unique_ptr<ManualControlSender> _manualControl;

    // Connections that follow the offline-editing firmware and vehicle class settings.
    QMetaObject::Connection _offlineFirmwareTypeConnection;
    QMetaObject::Connection _offlineVehicleTypeConnection;
    // The connected vehicle's classes, followed in place of those settings while set.
    bool _followingConnectedKind = false;
    int _connectedFirmwareClass = 0;
    int _connectedVehicleClass = 0;

    QTimer _csvLogTimer;
    // Refreshes the flight time each second while armed (the clock service's time).
    OBKTimer _flightTimeTimer;
    // Clock time of the last arming, -1 before the first; disarming leaves it in place.
    qint64 _flightStartMsecs = -1;
};
