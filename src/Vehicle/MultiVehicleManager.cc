/*
 * Makes a Vehicle from the first accepted autopilot heartbeat of a system id, keeps the vehicle
 * and selection lists, chooses the active vehicle and deletes a vehicle once its links are gone.
 * init() must run first, since it connects the heartbeat signal. Changing the active vehicle and
 * deleting one both take two phases: the availability flags drop at once, and the pointer changes
 * or the object goes kPhaseDelayMsecs later, which gives listeners that time to let go. Initial
 * connects wait in a queue and start as earlier ones end, except that the active vehicle's starts
 * out of turn.
 */
#include "MultiVehicleManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/LinkRegistry.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/FirmwareUpgradeSettings.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Platform/TestHold.h"
#include "Utilities/Time/OBKTimer.h"
#include "InitialConnectStateMachine.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include "mavlink_enums.h"
#include "mavlink_msg_heartbeat.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtQml/qqml.h>

#include <memory>
#include <utility>

OBK_LOGGING_CATEGORY(MultiVehicleManagerLog, "Vehicle.MultiVehicleManager")

namespace {
// The offline-editing vehicle takes its firmware and vehicle type from the settings.
constexpr int kOfflineFirmwarePlaceholder = 21;
constexpr int kOfflineVehicleTypePlaceholder = 50;
} // namespace

MultiVehicleManager::MultiVehicleManager(QObject *parent)
    : QObject(parent)
    , _gcsHeartbeatTimer(new OBKTimer(this))
    , _vehicles(new QmlObjectListModel(this))
    , _selectedVehicles(new QmlObjectListModel(this))
{
    qCDebug(MultiVehicleManagerLog) << this;
    (void) connect(_gcsHeartbeatTimer, &OBKTimer::timeout, this, &MultiVehicleManager::_sendGCSHeartbeat);
    // Only set up here; init() starts it.
    _gcsHeartbeatTimer->setSingleShot(false);
    _gcsHeartbeatTimer->setInterval(kGcsHeartbeatMsecs);
    _connectNoticeTimer = new OBKTimer(this);
    _connectNoticeTimer->setSingleShot(true);
    _connectNoticeTimer->setInterval(kConnectNoticeMsecs);
    (void) connect(_connectNoticeTimer, &OBKTimer::timeout, this, &MultiVehicleManager::_showConnectNotice);
}

MultiVehicleManager *MultiVehicleManager::instance()
{
    static QMutex mutex;
    static QPointer<MultiVehicleManager> manager;
    QMutexLocker locker(&mutex);
    // The pointer clears itself when the application object deletes the manager as its child, so a
    // later application object gets a new manager. Without an application the result is null.
    if (!manager && QCoreApplication::instance()) {
        manager = new MultiVehicleManager(QCoreApplication::instance());
    }
    return manager;
}

void MultiVehicleManager::init()
{
    if (!_initialized) {
        _initialized = true;
        _offlineEditingVehicle = new Vehicle(static_cast<MAV_AUTOPILOT>(kOfflineFirmwarePlaceholder),
                                             static_cast<MAV_TYPE>(kOfflineVehicleTypePlaceholder), this);
    }
    // The program has one protocol object; each test makes its own and runs on its own clock.
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    // init() may be called again. With the same protocol object it must stop here, or a second
    // connection would deliver each heartbeat twice.
    if (_protocol == protocol) {
        return;
    }
    if (_protocol) {
        (void) disconnect(_protocol, &MAVLinkProtocol::vehicleHeartbeatInfo, this,
                          &MultiVehicleManager::_vehicleHeartbeatInfo);
    }
    _protocol = protocol;
    (void) connect(protocol, &MAVLinkProtocol::vehicleHeartbeatInfo, this,
                   &MultiVehicleManager::_vehicleHeartbeatInfo);
    _gcsHeartbeatTimer->start();
}

Vehicle *MultiVehicleManager::activeVehicle() const
{
    return _activeVehicle;
}

// Searches _vehicles alone, so it finds neither the offline editing vehicle nor one that
// _deleteVehiclePhase1 has already taken out.
Vehicle *MultiVehicleManager::getVehicleById(int vehicleId) const
{
    for (int i = 0; i < _vehicles->count(); ++i) {
        auto *vehicle = _vehicles->value<Vehicle *>(i);
        if (vehicle->id() == vehicleId) {
            return vehicle;
        }
    }
    return nullptr;
}

void MultiVehicleManager::selectVehicle(int vehicleId)
{
    // Looking through the selection first keeps a vehicle from being in it twice, which is why
    // deselectVehicle can stop at its first match.
    for (int i = 0; i < _selectedVehicles->count(); ++i) {
        if (_selectedVehicles->value<Vehicle *>(i)->id() == vehicleId) {
            return;
        }
    }
    // An id of no vehicle selects nothing: the selection never holds an empty entry.
    if (Vehicle *vehicle = getVehicleById(vehicleId)) {
        _selectedVehicles->append(vehicle);
    }
}

void MultiVehicleManager::deselectVehicle(int vehicleId)
{
    for (int i = 0; i < _selectedVehicles->count(); ++i) {
        if (_selectedVehicles->value<Vehicle *>(i)->id() == vehicleId) {
            (void) _selectedVehicles->removeAt(i);
            return;
        }
    }
}

void MultiVehicleManager::deselectAllVehicles()
{
    _selectedVehicles->beginResetModel();
    _selectedVehicles->clear();
    _selectedVehicles->endResetModel();
}

void MultiVehicleManager::_vehicleHeartbeatInfo(LinkInterface *link, int vehicleId, int componentId,
                                                int vehicleFirmwareType, int vehicleType)
{
    const QString linkName = link && link->linkConfiguration() ? link->linkConfiguration()->name() : QString();
    // Other components share the vehicle's system id, so only the autopilot's heartbeat may create
    // a vehicle.
    if (componentId != MAV_COMP_ID_AUTOPILOT1) {
        qCDebug(MultiVehicleManagerLog) << "Ignoring heartbeat from unknown component port:vehicleId:componentId:fwType:vehicleType"
                                        << linkName << vehicleId << componentId << vehicleFirmwareType << vehicleType;
        return;
    }
    // ArduPilot's generic type is taken as a quadrotor, so the Vehicle is built with a concrete
    // type. The types in the other branch are no vehicles and are dropped.
    if (vehicleType == MAV_TYPE_GENERIC && vehicleFirmwareType == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        vehicleType = MAV_TYPE_QUADROTOR;
    } else if (vehicleType == MAV_TYPE_GCS || vehicleType == MAV_TYPE_ONBOARD_CONTROLLER
               || vehicleType == MAV_TYPE_GIMBAL || vehicleType == MAV_TYPE_ADSB) {
        return;
    }
    // With several vehicles switched off the first one still gets in, because the list is empty
    // then. An unset _multiVehicleEnabled counts as switched on.
    if (_vehicles->count() > 0 && _multiVehicleEnabled && !_multiVehicleEnabled()) {
        return;
    }
    // Later heartbeats of a known vehicle end here. Id 0 is MAVLink's broadcast address, so it
    // cannot name one vehicle.
    if (getVehicleById(vehicleId) || vehicleId == 0) {
        return;
    }
    qCDebug(MultiVehicleManagerLog) << "Adding new vehicle link:vehicleId:componentId:vehicleFirmwareType:vehicleType "
                                    << linkName << vehicleId << MAV_COMP_ID_AUTOPILOT1 << vehicleFirmwareType << vehicleType;
    const bool sameIdAsGcs = vehicleId == MAVLinkProtocol::getSystemId();

    // WhenStarted leaves the initial connect to _startConnect, so the signals below are connected
    // before the sequence begins.
    auto *vehicle = new Vehicle(link, vehicleId, MAV_COMP_ID_AUTOPILOT1, static_cast<MAV_AUTOPILOT>(vehicleFirmwareType),
                                static_cast<MAV_TYPE>(vehicleType), this, Vehicle::InitialConnect::WhenStarted);
    (void) connect(vehicle->vehicleLinkManager(), &VehicleLinkManager::allLinksRemoved, this,
                   &MultiVehicleManager::_deleteVehiclePhase1);
    (void) connect(vehicle->parameterManager(), &ParameterManager::parametersReadyChanged, this,
                   &MultiVehicleManager::_vehicleParametersReadyChanged);
    _vehicles->insert(_vehicles->count(), vehicle);
    // Sent now and not at the next timer tick, so the new vehicle need not wait to hear the ground
    // station.
    _sendGCSHeartbeat();
    SettingsManager::instance()->firmwareUpgradeSettings()->defaultFirmwareType()->setRawValue(vehicleFirmwareType);
    emit vehicleAdded(vehicle);

    const bool first = _vehicles->count() == 1;
    if (first) {
        setActiveVehicle(vehicle);
    }
    // The first vehicle passes 0, which queues no id: when 1, 2 and 3 arrive in turn, the notice
    // names 2 and 3. The warning about a shared system id applies to the first one too.
    _queueConnectNotice(first ? 0 : vehicleId, sameIdAsGcs);
    _waitingConnects.append(vehicle);
    _startWaitingConnects();
    // The vehicle's initial connect has begun, or waits its turn, and goes on in the event loop.
    TestHold::at("vehicle");
}

void MultiVehicleManager::_sendGCSHeartbeat()
{
    if (!SettingsManager::instance()->mavlinkSettings()->sendGCSHeartbeat()->rawValue().toBool()) {
        return;
    }
    LinkRegistry *registry = LinkRegistry::instance();
    if (!registry) {
        return;
    }
    // This list holds shared pointers, so a link stays alive through the loop even if the registry
    // lets it go meanwhile.
    const QList<SharedLinkInterfacePtr> links = registry->links();
    for (const SharedLinkInterfacePtr &link : links) {
        // A regular heartbeat would use up the little capacity of a high latency link.
        if (!link->isConnected() || (link->linkConfiguration() && link->linkConfiguration()->highLatency())) {
            continue;
        }
        // Packed anew for each link, because the sequence number and any signature belong to the
        // link's own channel.
        mavlink_message_t message{};
        (void) mavlink_msg_heartbeat_pack_chan(uint8_t(MAVLinkProtocol::getSystemId()), MAV_COMP_ID_MISSIONPLANNER,
                                               link->mavlinkChannel(), &message, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID,
                                               MAV_MODE_FLAG_SAFETY_ARMED | MAV_MODE_FLAG_MANUAL_INPUT_ENABLED, 0,
                                               MAV_STATE_ACTIVE);
        link->writeMessage(message);
    }
}

void MultiVehicleManager::_queueConnectNotice(int vehicleId, bool sameIdAsGcs)
{
    if (vehicleId != 0) {
        _connectedIds.append(vehicleId);
    }
    const int gcsId = MAVLinkProtocol::getSystemId();
    // The warning is given once for each ground station id in a row; after a change to another id
    // that also collides, it is given again.
    if (sameIdAsGcs && _sameIdToldFor != gcsId) {
        _sameIdToldFor = gcsId;
        _sameIdWarning = tr("Warning: A vehicle is using the same system id as %1: %2")
                             .arg(QCoreApplication::applicationName())
                             .arg(gcsId);
    }
    if (!_connectedIds.isEmpty() || !_sameIdWarning.isEmpty()) {
        // One notice covers all the ids gathered by the time the timer fires.
        _connectNoticeTimer->start();
    }
}

void MultiVehicleManager::_showConnectNotice()
{
    // A few ids name the crowd; the vehicle list shows all of them.
    constexpr int kIdsNamed = 10;
    QStringList lines;
    // Emptied as it is read, so a vehicle that comes later goes into the next notice and none is
    // named twice.
    const QList<int> ids = std::exchange(_connectedIds, {});
    if (ids.size() == 1) {
        lines.append(tr("Connected to Vehicle %1").arg(ids.first()));
    } else if (ids.size() > 1) {
        QStringList named;
        for (int i = 0; i < qMin(int(ids.size()), kIdsNamed); ++i) {
            named.append(QString::number(ids.at(i)));
        }
        QString text = tr("Connected to %1 vehicles: %2").arg(ids.size()).arg(named.join(QStringLiteral(", ")));
        // With 12 ids, ten are listed and the text ends in "and 2 more".
        if (ids.size() > kIdsNamed) {
            text = tr("%1 and %2 more").arg(text).arg(ids.size() - kIdsNamed);
        }
        lines.append(text);
    }
    if (!_sameIdWarning.isEmpty()) {
        lines.append(std::exchange(_sameIdWarning, {}));
    }
    if (!lines.isEmpty()) {
        showAppMessage(lines.join(QLatin1Char('\n')));
    }
}

void MultiVehicleManager::_startWaitingConnects()
{
    // _startConnect raises the count, and only for a sequence it really starts, so a skipped entry
    // uses up no turn and the loop goes on to the next.
    while (_runningConnects < kConcurrentConnects && !_waitingConnects.isEmpty()) {
        _startConnect(_waitingConnects.takeFirst());
    }
}

void MultiVehicleManager::_startConnect(Vehicle *vehicle)
{
    // Gone before its turn.
    if (!vehicle || !vehicle->initialConnectStateMachine()) {
        return;
    }
    ++_runningConnects;
    // The sequence ends by finishing, by being stopped or with its vehicle: its turn is given
    // back once, whichever comes first.
    auto ended = std::make_shared<bool>(false);
    // Each of the three connections below holds its own copy of this lambda. They share the flag
    // through the pointer, so finished followed by destroyed lowers the count once.
    const auto giveBack = [this, ended] {
        if (std::exchange(*ended, true)) {
            return;
        }
        --_runningConnects;
        // Not from inside the sequence's own signal: the next one starts from the event loop.
        (void) QMetaObject::invokeMethod(this, &MultiVehicleManager::_startWaitingConnects, Qt::QueuedConnection);
    };
    InitialConnectStateMachine *sequence = vehicle->initialConnectStateMachine();
    (void) connect(sequence, &QStateMachine::finished, this, giveBack);
    (void) connect(sequence, &QStateMachine::stopped, this, giveBack);
    (void) connect(sequence, &QObject::destroyed, this, giveBack);
    // Started after the connections are made, so a sequence that ends at once still gives back its
    // turn.
    vehicle->startInitialConnect();
}

bool MultiVehicleManager::_parametersReady(const Vehicle *vehicle)
{
    return vehicle->parameterManager() && vehicle->parameterManager()->parametersReady();
}

void MultiVehicleManager::_setActiveVehicleAvailable(bool available)
{
    if (_activeVehicleAvailable != available) {
        _activeVehicleAvailable = available;
        emit activeVehicleAvailableChanged(available);
    }
}

void MultiVehicleManager::_setParameterReadyVehicleAvailable(bool available)
{
    if (_parameterReadyVehicleAvailable != available) {
        _parameterReadyVehicleAvailable = available;
        emit parameterReadyVehicleAvailableChanged(available);
    }
}

void MultiVehicleManager::setActiveVehicle(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << Q_FUNC_INFO << vehicle;
    if (vehicle == _activeVehicle) {
        return;
    }
    if (_activeVehicle) {
        // The flags drop now while activeVehicle() still returns the old vehicle; the pointer
        // follows after the delay.
        _setActiveVehicleAvailable(false);
        _setParameterReadyVehicleAvailable(false);
    }
    const QPointer<Vehicle> next(vehicle);
    // next can be null for two reasons, and wasNull tells them apart: the caller asked for no
    // active vehicle, which goes ahead, or the vehicle was deleted during the delay.
    OBKTimer::singleShot(kPhaseDelayMsecs, this, [this, next, wasNull = vehicle == nullptr] {
        // A vehicle removed meanwhile is not made active.
        if (next || wasNull) {
            _setActiveVehiclePhase2(next);
        }
    });
}

void MultiVehicleManager::_setActiveVehiclePhase2(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << Q_FUNC_INFO << vehicle;
    if (vehicle != _activeVehicle) {
        // The pointer changes before the flags rise, so a listener to
        // activeVehicleAvailableChanged already finds the new vehicle.
        _activeVehicle = vehicle;
        emit activeVehicleChanged(vehicle);
    }
    if (!vehicle) {
        return;
    }
    // The vehicle the operator works with does not wait behind a crowd for its connect.
    if (_waitingConnects.removeAll(vehicle) > 0) {
        // This start does not check the limit, so _runningConnects may pass kConcurrentConnects;
        // the queue then waits until the count is below it again.
        _startConnect(vehicle);
    }
    _setActiveVehicleAvailable(true);
    // If the parameters are not ready yet, _vehicleParametersReadyChanged raises this flag later.
    if (_parametersReady(vehicle)) {
        _setParameterReadyVehicleAvailable(true);
    }
}

void MultiVehicleManager::_vehicleParametersReadyChanged(bool parametersReady)
{
    // Every vehicle's parameter manager is connected to this slot, so the sender is compared with
    // the active vehicle's; the others must not move the flag. It works only when called by a
    // signal.
    auto *parameterManager = qobject_cast<ParameterManager *>(sender());
    if (!parameterManager || !_activeVehicle || _activeVehicle->parameterManager() != parameterManager) {
        return;
    }
    _setParameterReadyVehicleAvailable(parametersReady);
}

void MultiVehicleManager::_deleteVehiclePhase1(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << Q_FUNC_INFO << vehicle;
    const int index = _vehicles->indexOf(vehicle);
    // A vehicle already taken out stops here, so its second phase is not scheduled twice.
    if (index == -1) {
        qCWarning(MultiVehicleManagerLog) << "Vehicle not found in map!";
        return;
    }
    (void) _vehicles->removeAt(index);
    deselectVehicle(vehicle->id());
    // The notice names the vehicles that are there.
    _connectedIds.removeAll(vehicle->id());
    // The flags drop even when the vehicle leaving is not the active one. If 1 is active and 2
    // goes, they are false for the delay and phase 2 raises them again, with no
    // activeVehicleChanged in between.
    _setActiveVehicleAvailable(false);
    _setParameterReadyVehicleAvailable(false);
    // The object is still alive here, so listeners can read it and release what they hold before
    // phase 2.
    emit vehicleRemoved(vehicle);
    OBKTimer::singleShot(kPhaseDelayMsecs, this, [this, vehicle] { _deleteVehiclePhase2(vehicle); });
}

void MultiVehicleManager::_deleteVehiclePhase2(Vehicle *vehicle)
{
    qCDebug(MultiVehicleManagerLog) << Q_FUNC_INFO << vehicle;
    // The operator's choice stands when another vehicle goes; only the active vehicle's
    // removal passes the activity to the first vehicle left.
    Vehicle *next = _activeVehicle;
    // By now the leaving vehicle is out of _vehicles, so entry 0 is another one; with the list
    // empty the active vehicle becomes null.
    if (!next || next == vehicle) {
        next = _vehicles->count() > 0 ? _vehicles->value<Vehicle *>(0) : nullptr;
    }
    if (next != _activeVehicle) {
        _activeVehicle = next;
        emit activeVehicleChanged(next);
    }
    if (_activeVehicle) {
        _setActiveVehicleAvailable(true);
        if (_parametersReady(_activeVehicle)) {
            _setParameterReadyVehicleAvailable(true);
        }
    }
    // Comes after the change of active vehicle, so listeners have moved off it. The object goes
    // from the event loop and not under a caller that still uses it.
    vehicle->deleteLater();
}

// QML binds to it but never creates it.
static void obkRegisterMultiVehicleManagerQmlType()
{
    qmlRegisterUncreatableType<MultiVehicleManager>("OBK", 1, 0, "MultiVehicleManager", QStringLiteral("The vehicle manager is the program's own"));
}
// Qt runs the function when the application object is constructed, so the type is registered
// before the program loads its QML.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMultiVehicleManagerQmlType)
