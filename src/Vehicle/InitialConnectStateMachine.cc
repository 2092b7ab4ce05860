/*
 * Runs the first exchange with a newly connected vehicle as a chain of states, one request after
 * another. A typical state asks one of the vehicle's managers for data and waits for its
 * completion signal, unless a skip test or a time-out ends the step first; the transitions then
 * lead to the next state. Along the way the vehicle's version and capability fields are filled in,
 * and later skip tests read them. One progress connection is shared by the downloading steps, so a
 * step replaces it at its request and drops it on exit.
 */
#include "InitialConnectStateMachine.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/StateMachine/States/AsyncFunctionState.h"
#include "Utilities/StateMachine/States/OBKFinalState.h"
#include "Utilities/StateMachine/States/RetryState.h"
#include "Utilities/StateMachine/States/SkippableAsyncState.h"
#include "Utilities/StateMachine/Transitions/RetryTransition.h"
#include "Vehicle/ComponentInformation/ComponentInformationManager.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/RallyPointManager.h"
#include "Vehicle/StandardModes.h"
#include "Vehicle/StateMachine/RetryableRequestMessageState.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_autopilot_version.h"

OBK_LOGGING_CATEGORY(InitialConnectStateMachineLog, "Vehicle.InitialConnectStateMachine")

namespace {

// Waits in milliseconds. From the standard modes on, the first time-out only repeats the request,
// so a silent step can use its wait twice: 2 x 15 s = 30 s for the geofence, 2 x 60 s = 120 s for
// the parameters.
constexpr int kAutopilotVersionTimeoutMsecs = 5000;
constexpr int kStandardModesTimeoutMsecs = 5000;
constexpr int kCompInfoTimeoutMsecs = 30000;
constexpr int kParametersTimeoutMsecs = 60000;
constexpr int kMissionTimeoutMsecs = 30000;
constexpr int kGeoFenceTimeoutMsecs = 15000;
constexpr int kRallyPointsTimeoutMsecs = 15000;

// Assumed when a vehicle never tells: what every current PX4 and ArduPilot build can do.
constexpr quint64 kAssumedPX4ArduPilotCapabilities =
    MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_COMMAND_INT | MAV_PROTOCOL_CAPABILITY_MAVLINK2 |
    MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY;
constexpr quint64 kAssumedOtherCapabilities = MAV_PROTOCOL_CAPABILITY_MAVLINK2;

// True when the link cannot carry a download: high latency, or a replayed log.
bool isHighLatencyOrReplay(const std::shared_ptr<LinkInterface> &link)
{
    // The configuration may be null, in which case only the replay test decides. The link itself
    // is not tested, so callers check it for null first.
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    return (config && config->highLatency()) || link->isLogReplay();
}

QString latin1Text(const uint8_t *bytes, int maxLength)
{
    // A field filled to its last byte carries no terminating zero, so the length is bounded as
    // well: with maxLength 8, the letters abc and a zero give 3 characters, while eight letters
    // without a zero give all 8.
    const char *text = reinterpret_cast<const char *>(bytes);
    return QString::fromLatin1(text, int(qstrnlen(text, uint(maxLength))));
}

} // namespace

InitialConnectStateMachine::InitialConnectStateMachine(Vehicle *vehicle, QObject *parent)
    : OBKStateMachine(QStringLiteral("InitialConnectStateMachine"), vehicle, parent)
    , _vehicle(vehicle)
{
    // The order matters: the state pointers are null until _createStates has run, and the
    // transitions, the weights and the retry table all copy them.
    _createStates();
    _wireTransitions();
    // The weights add up to 17, so component information and parameters fill 5/17 of the progress
    // each, about 29 percent, while the standard modes fill 1/17, about 6 percent.
    setProgressWeights({{_stateAutopilotVersion, 1},
                        {_stateStandardModes, 1},
                        {_stateCompInfo, 5},
                        {_stateParameters, 5},
                        {_stateMission, 2},
                        {_stateGeoFence, 1},
                        {_stateRallyPoints, 1},
                        {_stateSignalComplete, 1}});
    _wireTimeoutHandling();
    setInitialState(_stateAutopilotVersion);
}

void InitialConnectStateMachine::_createStates()
{
    auto *autopilotVersion = new RetryableRequestMessageState(
        QStringLiteral("RequestAutopilotVersion"), this, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
        [this](Vehicle *, const mavlink_message_t &message) { _handleAutopilotVersionSuccess(message); },
        MAV_COMP_ID_AUTOPILOT1, 1, kAutopilotVersionTimeoutMsecs);
    autopilotVersion->setSkipPredicate([this] { return _shouldSkipAutopilotVersionRequest(); });
    autopilotVersion->setFailureHandler([this](auto, auto) { _handleAutopilotVersionFailure(); });
    // An unanswered request must not stop the connection: completed is the only way out wired for
    // this state, so running out of attempts has to end in it as well.
    autopilotVersion->setFailOnExhaustion(false);
    _stateAutopilotVersion = autopilotVersion;

    _stateStandardModes = new AsyncFunctionState(
        QStringLiteral("RequestStandardModes"), this, [this](AsyncFunctionState *state) { _requestStandardModes(state); },
        kStandardModesTimeoutMsecs);
    _stateCompInfo = new AsyncFunctionState(
        QStringLiteral("RequestCompInfo"), this, [this](AsyncFunctionState *state) { _requestCompInfo(state); },
        kCompInfoTimeoutMsecs);
    // The skip test runs first; if it returns true, the last function runs instead of the request
    // and the state leaves by its skipped signal. The test has just written _skipReason, so that
    // function can log it.
    _stateParameters = new SkippableAsyncState(
        QStringLiteral("RequestParameters"), this, [this] { return _skipParameters(); },
        [this](SkippableAsyncState *state) { _requestParameters(state); },
        [this] {
            qCDebug(InitialConnectStateMachineLog) << "Skipping parameter download" << _skipReason;
            _vehicle->parameterManager()->setParameterDownloadSkipped(true);
        },
        kParametersTimeoutMsecs);
    _stateMission = new SkippableAsyncState(
        QStringLiteral("RequestMission"), this, [this] { return _linkOrFlightSkip(); },
        [this](SkippableAsyncState *state) { _requestMission(state); },
        [this] { qCDebug(InitialConnectStateMachineLog) << "Skipping mission load" << _skipReason; },
        kMissionTimeoutMsecs);
    _stateGeoFence = new SkippableAsyncState(
        QStringLiteral("RequestGeoFence"), this, [this] { return _skipGeoFence(); },
        [this](SkippableAsyncState *state) { _requestGeoFence(state); },
        [this] { qCDebug(InitialConnectStateMachineLog) << "Skipping geofence load" << _skipReason; },
        kGeoFenceTimeoutMsecs);
    _stateRallyPoints = new SkippableAsyncState(
        QStringLiteral("RequestRallyPoints"), this, [this] { return _skipRallyPoints(); },
        [this](SkippableAsyncState *state) { _requestRallyPoints(state); },
        [this] { qCDebug(InitialConnectStateMachineLog) << "Skipping rally points load" << _skipReason; },
        kRallyPointsTimeoutMsecs);
    _stateSignalComplete = new RetryState(QStringLiteral("SignalComplete"), this, [this] { return _signalComplete(); },
                                          0, 0, RetryState::EmitError);
    _stateFinal = new OBKFinalState(QStringLiteral("Final"), this);

    // However rally points end (loaded, skipped or timed out twice), the plan request is over:
    // a vehicle that never answers must not leave the plan views waiting for good.
    _stateRallyPoints->setOnExit([this] {
        _setInitialPlanRequestComplete();
        disconnect(_progressConnection);
    });
    // A manager can go on reporting progress after its step has ended, for example by a time-out.
    // Without this disconnect those numbers would count towards the step that follows. After a
    // skip nothing is connected and the call does nothing.
    _stateCompInfo->setOnExit([this] { disconnect(_progressConnection); });
    _stateMission->setOnExit([this] { disconnect(_progressConnection); });
    _stateGeoFence->setOnExit([this] { disconnect(_progressConnection); });
    _stateParameters->setOnExit([this] {
        disconnect(_progressConnection);
        disconnect(_cacheCheckFailedConnection);
        disconnect(_parametersReadyConnection);
    });
}

void InitialConnectStateMachine::_wireTransitions()
{
    // The member is only a QAbstractState pointer, while addTransition belongs to QState and
    // completed to the wait state. The casts are unchecked, so they hold only as long as
    // _createStates stores exactly this type.
    auto *autopilotVersion = static_cast<RetryableRequestMessageState *>(_stateAutopilotVersion);
    static_cast<QState *>(_stateAutopilotVersion)
        ->addTransition(autopilotVersion, &WaitStateBase::completed, _stateStandardModes);
    _stateStandardModes->addTransition(_stateStandardModes, &WaitStateBase::completed, _stateCompInfo);
    _stateCompInfo->addTransition(_stateCompInfo, &WaitStateBase::completed, _stateParameters);

    const QList<std::pair<SkippableAsyncState *, QAbstractState *>> skippables{{_stateParameters, _stateMission},
                                                                               {_stateMission, _stateGeoFence},
                                                                               {_stateGeoFence, _stateRallyPoints},
                                                                               {_stateRallyPoints, _stateSignalComplete}};
    for (const auto &[state, next] : skippables) {
        state->addTransition(state, &WaitStateBase::completed, next);
        state->addTransition(state, &SkippableAsyncState::skipped, next);
    }
    auto *signalComplete = static_cast<QState *>(_stateSignalComplete);
    signalComplete->addTransition(static_cast<RetryState *>(_stateSignalComplete), &OBKAbstractState::advance,
                                  _stateFinal);
}

// AUTOPILOT_VERSION is not in this table, as its state repeats the request by itself. The
// functions here can run a second time within one visit, so a request function has to replace the
// connections it made the first time.
void InitialConnectStateMachine::_wireTimeoutHandling()
{
    // The first time-out of a visit asks again (without the skip test); the second moves on.
    const QList<std::tuple<WaitStateBase *, QAbstractState *, std::function<void()>>> retries{
        {_stateStandardModes, _stateCompInfo, [this] { _requestStandardModes(_stateStandardModes); }},
        {_stateCompInfo, _stateParameters, [this] { _requestCompInfo(_stateCompInfo); }},
        {_stateParameters, _stateMission, [this] { _requestParameters(_stateParameters); }},
        {_stateMission, _stateGeoFence, [this] { _requestMission(_stateMission); }},
        {_stateGeoFence, _stateRallyPoints, [this] { _requestGeoFence(_stateGeoFence); }},
        {_stateRallyPoints, _stateSignalComplete, [this] { _requestRallyPoints(_stateRallyPoints); }},
    };
    for (const auto &[state, next, retry] : retries) {
        state->addTransition(new RetryTransition(state, next, retry, 1));
    }
}

// Takes the fraction from whichever manager is connected at the moment. Values outside 0 to 1 are
// clamped, so 1.2 counts as 1.0 and cannot push the total past this step's share.
void InitialConnectStateMachine::_onSubProgressUpdate(double progressValue)
{
    setSubProgress(float(qBound(0.0, progressValue, 1.0)));
}

bool InitialConnectStateMachine::_shouldSkipAutopilotVersionRequest() const
{
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(InitialConnectStateMachineLog) << "Skipping AUTOPILOT_VERSION: no primary link";
        return true;
    }
    if (isHighLatencyOrReplay(link)) {
        qCDebug(InitialConnectStateMachineLog) << "Skipping AUTOPILOT_VERSION: high latency or log replay";
        return true;
    }
    return false;
}

void InitialConnectStateMachine::_handleAutopilotVersionSuccess(const mavlink_message_t &message)
{
    qCDebug(InitialConnectStateMachineLog) << "AUTOPILOT_VERSION received";

    // The decoder zero-extends a short payload.
    mavlink_autopilot_version_t version{};
    mavlink_msg_autopilot_version_decode(&message, &version);

    Vehicle *const vehicle = _vehicle;
    vehicle->_vehicleUID = version.uid;
    vehicle->_vehicleVendorId = version.vendor_id;
    vehicle->_vehicleProductId = version.product_id;
    emit vehicle->vehicleUIDChanged();

    // Zero is taken as no version given, and the fields then keep what they had. Otherwise each
    // byte holds one part, highest first: 0x010E03FF gives major 1, minor 14, patch 3 and type
    // 255.
    if (version.flight_sw_version != 0) {
        vehicle->_firmwareMajorVersion = int((version.flight_sw_version >> 24) & 0xFF);
        vehicle->_firmwareMinorVersion = int((version.flight_sw_version >> 16) & 0xFF);
        vehicle->_firmwarePatchVersion = int((version.flight_sw_version >> 8) & 0xFF);
        vehicle->_firmwareVersionType = int(version.flight_sw_version & 0xFF);
        emit vehicle->firmwareVersionChanged();
    }

    // For PX4 the first three bytes hold patch, minor and major in that order, so 3, 2, 1 reads as
    // version 1.2.3. For other firmware the bytes are taken as the text of the hash instead.
    if (vehicle->firmwareType() == MAV_AUTOPILOT_PX4) {
        vehicle->_firmwareCustomMajorVersion = version.flight_custom_version[2];
        vehicle->_firmwareCustomMinorVersion = version.flight_custom_version[1];
        vehicle->_firmwareCustomPatchVersion = version.flight_custom_version[0];
        emit vehicle->firmwareCustomVersionChanged();

        // PX4 puts the hash's bytes in reverse order.
        QString gitHash;
        // Runs from the last byte down and writes two digits for each, with a leading zero where
        // needed: 0x0a becomes 0a. The eight bytes thus give 16 characters.
        for (int i = int(sizeof(version.flight_custom_version)) - 1; i >= 0; --i) {
            gitHash.append(QStringLiteral("%1").arg(version.flight_custom_version[i], 2, 16, QLatin1Char('0')));
        }
        vehicle->_gitHash = gitHash;
    } else {
        vehicle->_gitHash = latin1Text(version.flight_custom_version, int(sizeof(version.flight_custom_version)));
    }

    vehicle->_middlewareSwVersion = version.middleware_sw_version;
    emit vehicle->middlewareSwVersionChanged();
    vehicle->_middlewareCustomVersion =
        latin1Text(version.middleware_custom_version, int(sizeof(version.middleware_custom_version)));
    emit vehicle->middlewareCustomVersionChanged();

    vehicle->checkFirmwareVersionOnce();
    emit vehicle->gitHashChanged(vehicle->_gitHash);
    // The geofence and rally point steps read these bits in their skip tests, so they have to be
    // set before this step is left.
    vehicle->_setCapabilities(version.capabilities);
}

// PX4 and ArduPilot are credited with fence and rally support, so those steps are still tried.
// Other firmware gets only the MAVLink 2 bit, and its geofence and rally steps are then skipped as
// not supported.
void InitialConnectStateMachine::_handleAutopilotVersionFailure()
{
    qCDebug(InitialConnectStateMachineLog) << "AUTOPILOT_VERSION request failed, setting assumed capabilities";
    const int firmware = _vehicle->firmwareType();
    const bool known = firmware == MAV_AUTOPILOT_PX4 || firmware == MAV_AUTOPILOT_ARDUPILOTMEGA;
    _vehicle->_setCapabilities(known ? kAssumedPX4ArduPilotCapabilities : kAssumedOtherCapabilities);
}

// Flying is judged by the armed state, so an armed vehicle still on the ground counts too. The
// user's setting must also be on; without settings the answer is false and the downloads go ahead.
bool InitialConnectStateMachine::_skipWhenFlying() const
{
    const SettingsManager *manager = SettingsManager::instance();
    MavlinkSettings *settings = manager ? manager->mavlinkSettings() : nullptr;
    return settings && settings->noInitialDownloadWhenFlying()->rawValue().toBool() && _vehicle->armed();
}

// Shared by the mission, geofence and rally point steps. Flight is tested first, so a flying
// vehicle on a high latency link is reported as flying. _skipReason is written only when the
// result is true and is not cleared otherwise, so it is current only right after a skip.
bool InitialConnectStateMachine::_linkOrFlightSkip()
{
    if (_skipWhenFlying()) {
        _skipReason = QStringLiteral("(vehicle is flying)");
        return true;
    }
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        _skipReason = QStringLiteral("(no primary link)");
        return true;
    }
    if (isHighLatencyOrReplay(link)) {
        _skipReason = QStringLiteral("(high latency or log replay link)");
        return true;
    }
    return false;
}

// Does not look at the link, unlike the other skip tests. With the setting on, an armed ArduPilot
// vehicle is skipped, while an armed PX4 one goes on to _requestParameters, which then tries only
// the cache.
bool InitialConnectStateMachine::_skipParameters()
{
    // PX4 still checks its parameter cache while flying; the others skip the download.
    if (_skipWhenFlying() && _vehicle->firmwareType() != MAV_AUTOPILOT_PX4) {
        _skipReason = QStringLiteral("(vehicle is flying)");
        return true;
    }
    return false;
}

bool InitialConnectStateMachine::_skipGeoFence()
{
    if (_linkOrFlightSkip()) {
        return true;
    }
    if (!(_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_FENCE)) {
        _skipReason = QStringLiteral("(not supported by vehicle)");
        return true;
    }
    return false;
}

bool InitialConnectStateMachine::_skipRallyPoints()
{
    if (_linkOrFlightSkip()) {
        return true;
    }
    if (!(_vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_RALLY)) {
        _skipReason = QStringLiteral("(not supported by vehicle)");
        return true;
    }
    return false;
}

void InitialConnectStateMachine::_requestStandardModes(AsyncFunctionState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestStandardModes";
    StandardModes *modes = _vehicle->standardModes();
    // Connected before the request goes out, so an answer that comes back during request() is not
    // missed. The mission, geofence and rally point steps keep the same order.
    state->connectToCompletion(modes, &StandardModes::requestCompleted);
    modes->request();
}

void InitialConnectStateMachine::_requestCompInfo(AsyncFunctionState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestCompInfo";
    ComponentInformationManager *manager = _vehicle->_componentInformationManager;
    // On a retry the connection of the first attempt is still there; without this, each report
    // would arrive twice and the first handle would be lost.
    disconnect(_progressConnection);
    _progressConnection = connect(manager, &ComponentInformationManager::progressUpdate, this,
                                  &InitialConnectStateMachine::_onSubProgressUpdate);
    // The manager takes a plain function and a pointer instead of a signal. The pointer has to be
    // the AsyncFunctionState itself, because _compInfoComplete casts it back to exactly that type.
    manager->requestAllComponentInformation(&InitialConnectStateMachine::_compInfoComplete, state);
}

void InitialConnectStateMachine::_compInfoComplete(void *userData)
{
    // The manager is the vehicle's, as this machine and its states are: all live as long as the
    // vehicle. A wait that ended already ignores the call.
    static_cast<AsyncFunctionState *>(userData)->waitComplete();
}

void InitialConnectStateMachine::_requestParameters(SkippableAsyncState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestParameters";
    ParameterManager *parameters = _vehicle->parameterManager();
    // Worked out anew on each call, so a retry can switch between the cache check and the full
    // download if the vehicle was armed or disarmed since the first attempt.
    const bool cacheOnly = _skipWhenFlying();

    // Dropped on both routes: a retry that now downloads in full must not keep the failure handler
    // of an earlier cache check.
    disconnect(_cacheCheckFailedConnection);
    if (cacheOnly) {
        _cacheCheckFailedConnection = connect(parameters, &ParameterManager::cacheCheckOnlyFailed, state, [this, state] {
            qCDebug(InitialConnectStateMachineLog)
                << "Parameter cache check failed while flying, advancing without parameters";
            _vehicle->parameterManager()->setParameterDownloadSkipped(true);
            state->waitComplete();
        });
    }
    disconnect(_progressConnection);
    _progressConnection = connect(parameters, &ParameterManager::loadProgressChanged, this,
                                  &InitialConnectStateMachine::_onSubProgressUpdate);
    // Parameters that are not ready leave the state waiting for its time-out.
    disconnect(_parametersReadyConnection);
    _parametersReadyConnection = connect(parameters, &ParameterManager::parametersReadyChanged, state,
                                         [this, state](bool ready) {
                                             _onParametersReady(ready);
                                             if (ready) {
                                                 // One ready signal is enough. The connection goes
                                                 // first, so a later signal cannot repeat the vehicle
                                                 // set-up once the step is over.
                                                 disconnect(_parametersReadyConnection);
                                                 state->waitComplete();
                                             }
                                         });

    if (cacheOnly) {
        parameters->tryHashCheckCacheLoad();
    } else {
        parameters->refreshAllParameters();
    }
}

// Called before the wait is completed, so the vehicle work here is done before the mission step
// starts. With ready false only the progress reports end.
void InitialConnectStateMachine::_onParametersReady(bool ready)
{
    qCDebug(InitialConnectStateMachineLog) << "_onParametersReady" << ready;
    disconnect(_progressConnection);
    if (ready) {
        _vehicle->_sendOBKTimeToVehicle();
        _vehicle->_sendOBKTimeToVehicle();
        _vehicle->_connectAutoDisarmParameter();
    }
}

void InitialConnectStateMachine::_requestMission(SkippableAsyncState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestMission";
    MissionManager *manager = _vehicle->missionManager();
    disconnect(_progressConnection);
    _progressConnection = connect(manager, &MissionManager::progressPctChanged, this,
                                  &InitialConnectStateMachine::_onSubProgressUpdate);
    state->connectToCompletion(manager, &MissionManager::newMissionItemsAvailable);
    manager->loadFromVehicle();
}

void InitialConnectStateMachine::_requestGeoFence(SkippableAsyncState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestGeoFence";
    GeoFenceManager *manager = _vehicle->_geoFenceManager;
    disconnect(_progressConnection);
    _progressConnection = connect(manager, &GeoFenceManager::progressPctChanged, this,
                                  &InitialConnectStateMachine::_onSubProgressUpdate);
    state->connectToCompletion(manager, &GeoFenceManager::loadComplete);
    manager->loadFromVehicle();
}

void InitialConnectStateMachine::_requestRallyPoints(SkippableAsyncState *state)
{
    qCDebug(InitialConnectStateMachineLog) << "_stateRequestRallyPoints";
    RallyPointManager *manager = _vehicle->_rallyPointManager;
    disconnect(_progressConnection);
    _progressConnection = connect(manager, &RallyPointManager::progressPctChanged, this,
                                  &InitialConnectStateMachine::_onSubProgressUpdate);
    state->connectToCompletion(manager, &RallyPointManager::loadComplete);
    manager->loadFromVehicle();
}

void InitialConnectStateMachine::_setInitialPlanRequestComplete()
{
    // A second call finds the flag set and emits nothing, so listeners hear of the change once.
    if (!_vehicle->_initialPlanRequestComplete) {
        _vehicle->_initialPlanRequestComplete = true;
        emit _vehicle->initialPlanRequestCompleteChanged(true);
    }
}

// The vehicle's signal is not emitted here: it is chained to finished, which the machine emits
// after entering its final state, so listeners find the machine stopped.
bool InitialConnectStateMachine::_signalComplete()
{
    qCDebug(InitialConnectStateMachineLog) << "Signalling initialConnectComplete";
    (void) connect(this, &QStateMachine::finished, _vehicle, &Vehicle::initialConnectCompleteChanged,
                   Qt::SingleShotConnection);
    return true;
}
