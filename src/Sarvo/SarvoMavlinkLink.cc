/*
 * Drives one tower's MAVLink tunnel as a chain of asynchronous steps: HTTP replies come through
 * the API client, events through the socket client, and LinkManager opens the UDP link at the end.
 * A start runs from port reservation to device discovery, tunnel creation and UDP connection, with
 * a status probe as a detour when the tower lists no device or the creation event stays away. One
 * timer and _pendingStep are shared by the whole chain: a step is armed before its request goes
 * out, and a reply counts only while its step is pending. Failures end in _fail, while reset
 * returns to Idle.
 */
#include "SarvoMavlinkLink.h"

#include "SarvoApiClient.h"
#include "SarvoOperationLog.h"
#include "SarvoSocketClient.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/UDPConfiguration.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

namespace {

// Yields an empty string for a missing key or a non-string value, so a numeric 7 counts as absent
// and not as "7". Callers need only test for emptiness.
QString stringOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

SarvoMavlinkLink::SarvoMavlinkLink(SarvoApiClient *apiClient, SarvoSocketClient *socketClient, const QString &mongoId,
                                   const QString &towerId, QObject *parent)
    : QObject(parent)
    , _apiClient(apiClient)
    , _socketClient(socketClient)
    , _mongoId(mongoId)
    , _towerId(towerId)
    , _stepTimer(new OBKTimer(this))
{
    _stepTimer->setSingleShot(true);
    connect(_stepTimer, &OBKTimer::timeout, this, &SarvoMavlinkLink::_stepTimedOut);
    if (_apiClient) {
        connect(_apiClient, &SarvoApiClient::mavlinkPortReserved, this, &SarvoMavlinkLink::_portReserved);
        // The lambda turns the client's nested enum into the int that _statusFetched takes,
        // because the header only forward declares SarvoApiClient and cannot name the enum.
        connect(_apiClient, &SarvoApiClient::mavlinkStatusFetched, this,
                [this](SarvoApiClient::MavlinkTunnelState state, const SarvoApiResult &result) { _statusFetched(state, result); });
    }
    if (_socketClient) {
        // The first refused subscription skips the rest and leaves _subscribed false, which makes
        // startProvisioning fail at once instead of waiting for events that cannot arrive.
        _subscribed = _socketClient->subscribe(QStringLiteral("tower:show_mavlink_devices"))
                      && _socketClient->subscribe(QStringLiteral("towers:mavlink_created"))
                      && _socketClient->subscribe(QStringLiteral("towers:mavlink_closed"));
        connect(_socketClient, &SarvoSocketClient::eventReceived, this, &SarvoMavlinkLink::_eventReceived);
    }
}

SarvoMavlinkLink::~SarvoMavlinkLink()
{
    // The link and its configuration are registered with LinkManager, so they are taken out here
    // rather than left behind without an owner to close them.
    _stepTimer->stop();
    _tearDownUdpLink();
}

void SarvoMavlinkLink::_setState(State state)
{
    // Stores before emitting, so a slot that reads state() sees the new value; setting the same
    // state again is silent.
    if (_state != state) {
        _state = state;
        emit stateChanged();
    }
}

void SarvoMavlinkLink::_clearError()
{
    if (!_errorMessage.isEmpty()) {
        _errorMessage.clear();
        emit errorChanged();
    }
}

void SarvoMavlinkLink::_log(const QString &operation, bool success, int status, const QString &errorType)
{
    logSarvoOperation({.operation = operation, .towerId = _towerId, .success = success, .status = status, .errorType = errorType});
}

// Ends the flow in Error. Stopping the step first makes late replies fall through their
// pending-step checks. The message is set before the state, so a listener that reacts to Error
// already finds the text. A UDP link is not closed here: callers that have one tear it down first.
void SarvoMavlinkLink::_fail(const QString &message, int status, const QString &errorType)
{
    _stopStep();
    _deviceList = {};
    if (_errorMessage != message) {
        _errorMessage = message;
        emit errorChanged();
    }
    _setState(Error);
    _log(QStringLiteral("mavlink_flow"), false, status, errorType.isEmpty() ? QStringLiteral("flow_error") : errorType);
}

// Replaces whatever step was pending and restarts the single timer, so at most one reply is
// awaited at a time.
void SarvoMavlinkLink::_startStep(Step step)
{
    _pendingStep = step;
    _stepTimer->start(kStepTimeoutMs);
}

void SarvoMavlinkLink::_stopStep()
{
    _stepTimer->stop();
    _pendingStep = Step::None;
}

void SarvoMavlinkLink::_stepTimedOut()
{
    // Copied first because _stopStep clears _pendingStep.
    const Step step = _pendingStep;
    _stopStep();
    switch (step) {
    case Step::PortReservation:
        _fail(QStringLiteral("MAVLink port reservation timed out"), 0, QStringLiteral("timeout"));
        break;
    case Step::DeviceDiscovery:
        _fail(QStringLiteral("MAVLink device discovery timed out"), 0, QStringLiteral("timeout"));
        break;
    // A missing creation event does not prove that there is no tunnel, so the status is asked for
    // before giving up.
    case Step::TunnelCreation:
        _log(QStringLiteral("mavlink_created_timeout"), false, 0, QStringLiteral("timeout"));
        _probe(ProbePurpose::CreationTimeout);
        break;
    case Step::StatusProbe:
        _log(QStringLiteral("mavlink_status_probe_timeout"), false, 0, QStringLiteral("timeout"));
        _probeFailed(QStringLiteral("MAVLink status probe timed out"), 0, QStringLiteral("timeout"));
        break;
    case Step::UdpConnection:
        // The half-made link goes before the error is shown, since _fail leaves it in place.
        _tearDownUdpLink();
        _fail(QStringLiteral("MAVLink UDP link connection timed out"), 0, QStringLiteral("timeout"));
        break;
    // With no confirmation from the tower, the local side is closed anyway and the flow ends in
    // Idle, not in Error.
    case Step::TunnelClose:
        _log(QStringLiteral("mavlink_closed_timeout"), false, 0, QStringLiteral("timeout"));
        reset();
        break;
    case Step::None:
        break;
    }
}

// False when the socket client is gone, is not connected, has not joined its namespace or refuses
// the event. Nothing is queued for later, so callers handle false at once.
bool SarvoMavlinkLink::_send(const QString &event, const QJsonObject &payload)
{
    return _socketClient && _socketClient->state() == SarvoSocketClient::Connected && _socketClient->namespaceConnected()
           && _socketClient->emitEvent(event, payload);
}

void SarvoMavlinkLink::startProvisioning()
{
    // A start is accepted only from Idle or Error; a second call during a running flow, or while
    // connected, changes nothing.
    if (!_operatePermitted || (_state != Idle && _state != Error)) {
        return;
    }
    if (!_apiClient || !_socketClient) {
        _fail(tr("Sarvo clients are unavailable"), 0, QStringLiteral("client_unavailable"));
        return;
    }
    if (_mongoId.isEmpty() || _towerId.isEmpty()) {
        _fail(tr("Tower identifiers are required"), 0, QStringLiteral("invalid_tower_id"));
        return;
    }
    if (!_subscribed) {
        _fail(tr("Failed to subscribe to MAVLink tunnel events"), 0, QStringLiteral("subscription_failed"));
        return;
    }
    _stopStep();
    _deviceList = {};
    _clearError();
    _reservePort();
}

void SarvoMavlinkLink::_reservePort()
{
    if (!_apiClient) {
        _fail(QStringLiteral("Sarvo API client is unavailable"), 0, QStringLiteral("client_unavailable"));
        return;
    }
    _setState(ReservingPort);
    // Armed before the request, because _portReserved ignores a reply that finds no pending
    // reservation.
    _startStep(Step::PortReservation);
    _apiClient->reserveMavlinkPort(_mongoId);
}

void SarvoMavlinkLink::_portReserved(const SarvoApiResult &result, int port)
{
    // Drops a reply that comes after the timeout, a reset or a failure.
    if (_pendingStep != Step::PortReservation) {
        return;
    }
    _stopStep();
    if (!result.succeeded()) {
        // Takes the server's message, then the error type, then a fixed text, so the user never
        // gets an empty error.
        QString message = result.message.isEmpty() ? result.errorType : result.message;
        if (message.isEmpty()) {
            message = tr("Failed to reserve a MAVLink port");
        }
        _fail(message, result.httpStatus, result.errorType);
        return;
    }
    // Accepts 1 to 65535, so 0 and 65536 both fail. The number is only checked here: the UDP link
    // takes its address from the tunnel's mavlink_url.
    if (port < 1 || port > 65535) {
        _fail(QStringLiteral("MAVLink port reservation was invalid"), result.httpStatus, QStringLiteral("invalid_port"));
        return;
    }
    _log(QStringLiteral("mavlink_port_reserved"), true, result.httpStatus);
    _setState(RequestingDevices);
    _startStep(Step::DeviceDiscovery);
    // This request names the tower "tower_id", while mavlink_on and mavlink_off use "towerId"; the
    // keys are not interchangeable.
    if (!_send(QStringLiteral("tower:get_mavlink_devices"), QJsonObject{{QStringLiteral("tower_id"), _towerId}})) {
        _fail(tr("Failed to request MAVLink devices"), 0, QStringLiteral("emit_failed"));
    }
}

// Accepts only a path from the list the tower sent. An unknown or empty path fails the flow and
// drops the list, so the user has to start again.
void SarvoMavlinkLink::selectDevice(const QString &devicePath)
{
    if (!_operatePermitted || _state != AwaitingDeviceSelection) {
        return;
    }
    for (const QJsonValue &device : std::as_const(_deviceList)) {
        if (!devicePath.isEmpty() && stringOf(device.toObject().value(QStringLiteral("device_path"))) == devicePath) {
            // Emptying the list ends the validity of the loop's range, so the return has to follow
            // without another pass.
            _deviceList = {};
            _startTunnel(devicePath);
            return;
        }
    }
    _fail(QStringLiteral("Selected MAVLink device is not available"), 0, QStringLiteral("invalid_device"));
}

void SarvoMavlinkLink::_startTunnel(const QString &devicePath)
{
    _setState(StartingTunnel);
    // The step is pending before the event is sent, or the tower's answer would be dropped by
    // _eventReceived.
    _startStep(Step::TunnelCreation);
    if (!_send(QStringLiteral("tower:mavlink_on"),
               QJsonObject{{QStringLiteral("towerId"), _towerId}, {QStringLiteral("devicePath"), devicePath}})) {
        _fail(tr("Failed to start the MAVLink tunnel"), 0, QStringLiteral("emit_failed"));
        return;
    }
    _setState(WaitingForTunnel);
}

// Asks the server whether a tunnel is already open. The purpose is kept until the answer, since it
// decides which error a failed probe shows.
void SarvoMavlinkLink::_probe(ProbePurpose purpose)
{
    if (!_apiClient) {
        _fail(QStringLiteral("Sarvo API client is unavailable"), 0, QStringLiteral("client_unavailable"));
        return;
    }
    _probePurpose = purpose;
    _setState(CheckingTunnel);
    _startStep(Step::StatusProbe);
    _apiClient->fetchMavlinkStatus(_towerId);
}

void SarvoMavlinkLink::_statusFetched(int tunnelState, const SarvoApiResult &result)
{
    if (_pendingStep != Step::StatusProbe) {
        return;
    }
    _stopStep();
    // All three must hold: an open tunnel, a successful request and an object to read the address
    // from. Here the object itself carries mavlink_url, whereas the creation event nests it in
    // mavlinkConnection.
    if (tunnelState != SarvoApiClient::Open || !result.succeeded() || !result.data.isObject()) {
        QString message = result.message.isEmpty() ? result.errorType : result.message;
        if (message.isEmpty()) {
            message = QStringLiteral("MAVLink tunnel was not created");
        }
        _probeFailed(message, result.httpStatus,
                     result.errorType.isEmpty() ? QStringLiteral("tunnel_not_open") : result.errorType);
        return;
    }
    _probePurpose = ProbePurpose::None;
    _log(QStringLiteral("mavlink_status_probe"), true, result.httpStatus);
    _createUdpLink(result.data.toObject());
}

void SarvoMavlinkLink::_probeFailed(const QString &message, int status, const QString &errorType)
{
    // Reads and clears the purpose in one go, so it cannot colour a later probe. After an empty
    // device list the user is told that no devices are available, whatever went wrong with the
    // probe itself.
    const ProbePurpose purpose = std::exchange(_probePurpose, ProbePurpose::None);
    if (purpose == ProbePurpose::EmptyDeviceList) {
        _fail(QStringLiteral("No MAVLink devices are available"), 0, QStringLiteral("no_devices"));
    } else {
        _fail(message, status, errorType);
    }
}

// Maps the event to the step it answers and drops it unless that step is pending. A creation event
// that arrives during the status probe, for example, is ignored, and the probe's own answer
// decides.
void SarvoMavlinkLink::_eventReceived(const QString &eventName, const QJsonArray &arguments)
{
    Step wanted = Step::None;
    if (eventName == QLatin1String("tower:show_mavlink_devices")) {
        wanted = Step::DeviceDiscovery;
    } else if (eventName == QLatin1String("towers:mavlink_created")) {
        wanted = Step::TunnelCreation;
    } else if (eventName == QLatin1String("towers:mavlink_closed")) {
        wanted = Step::TunnelClose;
    }
    if (wanted == Step::None || _pendingStep != wanted) {
        return;
    }
    for (const QJsonValue &argument : arguments) {
        const QJsonObject object = argument.toObject();
        const QString tower = stringOf(object.value(QStringLiteral("tower_id")));
        // Events about other towers, or without a string "tower_id", are passed over and leave the
        // step's timer running.
        if (!argument.isObject() || tower.isEmpty() || tower != _towerId) {
            continue;
        }
        _stopStep();
        if (wanted == Step::DeviceDiscovery) {
            const QJsonValue devices = object.value(QStringLiteral("devices"));
            if (!devices.isArray()) {
                _fail(QStringLiteral("MAVLink device response was invalid"), 0, QStringLiteral("invalid_devices"));
            } else if (devices.toArray().isEmpty()) {
                _log(QStringLiteral("mavlink_devices_empty"), false, 0, QStringLiteral("no_devices"));
                // An empty list is not yet a failure: a tunnel that is already open can still be
                // joined, which the probe finds out.
                _probe(ProbePurpose::EmptyDeviceList);
            } else if (devices.toArray().size() == 1) {
                const QString path = stringOf(devices.toArray().first().toObject().value(QStringLiteral("device_path")));
                if (path.isEmpty()) {
                    _fail(QStringLiteral("MAVLink device path was missing"), 0, QStringLiteral("invalid_device"));
                } else {
                    _startTunnel(path);
                }
            } else {
                // Several devices need a choice. The step was stopped above, so no timeout runs
                // while the user decides.
                _deviceList = devices.toArray();
                _setState(AwaitingDeviceSelection);
                emit deviceSelectionRequired(_deviceList);
            }
        } else if (wanted == Step::TunnelCreation) {
            const QJsonValue connection = object.value(QStringLiteral("mavlinkConnection"));
            if (connection.isObject()) {
                _createUdpLink(connection.toObject());
            } else {
                _fail(QStringLiteral("MAVLink tunnel response was invalid"), 0, QStringLiteral("invalid_tunnel"));
            }
        } else {
            _log(QStringLiteral("mavlink_closed"), true);
            reset();
        }
        return;
    }
}

// Splits at the last colon, so the colons of an IPv6 host stay with the host: "[::1]:14550" gives
// "::1" and 14550. ":14550" and "host:" are refused. The outputs are written only on success.
bool SarvoMavlinkLink::parseTunnelAddress(const QString &text, QString *host, quint16 *port)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon < 1 || colon == trimmed.size() - 1) {
        return false;
    }
    QString hostText = trimmed.left(colon).trimmed();
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']'))) {
        hostText = hostText.mid(1, hostText.size() - 2);
    }
    const QString portText = trimmed.mid(colon + 1);
    bool ok = false;
    const uint number = portText.toUInt(&ok, 10);
    // toUInt takes a sign and white space: only digits count.
    const bool digits = std::all_of(portText.cbegin(), portText.cend(), [](QChar c) { return c.isDigit(); });
    // A number such as 70000 converts well but is out of range, hence the separate limit.
    if (hostText.isEmpty() || !ok || !digits || number < 1 || number > 65535) {
        return false;
    }
    *host = hostText;
    *port = quint16(number);
    return true;
}

// Common end of the creation event and the status probe. The address is checked before an older
// link is torn down. While the connection is pending, the visible state stays WaitingForTunnel or
// CheckingTunnel.
void SarvoMavlinkLink::_createUdpLink(const QJsonObject &tunnel)
{
    QString host;
    quint16 port = 0;
    if (!parseTunnelAddress(stringOf(tunnel.value(QStringLiteral("mavlink_url"))), &host, &port)) {
        _fail(QStringLiteral("MAVLink tunnel URL was invalid"), 0, QStringLiteral("invalid_mavlink_url"));
        return;
    }
    LinkManager *linkManager = LinkManager::instance();
    if (!linkManager) {
        _fail(tr("Link manager is unavailable"), 0, QStringLiteral("link_manager_unavailable"));
        return;
    }
    _tearDownUdpLink();
    auto *config = new UDPConfiguration(QStringLiteral("Sarvo-%1").arg(_towerId));
    config->setDynamic(true);
    config->setAcceptOnlyTargets(true);
    config->addHost(host, port);
    _linkConfiguration = linkManager->addConfiguration(config);
    if (!_linkConfiguration || !linkManager->createConnectedLink(_linkConfiguration)) {
        if (_linkConfiguration) {
            // Removal needs the pointer, so the manager lets go of the configuration before the
            // member is reset.
            linkManager->removeConfiguration(_linkConfiguration.get());
            _linkConfiguration.reset();
        }
        _fail(tr("Failed to create the MAVLink UDP link"), 0, QStringLiteral("link_create_failed"));
        return;
    }
    _udpLink = _linkConfiguration->link();
    if (!_udpLink) {
        _tearDownUdpLink();
        _fail(QStringLiteral("MAVLink UDP link was not created"), 0, QStringLiteral("link_create_failed"));
        return;
    }
    connect(_udpLink, &LinkInterface::connected, this, &SarvoMavlinkLink::_linkConnected);
    if (MultiVehicleManager *vehicles = MultiVehicleManager::instance()) {
        // The handles are kept so that teardown can cut these connections; otherwise a second
        // start would have each vehicle handled twice.
        _vehicleAddedConnection = connect(vehicles, &MultiVehicleManager::vehicleAdded, this, &SarvoMavlinkLink::_vehicleAdded);
        _vehicleRemovedConnection = connect(vehicles, &MultiVehicleManager::vehicleRemoved, this, &SarvoMavlinkLink::_vehicleRemoved);
    }
    // Armed before the check below because _linkConnected does nothing without a pending UDP step.
    // The check covers a link that connected before its signal was hooked up; a later signal finds
    // the step finished and is ignored.
    _startStep(Step::UdpConnection);
    if (_udpLink->isConnected()) {
        _linkConnected();
    }
}

void SarvoMavlinkLink::_linkConnected()
{
    if (_pendingStep != Step::UdpConnection || !_linkConfiguration || !_udpLink) {
        return;
    }
    _stopStep();
    _clearError();
    _setState(Connected);
    _log(QStringLiteral("mavlink_udp_connected"), true);
    emit tunnelConnected();
}

void SarvoMavlinkLink::_vehicleAdded(Vehicle *vehicle)
{
    // Follows the first vehicle that uses this link. Others are ignored until that one is removed
    // or the link is torn down.
    if (_trackedVehicle || !vehicle || !_udpLink || !vehicle->vehicleLinkManager()
        || !vehicle->vehicleLinkManager()->containsLink(_udpLink)) {
        return;
    }
    _trackedVehicle = vehicle;
    VehicleLinkManager *links = vehicle->vehicleLinkManager();
    _communicationConnection = connect(links, &VehicleLinkManager::communicationLostChanged, this,
                                       &SarvoMavlinkLink::_setCommunicationLost);
    // The signal reports later changes only, so the present value is taken over here.
    _setCommunicationLost(links->communicationLost());
}

void SarvoMavlinkLink::_vehicleRemoved(Vehicle *vehicle)
{
    if (!vehicle || vehicle != _trackedVehicle) {
        return;
    }
    disconnect(_communicationConnection);
    _trackedVehicle = nullptr;
    // Without a tracked vehicle there is nothing to have lost, so the flag falls back to false.
    _setCommunicationLost(false);
}

void SarvoMavlinkLink::_setCommunicationLost(bool lost)
{
    if (lost == _communicationLost) {
        return;
    }
    _communicationLost = lost;
    // Success is the reverse of lost: a loss is logged as a failure with "heartbeat_timeout", a
    // recovery as a success without an error type.
    _log(QStringLiteral("mavlink_link_communication"), !lost, 0, lost ? QStringLiteral("heartbeat_timeout") : QString());
    emit communicationLostChanged();
}

// Can be called repeatedly and with no link, since disconnecting an empty handle has no effect.
// Vehicle signals are cut first, so closing the link cannot call back into the tracking. The link
// is then disconnected before its configuration is removed, and the shared pointer is released
// last because both calls need it.
void SarvoMavlinkLink::_tearDownUdpLink()
{
    disconnect(_vehicleAddedConnection);
    disconnect(_vehicleRemovedConnection);
    disconnect(_communicationConnection);
    _trackedVehicle = nullptr;
    _setCommunicationLost(false);
    if (!_linkConfiguration) {
        _udpLink = nullptr;
        return;
    }
    if (LinkManager *linkManager = LinkManager::instance()) {
        if (LinkInterface *link = _linkConfiguration->link()) {
            linkManager->disconnectLink(link);
        }
        linkManager->removeConfiguration(_linkConfiguration.get());
    }
    _udpLink = nullptr;
    _linkConfiguration.reset();
}

LinkInterface *SarvoMavlinkLink::udpLink() const
{
    return _udpLink;
}

// Purely local: it closes the link and forgets the flow but sends the tower nothing. Asking the
// tower to close the tunnel is left to disconnectExplicit.
void SarvoMavlinkLink::reset()
{
    _stopStep();
    _deviceList = {};
    _tearDownUdpLink();
    _clearError();
    _setState(Idle);
}

void SarvoMavlinkLink::disconnectExplicit()
{
    // Without permission no event goes to the tower; only the local side is closed.
    if (!_operatePermitted) {
        reset();
        return;
    }
    if (_state == Disconnecting) {
        return;
    }
    if (!_linkConfiguration) {
        reset();
        return;
    }
    _stopStep();
    _clearError();
    _setState(Disconnecting);
    // The UDP link stays up until the tower confirms or the step times out, both of which end in
    // reset.
    _startStep(Step::TunnelClose);
    if (!_send(QStringLiteral("tower:mavlink_off"), QJsonObject{{QStringLiteral("towerId"), _towerId}})) {
        _log(QStringLiteral("mavlink_off"), false, 0, QStringLiteral("emit_failed"));
        reset();
    }
}
