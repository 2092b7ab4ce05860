/*
 * Joins one vehicle's state to the helpers that do its work; many public methods only forward to a
 * helper or to the firmware plug-in. Both constructors run _commonInit(), which builds the helpers
 * in an order they depend on. Incoming messages enter at _mavlinkMessageReceived(), pass the
 * sender check, the counters, the plug-in and an optional filter, and are then spread by
 * _dispatch(). Long commands leave through the command queue, other commands through _commands and
 * raw messages through _messageSender. An offline-editing vehicle has no link and can take its
 * firmware and vehicle type from the application settings. Four hooks, set through static methods,
 * are shared by all vehicles of the process.
 */
#include "Vehicle.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "Camera/CameraMetaData.h"
#include "Vehicle/Actuators/Actuators.h"
#include "Camera/OBKCameraManager.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "Vehicle/ParameterManager.h"
#include "MAVLink/ImageProtocolManager.h"
#include "MAVLink/OBKMAVLink.h"
#include "MAVLink/SysStatusSensorInfo.h"
#include "PositionManager/OBKPositionManager.h"
#include "Utilities/Sensors/OBKPressure.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/VehicleCommands.h"
#include "ADSB/ADSBVehicleManager.h"
#include "Vehicle/FactGroups/BatteryFactGroupListModel.h"
#include "Vehicle/ComponentInformation/ComponentInformationManager.h"
#include "Vehicle/FactGroups/EscStatusFactGroupListModel.h"
#include "Vehicle/FTP/FTPManager.h"
#include "MissionManager/GeoFenceManager.h"
#include "Gimbal/GimbalController.h"
#include "Vehicle/Events/HealthAndArmingCheckReport.h"
#include "Vehicle/Events/MAVLinkEventManager.h"
#include "Vehicle/MAVLinkLogManager.h"
#include "MissionManager/MissionManager.h"
#include "Vehicle/FactGroups/RadioStatusFactGroup.h"
#include "MissionManager/RallyPointManager.h"
#include "Vehicle/StandardModes.h"
#include "Vehicle/FactGroups/TelemetryCsvLogger.h"
#include "Vehicle/FactGroups/TerrainFactGroup.h"
#include "Vehicle/TerrainProtocolHandler.h"
#include "Vehicle/TerrainQueryCoordinator.h"
#include "Vehicle/FactGroups/TrajectoryPoints.h"
#include "Vehicle/FactGroups/VehicleClockFactGroup.h"
#include "Vehicle/FactGroups/VehicleDistanceSensorFactGroup.h"
#include "Vehicle/FactGroups/VehicleEFIFactGroup.h"
#include "Vehicle/FactGroups/VehicleEKFStatusFactGroup.h"
#include "Vehicle/FactGroups/VehicleEstimatorStatusFactGroup.h"
#include "Vehicle/FactGroups/VehicleGPS2FactGroup.h"
#include "Vehicle/FactGroups/VehicleGPSAggregateFactGroup.h"
#include "Vehicle/FactGroups/VehicleGPSFactGroup.h"
#include "Vehicle/FactGroups/VehicleGeneratorFactGroup.h"
#include "Vehicle/FactGroups/VehicleHygrometerFactGroup.h"
#include "Vehicle/FactGroups/VehicleLocalPositionFactGroup.h"
#include "Vehicle/FactGroups/VehicleLocalPositionSetpointFactGroup.h"
#include "Vehicle/FactGroups/VehicleRPMFactGroup.h"
#include "Vehicle/FactGroups/VehicleSetpointFactGroup.h"
#include "Vehicle/VehicleSigningController.h"
#include "Vehicle/FactGroups/VehicleTemperatureFactGroup.h"
#include "Vehicle/FactGroups/VehicleVibrationFactGroup.h"
#include "Vehicle/FactGroups/VehicleWindFactGroup.h"
#include "Vehicle/Autotune.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/MessageIntervalManager.h"
#include "Vehicle/MessageIntervalSequence.h"
#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/StatusTextHandler.h"
#include "Vehicle/StatusTextMessageList.h"
#include "Vehicle/VehicleFenceStatus.h"
#include "Vehicle/VehicleStatusTexts.h"
#include "Vehicle/RemoteIDManager.h"
#include "Vehicle/VehicleLinkManager.h"
#include "Vehicle/VehicleCoreStateHandler.h"
#include "Vehicle/VehicleFlightModes.h"
#include "Vehicle/ManualControlSender.h"
#include "Vehicle/VehicleMessageSender.h"
#include "Vehicle/VehicleObjectAvoidance.h"
#include "QmlControls/OBKMapCircle.h"
#include "Vehicle/VehiclePositionHandler.h"
#include "Vehicle/VehicleSupports.h"
#include "VehiclePassedOnMessages.h"
#include "Vehicle/VehicleDerivedTelemetry.h"
#include "Vehicle/VehicleOperations.h"
#include "MissionManager/PlanMasterController.h"
#include "MAVLinkLib.h"

#include <cmath>
#include <vector>
#include <QtCore/QMetaMethod>
#include <QtCore/QCoreApplication>

OBK_LOGGING_CATEGORY(VehicleLog, "Vehicle.Vehicle")

namespace {

// MAV_PROTOCOL_CAPABILITY bits the offline-editing vehicle claims.
constexpr quint64 offlineCapabilityBits = MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY;
// Kept out of the fixed bits above because _offlineFirmwareTypeSettingChanged() sets or clears it
// with the firmware type.
constexpr quint64 terrainCapabilityBit = MAV_PROTOCOL_CAPABILITY_TERRAIN;

// The hook lives in a function-local static, so it is built on first use whatever the order of
// static initialization. It is empty until set, and calling an empty std::function throws, which
// is why users test it first. The three functions below work the same way.
Vehicle::MessageFilter &messageFilter()
{
    static Vehicle::MessageFilter filter;
    return filter;
}

Vehicle::FirmwareVersionCheck &firmwareVersionCheck()
{
    static Vehicle::FirmwareVersionCheck check;
    return check;
}

Vehicle::JoystickEnabledCheck &joystickEnabledCheck()
{
    static Vehicle::JoystickEnabledCheck check;
    return check;
}

Vehicle::CorePluginConnector &corePluginConnector()
{
    static Vehicle::CorePluginConnector connector;
    return connector;
}

// Null in a process that has not set up its settings; the vehicle then keeps its defaults.
AppSettings *appSettings()
{
    const SettingsManager *manager = SettingsManager::instance();
    return manager ? manager->appSettings() : nullptr;
}

} // namespace

// The vehicle behind a link. _commonInit() needs the early objects, since it connects signals to
// _trajectoryPoints, and the steps after it need the firmware plug-in that it looks up.
Vehicle::Vehicle(LinkInterface *link, int vehicleId, int defaultComponentId, MAV_AUTOPILOT firmwareType,
                 MAV_TYPE vehicleType, QObject *parent, InitialConnect initialConnect)
    : VehicleFactGroup(parent)
    , _id(vehicleId)
    , _defaultComponentId(defaultComponentId)
    , _firmwareType(firmwareType)
    , _vehicleType(vehicleType)
{
    _readDefaultSpeeds();
    _createEarlyObjects();

    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    (void) connect(protocol, &MAVLinkProtocol::messageReceived, this, &Vehicle::_mavlinkMessageReceived);
    (void) connect(protocol, &MAVLinkProtocol::mavlinkMessageStatus, this, &Vehicle::_mavlinkMessageStatus);

    _commonInit(link);

    // The vehicle becomes the parent and so the owner, yet the destructor deletes the plug-in
    // earlier by hand.
    _autopilotPlugin = _firmwarePlugin->autopilotPlugin(this);
    _autopilotPlugin->setParent(this);

    // A vehicle waiting for its turn is still connecting: nothing reads it as ready meanwhile.
    _initialConnectRunning = true;
    // With any other value the vehicle stays in the connecting state until someone calls
    // startInitialConnect().
    if (initialConnect == InitialConnect::AtOnce) {
        startInitialConnect();
    }

    _firmwarePlugin->initializeVehicle(this);
    for (const QString &factName : factNames()) {
        _firmwarePlugin->adjustFactMetaData(_vehicleType, getFact(factName)->metaData());
    }

    _csvLogTimer.start(1000);
}

// The offline-editing vehicle. Its capabilities count as known from the start, because there is no
// autopilot to report them.
Vehicle::Vehicle(MAV_AUTOPILOT firmwareType, MAV_TYPE vehicleType, QObject *parent)
    : VehicleFactGroup(parent)
    , _offlineEditingVehicle(true)
    , _firmwareType(firmwareType)
    , _vehicleType(vehicleType)
    , _capabilitiesKnown(true)
    , _capabilityBits(offlineCapabilityBits)
{
    _readDefaultSpeeds();
    _createEarlyObjects();

    // The placeholder means that the types come from the settings. They are read before
    // _commonInit(), so that the helpers are built for the chosen types and not for the
    // placeholder.
    if (_firmwareType == offlineFirmwarePlaceholder) {
        _connectOfflineSettings();
    }

    _commonInit(nullptr);

    // Only the offline-editing vehicle follows later changes of the default speeds; a connected
    // one reads them once, in _readDefaultSpeeds().
    if (AppSettings *settings = appSettings()) {
        (void) connect(settings->offlineEditingCruiseSpeed(), &Fact::rawValueChanged, this,
                       &Vehicle::_offlineCruiseSpeedSettingChanged);
        (void) connect(settings->offlineEditingHoverSpeed(), &Fact::rawValueChanged, this,
                       &Vehicle::_offlineHoverSpeedSettingChanged);
    }

    // Once more with the final vehicle type: the plug-in is looked up again and the TERRAIN
    // bit follows the firmware type.
    _offlineFirmwareTypeSettingChanged(_firmwareType);

    _firmwarePlugin->initializeVehicle(this);
}

Vehicle::~Vehicle()
{
    qCDebug(VehicleLog) << "~Vehicle" << this;
    // Stopped before anything is deleted, so that no queued command is worked on while the vehicle
    // is coming apart.
    if (_mavCommandQueue) {
        _mavCommandQueue->stop();
    }

    // Deleted by hand while the vehicle's members still exist. A child left to the QObject
    // destructor would go only after those members are gone, and could then no longer use them.
    delete _missionManager;
    _missionManager = nullptr;

    delete _autopilotPlugin;
    _autopilotPlugin = nullptr;

    // Named here so that it goes at this point, and not in the order in which the members are
    // declared.
    _eventManager.reset();
}

// Replaces the filter for every vehicle at once; an empty function switches filtering off. A
// filter that returns false stops the message before _dispatch(), but after the link manager and
// the counters have seen it.
void Vehicle::setMessageFilter(MessageFilter filter)
{
    messageFilter() = std::move(filter);
}

void Vehicle::setFirmwareVersionCheck(FirmwareVersionCheck check)
{
    firmwareVersionCheck() = std::move(check);
}

void Vehicle::setJoystickEnabledCheck(JoystickEnabledCheck check)
{
    joystickEnabledCheck() = std::move(check);
}

void Vehicle::setCorePluginConnector(CorePluginConnector connector)
{
    corePluginConnector() = std::move(connector);
}

bool Vehicle::joystickEnabled() const
{
    const JoystickEnabledCheck &check = joystickEnabledCheck();
    // Without an installed check the joystick counts as disabled.
    return check && check(this);
}

void Vehicle::checkFirmwareVersionOnce()
{
    const FirmwareVersionCheck &check = firmwareVersionCheck();
    // Without an installed check the flag stays unset, so a check that is installed later still
    // gets its one run for this vehicle.
    if (!check || _firmwareVersionChecked) {
        return;
    }
    // Set before the call, so that a check which leads back here does not run a second time.
    _firmwareVersionChecked = true;
    check(this);
}

void Vehicle::_readDefaultSpeeds()
{
    if (AppSettings *settings = appSettings()) {
        _defaultCruiseSpeed = settings->offlineEditingCruiseSpeed()->rawValue().toDouble();
        _defaultHoverSpeed = settings->offlineEditingHoverSpeed()->rawValue().toDouble();
    }
}

// These exist before _commonInit() because it connects the mission manager's signals to
// _trajectoryPoints.
void Vehicle::_createEarlyObjects()
{
    _sysStatusSensorInfo = new SysStatusSensorInfo(this);
    _trajectoryPoints = new TrajectoryPoints(this, this);
    _cameraTriggerPoints = new QmlObjectListModel(this);
}

// Builds what both kinds of vehicle share; `link` is null for the offline-editing one. The order
// is part of the code: the command queue comes before the request coordinator, both before the
// interval manager, the fact groups before _addStandardFactGroups(), and the status texts before
// the event manager that reports into them. A new helper belongs after everything its constructor
// or its connections use.
void Vehicle::_commonInit(LinkInterface *link)
{
    _firmwarePlugin = FirmwarePluginManager::instance()->firmwarePluginForAutopilot(_firmwareType, _vehicleType);
    (void) connect(_firmwarePlugin, &FirmwarePlugin::toolIndicatorsChanged, this, &Vehicle::toolIndicatorsChanged);
    (void) connect(OBKPositionManager::instance(), &OBKPositionManager::gcsPositionChanged, this,
                   &Vehicle::_updateHomepoint);
    (void) connect(this, &Vehicle::vehicleTypeChanged, this, &Vehicle::inFwdFlightChanged);
    (void) connect(this, &Vehicle::vtolInFwdFlightChanged, this, &Vehicle::inFwdFlightChanged);
    (void) connect(this, &Vehicle::flyingChanged, this, [this](bool flying) {
        // Pressure and temperature are taken when flying begins. On landing the pointer is null,
        // so the values of the last takeoff stay.
        const OBKSensors::OBKPressure *gcsBarometer = flying ? OBKSensors::OBKPressure::instance() : nullptr;
        // A barometer that never gave a reading says nothing (its 0 Pa is no ground pressure).
        if (gcsBarometer && gcsBarometer->hasReading()) {
            _takeoffGcsPressure = gcsBarometer->pressure();
            _takeoffGcsTemperature = gcsBarometer->temperature();
        }
    });

    _missionManager = new MissionManager(this);
    (void) connect(_missionManager, &MissionManager::sendComplete, _trajectoryPoints, &TrajectoryPoints::clear);
    (void) connect(_missionManager, &MissionManager::newMissionItemsAvailable, _trajectoryPoints,
                   &TrajectoryPoints::clear);

    _standardModes = new StandardModes(this, this);
    _componentInformationManager = new ComponentInformationManager(this, this);
    // Only built here; startInitialConnect() starts it. The progress handler uses
    // _derivedTelemetry, which is made near the end of this method, so the machine must not run
    // before then.
    _initialConnectStateMachine = new InitialConnectStateMachine(this, this);
    (void) connect(_initialConnectStateMachine, &OBKStateMachine::progressUpdate, this,
                   [this](float progress) { _derivedTelemetry->gotProgressUpdate(progress, true); });
    // Connected before anyone else, so that the sequence reads as ended when its end is announced.
    const auto connectEnded = [this] { _initialConnectRunning = false; };
    (void) connect(_initialConnectStateMachine, &QStateMachine::finished, this, connectEnded);
    (void) connect(_initialConnectStateMachine, &QStateMachine::stopped, this, connectEnded);
    (void) connect(_initialConnectStateMachine, &QObject::destroyed, this, connectEnded);
    _ftpManager = new FTPManager(this, this);
    _mavCommandQueue = new MavCommandQueue(this);
    _commands = new VehicleCommands(this);
    // The sequence sends through the callback, one interval change after another, and is moved on
    // by step(): from the failure handler below or from _handleCommandAck().
    _messageIntervalSequence = std::make_unique<MessageIntervalSequence>(
        [this](int messageId, int intervalUs) { _setStreamMessageInterval(messageId, intervalUs); });
    // A rate change the vehicle never answered must not hold back the rest of the sequence.
    (void) connect(_mavCommandQueue, &MavCommandQueue::commandResult, this,
                   [this](int, int, int command, int, int failureCode) {
                       // CommandResultOnly marks a command that was answered, and
                       // _handleCommandAck() has a step of its own for that. Stepping here as well
                       // would move the sequence on twice for one command.
                       if (command == MAV_CMD_SET_MESSAGE_INTERVAL && failureCode != CommandResultOnly) {
                           _messageIntervalSequence->step();
                       }
                   });
    (void) connect(_commands, &VehicleCommands::isROIEnabledChanged, this, &Vehicle::isROIEnabledChanged);
    (void) connect(_commands, &VehicleCommands::sensorsParametersResetAck, this, &Vehicle::sensorsParametersResetAck);
    (void) connect(_commands, &VehicleCommands::sendControlRequestAllowedChanged, this,
                   &Vehicle::sendControlRequestAllowedChanged);
    (void) connect(_mavCommandQueue, &MavCommandQueue::commandResult, this, &Vehicle::mavCommandResult);
    // Shares the command queue made above, and is itself shared with the interval manager on the
    // next line.
    _requestMessageCoordinator = new RequestMessageCoordinator(this, _mavCommandQueue);
    _messageIntervalManager = new MessageIntervalManager(this, _mavCommandQueue, _requestMessageCoordinator);
    (void) connect(_messageIntervalManager, &MessageIntervalManager::mavlinkMsgIntervalsChanged, this,
                   &Vehicle::mavlinkMsgIntervalsChanged);
    _terrainQueryCoordinator = new TerrainQueryCoordinator(this, this);
    _vehicleLinkManager = new VehicleLinkManager(this, link);
    (void) connect(_vehicleLinkManager, &VehicleLinkManager::primaryLinkChanged, this,
                   [this] { _linkRoundTrip.reset(); });
    (void) connect(_vehicleLinkManager, &VehicleLinkManager::primaryLinkChanged, this, &Vehicle::usingHighLatencyLinkChanged);

    (void) connect(_standardModes, &StandardModes::modesUpdated, this, [this] {
        // The list of modes is announced before the current mode, so a listener that looks the
        // current name up in the list finds the new list.
        emit flightModesChanged();
        // The same base and custom mode may have a new name now.
        _flightMode = _firmwarePlugin->flightMode(_baseMode, _customMode);
        // Emitted without a comparison, unlike in _setCurrentFlightMode(), so listeners also hear
        // of it when the name stayed the same.
        emit flightModeChanged(_flightMode);
    });

    _parameterManager = new ParameterManager(this);
    // The connection is kept so that _parametersReady() can cut it after the first report that the
    // parameters are ready.
    _parametersReadyConnection =
        connect(_parameterManager, &ParameterManager::parametersReadyChanged, this, &Vehicle::_parametersReady);
    (void) connect(_parameterManager, &ParameterManager::parametersReadyChanged, this, &Vehicle::hasGripperChanged);

    _objectAvoidance = new VehicleObjectAvoidance(this);
    _autotune = _firmwarePlugin->createAutotune(this);

    _geoFenceManager = new GeoFenceManager(this);
    _rallyPointManager = new RallyPointManager(this);

    _remoteIDManager = new RemoteIDManager(this);

    // The connector runs in the middle of construction: the managers above exist, but the fact
    // groups, the status texts and the message sender do not yet. It must not use those.
    if (const CorePluginConnector &connector = corePluginConnector()) {
        connector(this);
    }

    _gpsFactGroup = new VehicleGPSFactGroup(this);
    _gps2FactGroup = new VehicleGPS2FactGroup(this);
    auto *gpsAggregate = new VehicleGPSAggregateFactGroup(this);
    // The aggregate works on the other two groups, so both have to exist before it is bound to
    // them.
    gpsAggregate->bindToGps(static_cast<VehicleGPSFactGroup *>(_gpsFactGroup), static_cast<VehicleGPSFactGroup *>(_gps2FactGroup));
    _gpsAggregateFactGroup = gpsAggregate;
    _windFactGroup = new VehicleWindFactGroup(this);
    _vibrationFactGroup = new VehicleVibrationFactGroup(this);
    _temperatureFactGroup = new VehicleTemperatureFactGroup(this);
    _clockFactGroup = new VehicleClockFactGroup(this);
    _setpointFactGroup = new VehicleSetpointFactGroup(this);
    _distanceSensorFactGroup = new VehicleDistanceSensorFactGroup(this);
    _localPositionFactGroup = new VehicleLocalPositionFactGroup(this);
    _localPositionSetpointFactGroup = new VehicleLocalPositionSetpointFactGroup(this);
    _estimatorStatusFactGroup = new VehicleEstimatorStatusFactGroup(this);
    _ekfStatusFactGroup = new VehicleEKFStatusFactGroup(this);
    _hygrometerFactGroup = new VehicleHygrometerFactGroup(this);
    _generatorFactGroup = new VehicleGeneratorFactGroup(this);
    _efiFactGroup = new VehicleEFIFactGroup(this);
    _rpmFactGroup = new VehicleRPMFactGroup(this);
    _terrainFactGroup = new TerrainFactGroup(this);
    _radioStatusFactGroup = new RadioStatusFactGroup(this);
    _batteryFactGroupListModel = new BatteryFactGroupListModel(this);
    _escStatusFactGroupListModel = new EscStatusFactGroupListModel(this);

    // Stays unset for the offline-editing vehicle, and _dispatch() tests for that.
    if (!_offlineEditingVehicle) {
        _terrainProtocolHandler = new TerrainProtocolHandler(this, this);
    }

    _imageProtocolManager = new ImageProtocolManager(this);
    (void) connect(_imageProtocolManager, &ImageProtocolManager::flowImageIndexChanged, this,
                   &Vehicle::flowImageIndexChanged);
    _statusTextHandler = new StatusTextHandler(this);
    _statusTexts = new VehicleStatusTexts(this, _statusTextHandler);
    (void) connect(_statusTextHandler, &StatusTextHandler::messageTypeChanged, this, &Vehicle::messageTypeChanged);
    (void) connect(_statusTextHandler, &StatusTextHandler::messageCountChanged, this, &Vehicle::messageCountChanged);
    (void) connect(_statusTextHandler, &StatusTextHandler::newFormattedMessage, this, &Vehicle::newFormattedMessage);
    (void) connect(_statusTextHandler, &StatusTextHandler::newFormattedMessage, this, &Vehicle::formattedMessagesChanged);
    (void) connect(_statusTextHandler->messageList(), &StatusTextMessageList::modelReset, this,
                   &Vehicle::formattedMessagesChanged);
    (void) connect(_statusTexts, &VehicleStatusTexts::prearmErrorChanged, this, &Vehicle::prearmErrorChanged);
    (void) connect(_statusTexts, &VehicleStatusTexts::textMessageReceived, this, &Vehicle::textMessageReceived);
    _fenceStatus = std::make_unique<VehicleFenceStatus>();
    _mavlinkLogManager = new MAVLinkLogManager(this, this);
    _signingController = new VehicleSigningController(this, this);

    // Made after _statusTexts, because texts that come from events are passed on to it.
    _eventManager = std::make_unique<MAVLinkEventManager>(this);
    _healthAndArmingCheckReport = _eventManager->healthAndArmingCheckReport();
    (void) connect(_eventManager.get(), &MAVLinkEventManager::statusTextMessageFromEvent, _statusTexts,
                   &VehicleStatusTexts::_onStatusTextFromEvent);

    // Needs every group created above and the firmware plug-in, which may add groups of its own.
    _addStandardFactGroups();

    // Only configured here: it ticks once a second after it has been started elsewhere.
    _flightTimeTimer.setInterval(1000);
    _flightTimeTimer.setSingleShot(false);

    _applySubVideoDefault();

    _gimbalController = new GimbalController(this);

    if (!_cameraManager && _firmwarePlugin) {
        _cameraManager = _firmwarePlugin->createCameraManager(this);
        emit cameraManagerChanged();
    }
    _passedOnMessages = new VehiclePassedOnMessages(this);
    if (!_offlineEditingVehicle) {
        (void) new TelemetryCsvLogger(this);
    }
    _coreStateHandler = new VehicleCoreStateHandler(this);
    _positionHandler = new VehiclePositionHandler(this);
    // The offline-editing vehicle never sends: it has no send-multiple ticks.
    _messageSender = new VehicleMessageSender(this, !_offlineEditingVehicle);
    _supports = new VehicleSupports(this);
    _flightModeControl = new VehicleFlightModes(this);
    _operations = new VehicleOperations(this);
    _derivedTelemetry = new VehicleDerivedTelemetry(this);
    (void) connect(&_flightTimeTimer, &OBKTimer::timeout, _derivedTelemetry, &VehicleDerivedTelemetry::_updateFlightTime);
    _manualControl = std::make_unique<ManualControlSender>(this);
    (void) connect(this, &Vehicle::flightModeChanged, _flightModeControl, &VehicleFlightModes::handleFlightModeChanged);
    (void) connect(this, &Vehicle::armedChanged, _flightModeControl, &VehicleFlightModes::announceArmedChanged);
    (void) connect(this, &Vehicle::firmwareTypeChanged, _supports, &VehicleSupports::terrainFrameChanged);
}

void Vehicle::_addStandardFactGroups()
{
    // The strings are the names under which the groups are registered, so whoever looks a group up
    // by name depends on their exact spelling.
    const QList<QPair<QString, FactGroup *>> groups = {
        {QStringLiteral("gps"), _gpsFactGroup},
        {QStringLiteral("gps2"), _gps2FactGroup},
        {QStringLiteral("gpsAggregate"), _gpsAggregateFactGroup},
        {QStringLiteral("wind"), _windFactGroup},
        {QStringLiteral("vibration"), _vibrationFactGroup},
        {QStringLiteral("temperature"), _temperatureFactGroup},
        {QStringLiteral("clock"), _clockFactGroup},
        {QStringLiteral("setpoint"), _setpointFactGroup},
        {QStringLiteral("distanceSensor"), _distanceSensorFactGroup},
        {QStringLiteral("localPosition"), _localPositionFactGroup},
        {QStringLiteral("localPositionSetpoint"), _localPositionSetpointFactGroup},
        {QStringLiteral("estimatorStatus"), _estimatorStatusFactGroup},
        {QStringLiteral("ekfStatus"), _ekfStatusFactGroup},
        {QStringLiteral("hygrometer"), _hygrometerFactGroup},
        {QStringLiteral("generator"), _generatorFactGroup},
        {QStringLiteral("efi"), _efiFactGroup},
        {QStringLiteral("rpm"), _rpmFactGroup},
        {QStringLiteral("terrain"), _terrainFactGroup},
        {QStringLiteral("radioStatus"), _radioStatusFactGroup},
    };
    for (const auto &[name, group] : groups) {
        _addFactGroup(group, name);
    }
    // Null means that the plug-in has no groups of its own. Its map is keyed by name, hence the
    // swapped arguments below.
    if (const QMap<QString, FactGroup *> *pluginGroups = _firmwarePlugin->factGroups(this)) {
        for (auto it = pluginGroups->cbegin(); it != pluginGroups->cend(); ++it) {
            _addFactGroup(it.value(), it.key());
        }
    }
}

// Changes the application's video settings, not just this vehicle's state, and only if the vehicle
// is a sub and the video source is set to disabled. A source that has been chosen is left alone.
void Vehicle::_applySubVideoDefault()
{
    if (OBKMAVLink::vehicleClass(_vehicleType) != OBKMAVLink::VehicleClassSub) {
        return;
    }
    const SettingsManager *manager = SettingsManager::instance();
    VideoSettings *videoSettings = manager ? manager->videoSettings() : nullptr;
    if (videoSettings && videoSettings->videoSource()->rawValue().toString() == videoSettings->disabledVideoSource()) {
        videoSettings->videoSource()->setRawValue(videoSettings->udp264VideoSource());
        videoSettings->lowLatencyMode()->setRawValue(true);
    }
}

// A vehicle with id 1 takes everything sent with system id 1, whatever the link. A RADIO_STATUS
// with system id 51 is taken as well, provided that it came over one of this vehicle's links.
bool Vehicle::_acceptsMessage(LinkInterface *link, const mavlink_message_t &message) const
{
    // System id 0 is no vehicle: a stray sender on a shared network must not reach every
    // vehicle's state. Radios report with their own ids, so RADIO_STATUS is taken by link.
    if (message.sysid == _id && _id != 0) {
        return true;
    }
    return message.msgid == MAVLINK_MSG_ID_RADIO_STATUS && _vehicleLinkManager->containsLink(link);
}

void Vehicle::_mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message)
{
    if (!_acceptsMessage(link, message)) {
        return;
    }

    // The link manager and the counters get the message as it arrived. One that the plug-in or the
    // filter stops further down therefore still counts for the link and for the loss figures.
    _vehicleLinkManager->messageFromLink(link, message);

    const bool lossChanged = _messageCounter.count(message);
    emit messagesReceivedChanged();
    if (lossChanged) {
        emit messagesLostChanged();
    }

    // The plug-in may rewrite the message; everything after it sees its version.
    mavlink_message_t adjusted = message;
    // False means that the plug-in wants the message dropped.
    if (!_firmwarePlugin->adjustIncomingMavlinkMessage(this, &adjusted)) {
        return;
    }
    // The filter sees the adjusted message, not the received one, and comes last before anything
    // acts on it.
    if (const MessageFilter &filter = messageFilter(); filter && !filter(this, link, adjusted)) {
        return;
    }
    _dispatch(link, adjusted);
}

// Spreads one accepted message: first the special protocols, then the helpers that look at every
// message, then the fact groups, and last the one handler for its type. Several parts may act on
// the same message, so a new case in the switch does not take it away from the others.
void Vehicle::_dispatch(LinkInterface *link, const mavlink_message_t &message)
{
    // The terrain protocol answers its two messages alone: nothing else sees them.
    if (message.msgid == MAVLINK_MSG_ID_TERRAIN_REQUEST || message.msgid == MAVLINK_MSG_ID_TERRAIN_REPORT) {
        // The offline-editing vehicle has no handler, but the message ends here all the same.
        if (_terrainProtocolHandler) {
            if (message.msgid == MAVLINK_MSG_ID_TERRAIN_REQUEST) {
                _terrainProtocolHandler->_handleTerrainRequest(message);
            } else {
                _terrainProtocolHandler->_handleTerrainReport(message);
            }
        }
        return;
    }

    // No return here: file transfer and parameter messages also run through everything below.
    if (message.msgid == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        _ftpManager->_mavlinkMessageReceived(message);
    } else if (message.msgid == MAVLINK_MSG_ID_PARAM_VALUE) {
        _handleParamValue(message);
    }

    _imageProtocolManager->mavlinkMessageReceived(message);
    _remoteIDManager->handleVehicleMessage(message);
    _mavCommandQueue->handleMessage(message);
    _requestMessageCoordinator->handleReceivedMessage(message);

    // Both models look at the message before the groups do, since it may call for a new battery or
    // ESC group.
    _batteryFactGroupListModel->handleMessageForFactGroupCreation(this, message);
    _escStatusFactGroupListModel->handleMessageForFactGroupCreation(this, message);
    // as_const keeps the loop from detaching, and so copying, a Qt container that is shared.
    for (FactGroup *group : std::as_const(_nameToFactGroupMap)) {
        group->handleMessage(this, message);
    }
    // The vehicle is a fact group too; its own facts are updated through the base class, named
    // explicitly.
    VehicleFactGroup::handleMessage(this, message);

    // The handlers below run after the fact groups, so the facts already hold this message's
    // values when they are called.
    switch (message.msgid) {
    case MAVLINK_MSG_ID_COMMAND_ACK:
        _handleCommandAck(message);
        break;
    case MAVLINK_MSG_ID_LOG_ENTRY:
        _passedOnMessages->handleLogEntry(message);
        break;
    case MAVLINK_MSG_ID_LOG_DATA:
        _passedOnMessages->handleLogData(message);
        break;
    case MAVLINK_MSG_ID_SERIAL_CONTROL:
        _passedOnMessages->handleSerialControl(message);
        break;
    case MAVLINK_MSG_ID_LOGGING_DATA:
        _passedOnMessages->handleLoggingData(message);
        break;
    case MAVLINK_MSG_ID_LOGGING_DATA_ACKED:
        _passedOnMessages->handleLoggingDataAcked(message);
        break;
    case MAVLINK_MSG_ID_MESSAGE_INTERVAL:
        _messageIntervalManager->processMessageInterval(message);
        break;
    case MAVLINK_MSG_ID_ADSB_VEHICLE:
        ADSBVehicleManager::instance()->mavlinkMessageReceived(message);
        break;
    case MAVLINK_MSG_ID_STATUSTEXT:
        _statusTextHandler->mavlinkMessageReceived(message);
        break;
    case MAVLINK_MSG_ID_FENCE_STATUS:
        _fenceStatus->handleFenceStatus(message);
        break;
    // The three messages of the events protocol share one entry point, which tells them apart
    // itself.
    case MAVLINK_MSG_ID_EVENT:
    case MAVLINK_MSG_ID_CURRENT_EVENT_SEQUENCE:
    case MAVLINK_MSG_ID_RESPONSE_EVENT_ERROR:
        _eventManager->handleEventMessage(message);
        break;
    case MAVLINK_MSG_ID_AVAILABLE_MODES_MONITOR:
        _handleAvailableModesMonitor(message);
        break;
    case MAVLINK_MSG_ID_HEARTBEAT:
        _coreStateHandler->handleHeartbeat(message);
        break;
    case MAVLINK_MSG_ID_SYS_STATUS:
        _coreStateHandler->handleSysStatus(message);
        break;
    case MAVLINK_MSG_ID_EXTENDED_SYS_STATE:
        _coreStateHandler->handleExtendedSysState(message);
        break;
    case MAVLINK_MSG_ID_HOME_POSITION:
        _coreStateHandler->handleHomePosition(message);
        break;
    case MAVLINK_MSG_ID_CURRENT_MODE:
        _coreStateHandler->handleCurrentMode(message);
        break;
    case MAVLINK_MSG_ID_CONTROL_STATUS:
        _coreStateHandler->handleControlStatus(message);
        break;
    case MAVLINK_MSG_ID_COMMAND_LONG:
        _coreStateHandler->handleCommandLong(message);
        break;
    case MAVLINK_MSG_ID_BATTERY_STATUS:
        _coreStateHandler->handleBatteryStatus(message);
        break;
    case MAVLINK_MSG_ID_PING:
        _coreStateHandler->handlePing(link, message);
        break;
    case MAVLINK_MSG_ID_RC_CHANNELS:
        _messageSender->handleRCChannels(message);
        break;
    case MAVLINK_MSG_ID_GPS_RAW_INT:
        _positionHandler->handleGpsRawInt(message);
        break;
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT:
        _positionHandler->handleGlobalPositionInt(message);
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY:
        _positionHandler->handleHighLatency(message);
        break;
    case MAVLINK_MSG_ID_HIGH_LATENCY2:
        _positionHandler->handleHighLatency2(message);
        break;
    case MAVLINK_MSG_ID_SERVO_OUTPUT_RAW:
        _positionHandler->handleServoOutputRaw(message);
        break;
    case MAVLINK_MSG_ID_CAMERA_FEEDBACK:
        _positionHandler->handleCameraFeedback(message);
        break;
    case MAVLINK_MSG_ID_CAMERA_IMAGE_CAPTURED:
        _positionHandler->handleCameraImageCaptured(message);
        break;
    case MAVLINK_MSG_ID_ORBIT_EXECUTION_STATUS:
        _positionHandler->handleOrbitExecutionStatus(message);
        break;
    case MAVLINK_MSG_ID_OBSTACLE_DISTANCE:
        _positionHandler->handleObstacleDistance(message);
        break;
    default:
        break;
    }

    // Comes last, so listeners find the vehicle's state already updated. Terrain messages have
    // returned above and are not announced.
    emit mavlinkMessageReceived(message);
}

void Vehicle::_handleCommandAck(const mavlink_message_t &message)
{
    mavlink_command_ack_t ack;
    mavlink_msg_command_ack_decode(&message, &ack);
    _commands->handleCommandAck(message, ack);
    _mavCommandQueue->handleCommandAck(message, ack);
    // The result is not looked at: a rate that the vehicle refuses also lets the next one go out.
    if (ack.command == MAV_CMD_SET_MESSAGE_INTERVAL) {
        _messageIntervalSequence->step();
    }
}

void Vehicle::_handleParamValue(const mavlink_message_t &message)
{
    _parameterManager->mavlinkMessageReceived(message);
}

void Vehicle::_handleAvailableModesMonitor(const mavlink_message_t &message)
{
    // The mode list is asked for by the initial-connect sequence itself.
    if (_initialConnectStateMachine && _initialConnectStateMachine->isRunning()) {
        return;
    }
    // Only the sequence number is passed on; whether the modes have to be fetched again is decided
    // by _standardModes.
    _standardModes->availableModesMonitorReceived(mavlink_msg_available_modes_monitor_get_seq(&message));
}

void Vehicle::_mavlinkMessageStatus(int uasId, quint64 totalSent, quint64 totalReceived, quint64 totalLoss,
                                    float lossPercent)
{
    // The protocol object reports on all systems, so figures of other vehicles are dropped here.
    if (uasId != _id) {
        return;
    }
    _mavlinkSentCount = totalSent;
    _mavlinkReceivedCount = totalReceived;
    _mavlinkLossPercent = lossPercent;
    _mavlinkLossCount = totalLoss;
    emit mavlinkStatusChanged();
}

// The message is taken by value, so the sender works on a copy and the caller's message stays as
// it was.
bool Vehicle::sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message)
{
    return _messageSender->sendMessageOnLinkThreadSafe(link, message);
}

quint32 Vehicle::messagesSent() const
{
    // The sender is one of the last helpers made in _commonInit(); a read before that gives 0.
    return _messageSender ? _messageSender->messagesSent() : 0;
}

bool Vehicle::messagesSentObserved() const
{
    // The signal's meta method is looked up once and kept, as it is the same for all vehicles.
    static const QMetaMethod changed = QMetaMethod::fromSignal(&Vehicle::messagesSentChanged);
    return isSignalConnected(changed);
}

void Vehicle::requestDataStream(int stream, quint16 rateHz)
{
    // Each request is also kept in a list, repeated ones included.
    _requestedDataStreams.append({stream, rateHz});
    _messageSender->requestDataStream(stream, rateHz);
}

void Vehicle::_sendOBKTimeToVehicle()
{
    _messageSender->sendTimeToVehicle();
}

// The sending end of _messageIntervalSequence. It goes through the command queue, so both an
// answer and a failure come back and lead to the next step.
void Vehicle::_setStreamMessageInterval(int messageId, int intervalUs)
{
    sendCommandLong(_defaultComponentId, MAV_CMD_SET_MESSAGE_INTERVAL, true, float(messageId), float(intervalUs));
}

// Runs for each report of the parameter manager until the first one that says ready, which cuts
// the connection. Reports of "not ready" leave it in place, so the real one is still heard.
void Vehicle::_parametersReady(bool parametersReady)
{
    qCDebug(VehicleLog) << "_parametersReady" << parametersReady;
    // The time goes out twice, and before the readiness test, so it is sent on a "not ready"
    // report too.
    _sendOBKTimeToVehicle();
    _sendOBKTimeToVehicle();
    if (parametersReady) {
        (void) disconnect(_parametersReadyConnection);
        _connectAutoDisarmParameter();
    }
    // Asked again on each report, because the plug-in's answer can depend on which parameters have
    // arrived. The signals follow without a comparison with the old values.
    _haveMRSpeedLimits = _firmwarePlugin->multirotorSpeedLimitsAvailable(this);
    _haveFWSpeedLimits = _firmwarePlugin->fixedWingAirSpeedLimitsAvailable(this);
    emit haveMRSpeedLimChanged();
    emit haveFWSpeedLimChanged();
}

void Vehicle::_connectAutoDisarmParameter()
{
    // An empty name means that this firmware has no such parameter.
    const QString name = _firmwarePlugin->autoDisarmParameter(this);
    // Asked first: looking up a parameter the vehicle lacks reports it to the operator as missing.
    if (name.isEmpty() || !_parameterManager->parameterExists(-1, name)) {
        return;
    }
    Fact *fact = _parameterManager->getParameter(-1, name);
    // Made by the vehicle and again by the connect sequence: one connection, not two.
    (void) disconnect(_autoDisarmConnection);
    _autoDisarmConnection = connect(fact, &Fact::rawValueChanged, this, &Vehicle::autoDisarmChanged);
    // Emitted at once, since autoDisarm() has returned false until now and may have a different
    // answer from here on.
    emit autoDisarmChanged();
}

bool Vehicle::autoDisarm() const
{
    if (!_firmwarePlugin || !_parameterManager) {
        return false;
    }
    // The plug-in's interface takes a non-const vehicle; the cast only serves that call.
    const QString name = _firmwarePlugin->autoDisarmParameter(const_cast<Vehicle *>(this));
    if (name.isEmpty() || !_parameterManager->parameterExists(-1, name)) {
        return false;
    }
    // Anything above 0 counts as on: a value of 10 gives true, 0 and -1 give false.
    return _parameterManager->getParameter(-1, name)->rawValue().toDouble() > 0;
}

bool Vehicle::hasGripper() const
{
    return _firmwarePlugin && _firmwarePlugin->hasGripper(this);
}

void Vehicle::sendGripperAction(GRIPPER_ACTIONS gripperOption)
{
    _commands->sendGripperAction(int(gripperOption));
}

void Vehicle::setVtolInFwdFlight(bool vtolInFwdFlight)
{
    _commands->setVtolInFwdFlight(vtolInFwdFlight);
}

// An unchanged position emits nothing. The terrain coordinator listens to this signal, so it does
// not even consider a new altitude query then.
void Vehicle::_setCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _coordinate) {
        return;
    }
    _coordinate = coordinate;
    emit coordinateChanged(_coordinate);
}

void Vehicle::_updateHomepoint()
{
    _commands->updateHomepoint();
}

// The caller gets a shared pointer and should hold on to it while it uses the link, so that the
// link cannot be deleted meanwhile. It is null when there is no primary link.
std::shared_ptr<LinkInterface> Vehicle::primaryLink() const
{
    return _vehicleLinkManager ? _vehicleLinkManager->primaryLink() : nullptr;
}

bool Vehicle::usingHighLatencyLink() const
{
    const std::shared_ptr<LinkInterface> link = primaryLink();
    // Each step can be missing; a vehicle without a link or a configuration counts as not using a
    // high-latency link.
    return link && link->linkConfiguration() && link->linkConfiguration()->highLatency();
}

void Vehicle::sendCommandLong(int compId, MAV_CMD command, bool showError, float param1, float param2, float param3,
                              float param4, float param5, float param6, float param7)
{
    // Keeps a record of component, command, error flag and first parameter of each command sent
    // this way; the other parameters are not kept.
    _sentCommands.append({compId, int(command), showError, param1});
    _mavCommandQueue->sendCommand(compId, command, showError, param1, param2, param3, param4, param5, param6, param7);
}

void Vehicle::setFlightMode(const QString &flightMode)
{
    _flightModeControl->setFlightMode(flightMode);
}

QStringList Vehicle::flightModes() const
{
    // Without a plug-in the list is empty rather than a crash, since this can be read before the
    // plug-in has been looked up.
    return _firmwarePlugin ? _firmwarePlugin->flightModes(const_cast<Vehicle *>(this)) : QStringList();
}

bool Vehicle::flightModeSetAvailable() const
{
    return _firmwarePlugin->isCapable(this, FirmwarePlugin::CapabilitySetFlightMode);
}

// The mode names here and below come from the plug-in, because each firmware has its own. Compare
// them with flightMode() rather than with fixed strings.
QString Vehicle::missionFlightMode() const
{
    return _firmwarePlugin->missionFlightMode();
}

QString Vehicle::pauseFlightMode() const
{
    return _firmwarePlugin->pauseFlightMode();
}

QString Vehicle::rtlFlightMode() const
{
    return _firmwarePlugin->rtlFlightMode();
}

QString Vehicle::smartRTLFlightMode() const
{
    return _firmwarePlugin->smartRTLFlightMode();
}

QString Vehicle::landFlightMode() const
{
    return _firmwarePlugin->landFlightMode();
}

QString Vehicle::takeControlFlightMode() const
{
    return _firmwarePlugin->takeControlFlightMode();
}

QString Vehicle::followFlightMode() const
{
    return _firmwarePlugin->followFlightMode();
}

QString Vehicle::motorDetectionFlightMode() const
{
    return _firmwarePlugin->motorDetectionFlightMode();
}

QString Vehicle::stabilizedFlightMode() const
{
    return _firmwarePlugin->stabilizedFlightMode();
}

QString Vehicle::gotoFlightMode() const
{
    return _firmwarePlugin->gotoFlightMode();
}

bool Vehicle::guidedMode() const
{
    return _firmwarePlugin->isGuidedMode(this);
}

int Vehicle::motorCount() const
{
    return _flightModeControl->motorCount();
}

bool Vehicle::coaxialMotors() const
{
    return _firmwarePlugin->coaxialMotors(const_cast<Vehicle *>(this));
}

bool Vehicle::xConfigMotors() const
{
    return _firmwarePlugin->xConfigMotors(const_cast<Vehicle *>(this));
}

QString Vehicle::vehicleImageOpaque() const
{
    return _firmwarePlugin ? _firmwarePlugin->vehicleImageOpaque(this) : QString();
}

QString Vehicle::vehicleImageOutline() const
{
    return _firmwarePlugin ? _firmwarePlugin->vehicleImageOutline(this) : QString();
}

QVariantList Vehicle::toolIndicators() const
{
    return _firmwarePlugin ? _firmwarePlugin->toolIndicators(this) : QVariantList();
}

void Vehicle::startTakeoff()
{
    _firmwarePlugin->startTakeoff(this);
}

void Vehicle::startMission()
{
    _firmwarePlugin->startMission(this);
}

bool Vehicle::guidedModeGotoLocation(const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius)
{
    return _flightModeControl->guidedModeGotoLocation(gotoCoord, forwardFlightLoiterRadius);
}

int Vehicle::versionCompare(const QString &compare) const
{
    return _firmwarePlugin->versionCompare(this, compare);
}

int Vehicle::versionCompare(int major, int minor, int patch) const
{
    const int mine[3] = {_firmwareMajorVersion, _firmwareMinorVersion, _firmwarePatchVersion};
    const int other[3] = {major, minor, patch};
    for (int i = 0; i < 3; ++i) {
        if (mine[i] != other[i]) {
            return mine[i] > other[i] ? 1 : -1;
        }
    }
    return 0;
}

QString Vehicle::vehicleClassInternalName() const
{
    return OBKMAVLink::vehicleClassToString(OBKMAVLink::vehicleClass(_vehicleType));
}

QString Vehicle::expandedToolbarIndicatorSource(const QString &indicatorName) const
{
    return _firmwarePlugin->expandedToolbarIndicatorSource(this, indicatorName).toString();
}

void Vehicle::setPIDTuningTelemetryMode(PIDTuningTelemetryMode mode)
{
    _flightModeControl->setPIDTuningTelemetryMode(int(mode));
}

void Vehicle::restartAltitudeTuning()
{
    // NaN means that no offset has been established yet, so there is nothing to restart from.
    if (std::isnan(_altitudeTuningOffset)) {
        return;
    }
    // Must come before the reading is set to 0. With an offset of 100 and a reading of 12 the
    // offset becomes 112 and the reading 0, so their sum stays the same.
    _altitudeTuningOffset += altitudeTuning()->rawValue().toFloat();
    altitudeTuningSetpoint()->setRawValue(0);
    altitudeTuning()->setRawValue(0);
}

QString Vehicle::_speechVehiclePrefix() const
{
    return _vehicleLinkManager ? _vehicleLinkManager->speechVehiclePrefix() : QString();
}

void Vehicle::_setArmedPosition(const QGeoCoordinate &position)
{
    _armedPosition = position;
    emit armedPositionChanged();
}

void Vehicle::sendJoystickDataThreadSafe(float roll, float pitch, float yaw, float thrust, quint16 buttons,
                                         quint16 buttons2, float pitchExtension, float rollExtension, float aux1,
                                         float aux2, float aux3, float aux4, float aux5, float aux6)
{
    // Gathers the fourteen inputs in one struct; aux1 to aux6 become entries 0 to 5 of its array.
    ManualControlSender::Axes axes;
    axes.roll = roll;
    axes.pitch = pitch;
    axes.yaw = yaw;
    axes.thrust = thrust;
    axes.buttons = buttons;
    axes.buttons2 = buttons2;
    axes.pitchExtension = pitchExtension;
    axes.rollExtension = rollExtension;
    axes.aux = {aux1, aux2, aux3, aux4, aux5, aux6};
    _manualControl->sendJoystickData(axes);
}

void Vehicle::sendJoystickAuxRcOverrideThreadSafe(const std::array<uint16_t, 6> &channelValues,
                                                  const std::array<bool, 6> &channelEnabled, bool active)
{
    _manualControl->sendAuxRcOverride(channelValues, channelEnabled, active);
}

void Vehicle::sendParamMapRC(const QString &paramName, double scale, double centerValue, int tuningID,
                             double minValue, double maxValue)
{
    _manualControl->sendParamMapRC(paramName, scale, centerValue, tuningID, minValue, maxValue);
}

void Vehicle::clearAllParamMapRC()
{
    _manualControl->clearAllParamMapRC();
}

void Vehicle::_setCurrentFlightMode(const QString &flightMode)
{
    // Emits on a real change only, so repeated reports of the same mode stay silent.
    if (_flightMode != flightMode) {
        _flightMode = flightMode;
        emit flightModeChanged(_flightMode);
    }
}

// Records the armed state in the core state handler. The public setArmed() is something else: it
// asks the vehicle to arm or disarm.
void Vehicle::_setArmed(bool armed)
{
    _coreStateHandler->setArmed(armed);
}

void Vehicle::_setFlying(bool flying)
{
    _coreStateHandler->setFlying(flying);
}

void Vehicle::_setLanding(bool landing)
{
    _coreStateHandler->setLanding(landing);
}

void Vehicle::_setHomePosition(const QGeoCoordinate &homeCoord)
{
    _coreStateHandler->setHomePosition(homeCoord);
}

void Vehicle::_setCapabilities(quint64 capabilityBits)
{
    _coreStateHandler->setCapabilities(capabilityBits);
}

void Vehicle::setFirmwareVersion(int majorVersion, int minorVersion, int patchVersion, FIRMWARE_VERSION_TYPE versionType)
{
    _firmwareMajorVersion = majorVersion;
    _firmwareMinorVersion = minorVersion;
    _firmwarePatchVersion = patchVersion;
    _firmwareVersionType = versionType;
    // Sent once all four values are stored, so no listener sees a mix of old and new version
    // numbers.
    emit firmwareVersionChanged();
}

void Vehicle::resetCounters()
{
    _messageCounter.reset();
    _messageSender->resetMessagesSent();
}

// Disconnects the links themselves through the link manager, so another vehicle on the same link
// loses it as well.
void Vehicle::disconnectVehicle()
{
    LinkManager *linkManager = LinkManager::instance();
    for (const SharedLinkInterfacePtr &link : _vehicleLinkManager->links()) {
        linkManager->disconnectLink(link.get());
    }
}

void Vehicle::closeVehicle()
{
    _vehicleLinkManager->closeAllLinks();
}

int Vehicle::heartbeatComponentId() const
{
    // The component that heartbeats are tracked for is used once something has been heard; until
    // then the one given at construction stands in.
    return _messageCounter.heardFrom() ? _messageCounter.trackedComponentId() : _defaultComponentId;
}

// Stops the command queue first, then the requests that are built on it, and finally the repeated
// sends.
void Vehicle::_stopCommandProcessing()
{
    qCDebug(VehicleLog) << "_stopCommandProcessing - stopping timers and clearing pending commands";
    if (_mavCommandQueue) {
        _mavCommandQueue->stop();
    }
    if (_requestMessageCoordinator) {
        _requestMessageCoordinator->stop();
    }
    _messageSender->stopSendMultiple();
}

void Vehicle::setOfflineEditingDefaultComponentId(int defaultComponentId)
{
    // On a connected vehicle the component id was given at construction and must not change, so
    // the call is logged and ignored.
    if (!_offlineEditingVehicle) {
        qCWarning(VehicleLog) << "Call to Vehicle::setOfflineEditingDefaultComponentId on vehicle which is not offline";
        return;
    }
    _defaultComponentId = defaultComponentId;
}

// Connects the two settings and then applies their values by hand, as connecting gives no first
// signal. It also serves to apply a change of source: _followConnectedVehicleKind() and
// _stopFollowingConnectedVehicleKind() call it again.
void Vehicle::_connectOfflineSettings()
{
    AppSettings *settings = appSettings();
    if (!settings) {
        return;
    }
    // A second call must not leave the first connections behind, where no disconnect reaches them.
    _disconnectOfflineSettings();
    Fact *firmwareClass = settings->offlineEditingFirmwareClass();
    Fact *vehicleClass = settings->offlineEditingVehicleClass();
    _offlineFirmwareTypeConnection = connect(firmwareClass, &Fact::rawValueChanged, this, [this](const QVariant &value) {
        // Tested when the signal comes, not when it is connected: while the vehicle follows a
        // connected one, changes of the setting are ignored. They are picked up when following
        // ends, because the settings are then read afresh.
        if (!_followingConnectedKind) {
            _offlineFirmwareTypeSettingChanged(value);
        }
    });
    _offlineVehicleTypeConnection = connect(vehicleClass, &Fact::rawValueChanged, this, [this](const QVariant &value) {
        if (!_followingConnectedKind) {
            _offlineVehicleTypeSettingChanged(value);
        }
    });
    // Either the connected vehicle's classes or the settings, for both values alike. The firmware
    // goes first and the vehicle type second.
    _offlineFirmwareTypeSettingChanged(_followingConnectedKind ? QVariant(_connectedFirmwareClass) : firmwareClass->rawValue());
    _offlineVehicleTypeSettingChanged(_followingConnectedKind ? QVariant(_connectedVehicleClass) : vehicleClass->rawValue());
}

void Vehicle::_disconnectOfflineSettings()
{
    (void) disconnect(_offlineFirmwareTypeConnection);
    (void) disconnect(_offlineVehicleTypeConnection);
}

void Vehicle::_followConnectedVehicleKind(int firmwareClass, int vehicleClass)
{
    _followingConnectedKind = true;
    _connectedFirmwareClass = firmwareClass;
    _connectedVehicleClass = vehicleClass;
    // A connection that was never made or has been cut tests false. Such a vehicle only stores the
    // kind; it is applied if _connectOfflineSettings() runs later.
    if (_offlineFirmwareTypeConnection) {
        _connectOfflineSettings();
    }
}

void Vehicle::_stopFollowingConnectedVehicleKind()
{
    // Without this test a call at any time would apply the settings again and emit the type
    // signals for nothing.
    if (!_followingConnectedKind) {
        return;
    }
    _followingConnectedKind = false;
    if (_offlineFirmwareTypeConnection) {
        _connectOfflineSettings();
    }
}

// Changes type, plug-in and TERRAIN bit together and emits afterwards, so listeners find all three
// matching. ArduPilot sets the bit, and any other firmware clears it without touching the fence
// and rally bits.
void Vehicle::_offlineFirmwareTypeSettingChanged(const QVariant &varFirmwareType)
{
    _firmwareType = varFirmwareType.toInt();
    _firmwarePlugin = FirmwarePluginManager::instance()->firmwarePluginForAutopilot(_firmwareType, _vehicleType);
    if (_firmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        _capabilityBits |= terrainCapabilityBit;
    } else {
        _capabilityBits &= ~terrainCapabilityBit;
    }
    emit firmwareTypeChanged();
    emit capabilityBitsChanged(_capabilityBits);
}

void Vehicle::_offlineVehicleTypeSettingChanged(const QVariant &varVehicleType)
{
    _vehicleType = varVehicleType.toInt();
    emit vehicleTypeChanged();
}

void Vehicle::_offlineCruiseSpeedSettingChanged(const QVariant &value)
{
    _defaultCruiseSpeed = value.toDouble();
    emit defaultCruiseSpeedChanged(_defaultCruiseSpeed);
}

void Vehicle::_offlineHoverSpeedSettingChanged(const QVariant &value)
{
    _defaultHoverSpeed = value.toDouble();
    emit defaultHoverSpeedChanged(_defaultHoverSpeed);
}

// "Firmware Class" is the translation context and has to match the one in the translation files.
// Autopilots that are not listed give "Unknown".
QString Vehicle::firmwareTypeString() const
{
    switch (_firmwareType) {
    case MAV_AUTOPILOT_GENERIC:
        return QCoreApplication::translate("Firmware Class", "Generic");
    case MAV_AUTOPILOT_ARDUPILOTMEGA:
        return QCoreApplication::translate("Firmware Class", "ArduPilot");
    case MAV_AUTOPILOT_PX4:
        return QCoreApplication::translate("Firmware Class", "PX4 Pro");
    default:
        return QCoreApplication::translate("Firmware Class", "Unknown");
    }
}

QString Vehicle::vehicleTypeString() const
{
    return OBKMAVLink::mavTypeToString(_vehicleType);
}

// This test and the five below compare the same class value with different constants, so at most
// one of them is true for a given type.
bool Vehicle::airship() const
{
    return OBKMAVLink::vehicleClass(_vehicleType) == OBKMAVLink::VehicleClassAirship;
}

bool Vehicle::fixedWing() const
{
    return OBKMAVLink::vehicleClass(_vehicleType) == OBKMAVLink::VehicleClassFixedWing;
}

bool Vehicle::multiRotor() const
{
    return OBKMAVLink::vehicleClass(_vehicleType) == OBKMAVLink::VehicleClassMultiRotor;
}

bool Vehicle::vtol() const
{
    return OBKMAVLink::vehicleClass(_vehicleType) == OBKMAVLink::VehicleClassVTOL;
}

bool Vehicle::rover() const
{
    return OBKMAVLink::vehicleClass(_vehicleType) == OBKMAVLink::VehicleClassRoverBoat;
}

bool Vehicle::sub() const
{
    return OBKMAVLink::vehicleClass(_vehicleType) == OBKMAVLink::VehicleClassSub;
}

QString Vehicle::firmwareVersionTypeString() const
{
    return OBKMAVLink::firmwareVersionTypeToString(_firmwareVersionType);
}

QString Vehicle::vehicleUIDStr() const
{
    return VehicleCoreStateHandler::uidString(_vehicleUID);
}

// The actuators object is made by the first metadata to arrive and used again for later ones. The
// change is announced before load(), so listeners first meet an object that has not been filled
// yet. The component id plays no part.
void Vehicle::setActuatorsMetadata(quint8 compId, const QString &path, const QJsonDocument &document)
{
    Q_UNUSED(compId)
    if (!_actuators) {
        _actuators = new Actuators(this, this);
        emit actuatorsChanged();
    }
    _actuators->load(path, document);
}

QObject *Vehicle::orbitMapCircle() const
{
    return _positionHandler->orbitMapCircle();
}

QmlObjectListModel *Vehicle::batteries() const
{
    return _batteryFactGroupListModel;
}

QmlObjectListModel *Vehicle::escs() const
{
    return _escStatusFactGroupListModel;
}

void Vehicle::setCheckListState(CheckList state)
{
    _checkListState = state;
    emit checkListStateChanged();
}

void Vehicle::setSoloFirmware(bool soloFirmware)
{
    // Compared first, so that setting the same value again emits nothing.
    if (_soloFirmware != soloFirmware) {
        _soloFirmware = soloFirmware;
        emit soloFirmwareChanged(soloFirmware);
    }
}

QString Vehicle::hobbsMeter() const
{
    return _firmwarePlugin->getHobbsMeter(const_cast<Vehicle *>(this));
}

void Vehicle::_setLoadProgress(float progress)
{
    _loadProgress = progress;
    emit loadProgressChanged(progress);
}

void Vehicle::_setInitialPlanRequestComplete()
{
    // Only ever set here, never taken back.
    _initialPlanRequestComplete = true;
    emit initialPlanRequestCompleteChanged(true);
}

qint64 Vehicle::flightTimeMsecs() const
{
    // A negative start time means that no flight is being timed. With a start of 5000 and a clock
    // of 65000 the result is 60000 ms.
    return _flightStartMsecs < 0 ? 0 : OBKClock::nowMsecs() - _flightStartMsecs;
}

void Vehicle::setGuidedMode(bool guidedMode)
{
    _firmwarePlugin->setGuidedMode(this, guidedMode);
}

void Vehicle::guidedModeRTL(bool smartRTL)
{
    _operations->guidedModeRTL(smartRTL);
}

void Vehicle::guidedModeLand()
{
    _operations->guidedModeLand();
}

void Vehicle::guidedModeTakeoff(double altitudeRelative)
{
    _operations->guidedModeTakeoff(altitudeRelative);
}

double Vehicle::minimumTakeoffAltitudeMeters()
{
    return _firmwarePlugin->minimumTakeoffAltitudeMeters(this);
}

double Vehicle::maximumHorizontalSpeedMultirotorMetersSecond()
{
    return _firmwarePlugin->maximumHorizontalSpeedMultirotorMetersSecond(this);
}

double Vehicle::maximumEquivalentAirspeed()
{
    return _firmwarePlugin->maximumEquivalentAirspeed(this);
}

double Vehicle::minimumEquivalentAirspeed()
{
    return _firmwarePlugin->minimumEquivalentAirspeed(this);
}

void Vehicle::guidedModeChangeAltitude(double altitudeChange, bool pauseVehicle)
{
    _operations->guidedModeChangeAltitude(altitudeChange, pauseVehicle);
}

void Vehicle::guidedModeChangeHeading(const QGeoCoordinate &headingCoord)
{
    _operations->guidedModeChangeHeading(headingCoord);
}

void Vehicle::guidedModeChangeGroundSpeedMetersSecond(double groundspeed)
{
    _operations->guidedModeChangeGroundSpeedMetersSecond(groundspeed);
}

void Vehicle::guidedModeChangeEquivalentAirspeedMetersSecond(double airspeed)
{
    _operations->guidedModeChangeEquivalentAirspeedMetersSecond(airspeed);
}

void Vehicle::guidedModeOrbit(const QGeoCoordinate &centerCoord, double radius, double amslAltitude)
{
    _operations->guidedModeOrbit(centerCoord, radius, amslAltitude);
}

void Vehicle::guidedModeROI(const QGeoCoordinate &centerCoord)
{
    _operations->guidedModeROI(centerCoord);
}

// Nothing is sent yet when this returns: the command goes out once the terrain height has arrived,
// and not at all if that lookup fails.
void Vehicle::doSetHome(const QGeoCoordinate &coord)
{
    _terrainQueryCoordinator->setHomeWithTerrain(coord);
}

void Vehicle::stopGuidedModeROI()
{
    _operations->stopGuidedModeROI();
}

void Vehicle::pauseVehicle()
{
    _operations->pauseVehicle();
}

void Vehicle::virtualTabletJoystickValue(double roll, double pitch, double yaw, double thrust)
{
    _operations->virtualTabletJoystickValue(roll, pitch, yaw, thrust);
}

void Vehicle::resetAllMessages()
{
    _statusTextHandler->resetAllMessages();
}

void Vehicle::clearMessages()
{
    _statusTextHandler->clearMessages();
}

void Vehicle::sendPlan(const QString &planFile)
{
    // The controller goes once its send chain has ended, or with this vehicle.
    auto *controller = new PlanMasterController(this);
    // Fly view and static vehicle are both set before the file is loaded, so the plan is read for
    // this vehicle.
    controller->setFlyView(true);
    controller->startStaticActiveVehicle(this, true);
    controller->loadFromFile(planFile);
    // A file that could not be read must not replace the vehicle's mission with an empty one.
    if (controller->currentPlanFile().isEmpty()) {
        // No send chain starts in this case, so nothing else would remove the controller before
        // the vehicle goes.
        controller->deleteLater();
        return;
    }
    controller->sendToVehicle();
}

quint32 Vehicle::flowImageIndex() const
{
    // Gives 0 until the image manager has been made in _commonInit().
    return _imageProtocolManager ? _imageProtocolManager->flowImageIndex() : 0;
}

bool Vehicle::messageTypeNone() const
{
    return _statusTextHandler->messageType() == StatusTextHandler::MessageType::None;
}

bool Vehicle::messageTypeNormal() const
{
    return _statusTextHandler->messageType() == StatusTextHandler::MessageType::Normal;
}

bool Vehicle::messageTypeWarning() const
{
    return _statusTextHandler->messageType() == StatusTextHandler::MessageType::Warning;
}

bool Vehicle::messageTypeError() const
{
    return _statusTextHandler->messageType() == StatusTextHandler::MessageType::Error;
}

QString Vehicle::prearmError() const
{
    return _statusTexts->prearmError();
}

void Vehicle::setPrearmError(const QString &prearmError)
{
    _statusTexts->setPrearmError(prearmError);
}

void Vehicle::resetErrorLevelMessages()
{
    _statusTextHandler->resetErrorLevelMessages();
}

quint32 Vehicle::messageCount() const
{
    return _statusTextHandler->messageCount();
}

QString Vehicle::formattedMessages() const
{
    return _statusTextHandler->formattedMessages();
}

StatusTextMessageList *Vehicle::formattedMessageList() const
{
    return _statusTextHandler->messageList();
}

InitialConnectStateMachine *Vehicle::initialConnectStateMachine() const
{
    return _initialConnectStateMachine;
}

void Vehicle::startInitialConnect()
{
    // The sequence runs once per vehicle: a second call does nothing, even after the first run has
    // ended.
    if (_initialConnectStarted || !_initialConnectStateMachine) {
        return;
    }
    _initialConnectStarted = true;
    _initialConnectStateMachine->start();
}

QVariantList Vehicle::staticCameraList() const
{
    // A list set by a test takes precedence, even without a camera manager; setting an empty list
    // brings the real cameras back.
    if (!_testCameraList.isEmpty()) {
        return _testCameraList;
    }
    if (!_cameraManager) {
        return {};
    }
    // The rows live as long as the program: the survey calculations keep pointers to them.
    static const std::vector<std::unique_ptr<CameraMetaData>> rows = [] {
        // Parsed on the first call that gets this far, then shared by all vehicles. Each camera
        // that the parser returns passes into a unique_ptr here, so `rows` is the owner.
        std::vector<std::unique_ptr<CameraMetaData>> parsed;
        for (CameraMetaData *camera : CameraMetaData::parseCameraMetaData()) {
            parsed.emplace_back(camera);
        }
        return parsed;
    }();
    static const QVariantList cameras = [] {
        QVariantList list;
        for (const auto &camera : rows) {
            // The list holds plain pointers into `rows` and does not own the cameras.
            list.append(QVariant::fromValue(camera.get()));
        }
        return list;
    }();
    return cameras;
}

void Vehicle::setStaticCameraListForTest(const QVariantList &cameras)
{
    _testCameraList = cameras;
}

// False from the construction of a connected vehicle until its state machine finishes, stops or is
// destroyed, also while the start is still being put off.
bool Vehicle::initialConnectComplete() const
{
    return !_initialConnectRunning;
}

bool Vehicle::isROIEnabled() const
{
    // _commands is made partway through _commonInit(); until then this and the next two methods
    // give a neutral answer, which for sendControlRequestAllowed() is true.
    return _commands && _commands->isROIEnabled();
}

int Vehicle::requestOperatorControlRemainingMsecs() const
{
    return _commands ? _commands->requestOperatorControlRemainingMsecs() : 0;
}

bool Vehicle::sendControlRequestAllowed() const
{
    return !_commands || _commands->sendControlRequestAllowed();
}

// Goes through _commands and, unlike sendCommandLong(), leaves no entry in _sentCommands at this
// point. x and y stay doubles, which suits latitude and longitude.
void Vehicle::sendCommandInt(int compId, MAV_CMD command, MAV_FRAME frame, float param1, float param2, float param3,
                             float param4, double x, double y, float z)
{
    _commands->sendCommandInt(compId, command, frame, param1, param2, param3, param4, x, y, z);
}

// For callers that have plain numbers. All parameters are narrowed to float: near 47 degrees
// neighbouring floats lie about 0.0000038 degrees apart, or 0.4 m, so a position that has to be
// finer belongs in sendCommandInt().
void Vehicle::sendCommand(int compId, int command, bool showError, double param1, double param2, double param3,
                          double param4, double param5, double param6, double param7)
{
    sendCommandLong(compId, MAV_CMD(command), showError, float(param1), float(param2), float(param3), float(param4),
                    float(param5), float(param6), float(param7));
}

// Only passes on the request; the state that this object shows is written through _setArmed().
void Vehicle::setArmed(bool armed, bool showError)
{
    _commands->setArmed(armed, showError);
}

void Vehicle::forceArm()
{
    _commands->forceArm();
}

void Vehicle::emergencyStop()
{
    _commands->emergencyStop();
}

void Vehicle::abortLanding(double climbOutAltitude)
{
    _commands->abortLanding(climbOutAltitude);
}

void Vehicle::landingGearDeploy()
{
    _commands->landingGearDeploy();
}

void Vehicle::landingGearRetract()
{
    _commands->landingGearRetract();
}

void Vehicle::triggerSimpleCamera()
{
    _commands->triggerSimpleCamera();
}

void Vehicle::motorTest(int motor, int percent, int timeoutSecs, bool showError)
{
    _commands->motorTest(motor, percent, timeoutSecs, showError);
}

void Vehicle::motorInterlock(bool enable)
{
    _commands->motorInterlock(enable);
}

void Vehicle::flashBootloader()
{
    _commands->flashBootloader();
}

void Vehicle::rebootVehicle()
{
    _commands->rebootVehicle();
}

void Vehicle::startCalibration(int calibrationType)
{
    _commands->startCalibration(calibrationType);
}

void Vehicle::stopCalibration(bool showError)
{
    _commands->stopCalibration(showError);
}

void Vehicle::startRxPair(int rxType, int rxSubType)
{
    _commands->startRxPair(rxType, rxSubType);
}

void Vehicle::setCurrentMissionSequence(int seq)
{
    _commands->setCurrentMissionSequence(seq);
}

void Vehicle::setEstimatorOrigin(const QGeoCoordinate &centerCoord)
{
    _commands->setEstimatorOrigin(centerCoord);
}

// The time left for a request is read through requestOperatorControlRemainingMsecs(), and
// sendControlRequestAllowed() tells whether another may be sent. _commonInit() forwards the signal
// for a change of the latter.
void Vehicle::requestOperatorControl(bool allowOverride, int requestTimeoutSecs)
{
    _commands->requestOperatorControl(allowOverride, requestTimeoutSecs);
}

void Vehicle::startTimerRevertAllowTakeover()
{
    _commands->startTimerRevertAllowTakeover();
}

