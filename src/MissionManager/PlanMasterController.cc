/*
 * Keeps one plan, made of a mission, a geofence and rally points, in step with a vehicle and with
 * plan files. Either start() or startStaticActiveVehicle() binds it to a vehicle; without one, an
 * offline vehicle stands in as the manager vehicle. Transfers run as chains, mission, then fence,
 * then rally points, in which the completion of one step starts the next and a flag tells which
 * completion is awaited. Two dirty flags run through it all: one for changes not yet in a file,
 * one for changes not yet on the vehicle. File loads check the content first and hand it to the
 * three controllers after that.
 */
#include "PlanMasterController.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/KMLPlanDocument.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanCreator.h"
#include "MissionManager/PlanFileCheck.h"
#include "MissionManager/PlanHooks.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/RallyPointManager.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Compression/OBKCompressionJob.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(PlanMasterControllerLog, "PlanManager.PlanMasterController")

namespace {
// An archive's plan is small; this bounds what an archive may unpack to.
constexpr qlonglong kMaxArchiveBytes = 256LL * 1024 * 1024;

// The file-name part of `path`, with the plan's extension appended when it has no dot.
QString withDefaultExtension(const QString &path, const QString &extension)
{
    // Only the file name is searched for a dot, so one in a directory does not count:
    // "/data/v1.2/survey" gets the extension, "/data/survey.v2" is kept as it is. The directory
    // stays part of the result.
    return QFileInfo(path).fileName().contains(QLatin1Char('.')) ? path : QStringLiteral("%1.%2").arg(path, extension);
}
} // namespace

PlanMasterController::PlanMasterController(QObject *parent)
    : PlanMasterController(Vehicle::offlineFirmwarePlaceholder, Vehicle::offlineVehicleTypePlaceholder, parent)
{
}

// The offline vehicle belongs to this controller and is also the first manager vehicle. The
// initialiser of _managerVehicle reads _controllerVehicle, so the class must declare
// _controllerVehicle first.
PlanMasterController::PlanMasterController(int firmwareType, int vehicleType, QObject *parent)
    : QObject(parent)
    , _controllerVehicle(new Vehicle(MAV_AUTOPILOT(firmwareType), MAV_TYPE(vehicleType), this))
    , _managerVehicle(_controllerVehicle)
{
    _missionController = new MissionController(this, this);
    _geoFenceController = new GeoFenceController(this, this);
    _rallyPointController = new RallyPointController(this, this);
    _init();
}

// Must run after the three controllers are made, since it connects to each of them. Their signals
// meet in shared slots and signals without saying which part sent them; containsItems(),
// syncInProgress() and _updateOverallDirty() ask all three parts again.
void PlanMasterController::_init()
{
    for (PlanElementController *element :
         {static_cast<PlanElementController *>(_missionController), static_cast<PlanElementController *>(_geoFenceController),
          static_cast<PlanElementController *>(_rallyPointController)}) {
        (void) connect(element, &PlanElementController::dirtyChanged, this, &PlanMasterController::_updateOverallDirty);
        (void) connect(element, &PlanElementController::containsItemsChanged, this,
                       &PlanMasterController::containsItemsChanged);
        (void) connect(element, &PlanElementController::syncInProgressChanged, this,
                       &PlanMasterController::syncInProgressChanged);
    }
    (void) connect(this, &PlanMasterController::containsItemsChanged, this,
                   &PlanMasterController::_updateShowCreateFromTemplate);
    (void) connect(_controllerVehicle, &Vehicle::vehicleTypeChanged, this, &PlanMasterController::_updatePlanCreatorsList);
}

PlanMasterController::~PlanMasterController() = default;

Vehicle *PlanMasterController::managerVehicle() const
{
    return _managerVehicle;
}

// ---------------------------------------------------------------- start and vehicles

void PlanMasterController::_startElements(bool flyView)
{
    _missionController->start(flyView);
    _geoFenceController->start(flyView);
    _rallyPointController->start(flyView);
}

void PlanMasterController::start()
{
    _startElements(_flyView);
    MultiVehicleManager *vehicles = MultiVehicleManager::instance();
    // The vehicle that is active now is taken by hand, because the signal connected next tells
    // only of later changes. The controllers are started before this, as the call may already load
    // a plan into them.
    _activeVehicleChanged(vehicles->activeVehicle());
    (void) connect(vehicles, &MultiVehicleManager::activeVehicleChanged, this,
                   &PlanMasterController::_activeVehicleChanged);
    _updatePlanCreatorsList();
}

// Binds the controller to one given vehicle. Unlike start(), it does not connect to
// activeVehicleChanged, so a later change of the active vehicle does not reach it. _flyView has to
// be set before _activeVehicleChanged(), which picks its branch by it.
void PlanMasterController::startStaticActiveVehicle(Vehicle *vehicle, bool deleteWhenSendCompleted)
{
    _flyView = true;
    _deleteWhenSendCompleted = deleteWhenSendCompleted;
    _startElements(true);
    _activeVehicleChanged(vehicle);
}

void PlanMasterController::_activeVehicleChanged(Vehicle *activeVehicle)
{
    // A null vehicle is let through even when the offline vehicle is already the manager: start()
    // without a connected vehicle still needs the offline state set and the signals sent.
    if (activeVehicle && activeVehicle == _managerVehicle) {
        return;
    }
    qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged" << activeVehicle;
    // Drops every connection from the old vehicle's managers to this object, so that a late
    // completion from that vehicle cannot move on a chain meant for the new one. Without this,
    // returning to an earlier vehicle would also connect each slot a second time.
    if (_managerVehicle) {
        for (QObject *manager : {static_cast<QObject *>(_managerVehicle->missionManager()),
                                 static_cast<QObject *>(_managerVehicle->geoFenceManager()),
                                 static_cast<QObject *>(_managerVehicle->rallyPointManager())}) {
            if (manager) {
                (void) disconnect(manager, nullptr, this, nullptr);
            }
        }
    }

    if (activeVehicle) {
        _managerVehicle = activeVehicle;
        const int vehicleFirmwareClass = OBKMAVLink::firmwareClass(activeVehicle->firmwareType());
        const int vehicleClass = OBKMAVLink::vehicleClass(activeVehicle->vehicleType());
        _controllerVehicle->_followConnectedVehicleKind(vehicleFirmwareClass, vehicleClass);
        if (AppSettings *settings = SettingsManager::instance()->appSettings()) {
            settings->offlineEditingFirmwareClass()->setRawValue(vehicleFirmwareClass);
            settings->offlineEditingVehicleClass()->setRawValue(vehicleClass);
        }
        (void) connect(activeVehicle->missionManager(), &MissionManager::newMissionItemsAvailable, this,
                       &PlanMasterController::_loadMissionComplete);
        (void) connect(activeVehicle->geoFenceManager(), &GeoFenceManager::loadComplete, this,
                       &PlanMasterController::_loadGeoFenceComplete);
        (void) connect(activeVehicle->rallyPointManager(), &RallyPointManager::loadComplete, this,
                       &PlanMasterController::_loadRallyPointsComplete);
        (void) connect(activeVehicle->missionManager(), &MissionManager::sendComplete, this,
                       &PlanMasterController::_sendMissionComplete);
        (void) connect(activeVehicle->geoFenceManager(), &GeoFenceManager::sendComplete, this,
                       &PlanMasterController::_sendGeoFenceComplete);
        (void) connect(activeVehicle->rallyPointManager(), &RallyPointManager::sendComplete, this,
                       &PlanMasterController::_sendRallyPointsComplete);
        _offline = false;
    } else {
        _managerVehicle = _controllerVehicle;
        _controllerVehicle->_stopFollowingConnectedVehicleKind();
        _offline = true;
    }
    // Sent once _offline and _managerVehicle both have their new values, so a handler sees a
    // matching pair. The plan itself is still the old one at this point; it is cleared or replaced
    // below.
    emit offlineChanged(_offline);
    emit managerVehicleChanged(_managerVehicle);

    // In Fly view the plan follows the vehicle, and without a vehicle it is cleared. Plan view may
    // hold unsaved work: a plan dirty for saving stays in place and the prompt signal leaves the
    // choice to its receiver. A saved plan is cleared when the vehicle went, or gives way to the
    // new vehicle's plan.
    if (_flyView) {
        if (!activeVehicle) {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Fly View - No active vehicle, clearing stale plan";
            removeAll();
        } else {
            qCDebug(PlanMasterControllerLog)
                << "_activeVehicleChanged: Fly View - New active vehicle, loading new plan from manager vehicle";
            _showPlanFromManagerVehicle();
        }
    } else if (containsItems()) {
        // A plan carried over from another vehicle, or kept after the vehicle left, needs an upload.
        setDirtyForUpload(true);
        if (_dirtyForSave) {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - Previous dirty plan exists, no new "
                                                "active vehicle, sending promptForPlanUsageOnVehicleChange signal";
            emit promptForPlanUsageOnVehicleChange();
        } else if (!activeVehicle) {
            qCDebug(PlanMasterControllerLog)
                << "_activeVehicleChanged: Plan View - Previous clean plan exists, no new active vehicle, clear stale plan";
            removeAll();
        } else {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - Previous clean plan exists, new "
                                                "active vehicle, loading from new manager vehicle";
            _showPlanFromManagerVehicle();
        }
    } else {
        _clearBothDirty();
        if (activeVehicle) {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - No previous plan, new active "
                                                "vehicle, loading from new manager vehicle";
            _showPlanFromManagerVehicle();
        } else {
            qCDebug(PlanMasterControllerLog) << "_activeVehicleChanged: Plan View - No previous plan, no longer "
                                                "connected to vehicle, nothing to do";
        }
    }

    // Sent without a check for a change, so handlers must cope with a value they already have.
    emit containsItemsChanged();
    emit syncInProgressChanged();
    emit dirtyForSaveChanged(_dirtyForSave);
    emit dirtyForUploadChanged(_dirtyForUpload);
    _updatePlanCreatorsList();
}

// Replaces the plan without looking at the dirty flags, so a caller that wants to keep unsaved
// edits has to ask before calling. Offline, this means an empty plan.
void PlanMasterController::showPlanFromManagerVehicle()
{
    if (_offline) {
        qCDebug(PlanMasterControllerLog) << "showPlanFromManagerVehicle: Plan View - No new vehicle, clear any previous plan";
        removeAll();
    } else {
        qCDebug(PlanMasterControllerLog)
            << "showPlanFromManagerVehicle: Plan View - New vehicle available, show plan from new manager vehicle";
        _showPlanFromManagerVehicle();
    }
}

void PlanMasterController::_showPlanFromManagerVehicle()
{
    // While the vehicle's first plan request is still open, the call changes nothing: the plan and
    // both dirty flags stay as they are.
    if (!_managerVehicle->initialPlanRequestComplete()) {
        return;
    }
    // Each part is asked only when the one before it returned false; a true from the mission
    // controller leaves fence and rally points unasked here.
    if (!_missionController->showPlanFromManagerVehicle()) {
        if (!_geoFenceController->showPlanFromManagerVehicle()) {
            (void) _rallyPointController->showPlanFromManagerVehicle();
        }
    }
    // The parts are reset first and the overall flags last. If the mission reports its change
    // while the fence is still dirty, _updateOverallDirty() sees the fence and sets dirtyForSave
    // again; the final _clearBothDirty() takes that back.
    _missionController->setDirty(false);
    _geoFenceController->setDirty(false);
    _rallyPointController->setDirty(false);
    _clearBothDirty();
}

// ---------------------------------------------------------------- transfer chains

bool PlanMasterController::_hasPrimaryLink() const
{
    return _managerVehicle && _managerVehicle->vehicleLinkManager()
           && _managerVehicle->vehicleLinkManager()->primaryLink();
}

// Needs a primary link, which it uses without a check. Callers therefore test _hasPrimaryLink()
// first, and the short-circuit of || keeps this from running when there is none. A true result
// means the user has already been told why the transfer was refused.
bool PlanMasterController::_highLatencyLink(const QString &refusal) const
{
    const SharedLinkInterfacePtr link = _managerVehicle->vehicleLinkManager()->primaryLink();
    if (link->linkConfiguration() && link->linkConfiguration()->highLatency()) {
        showAppMessage(refusal);
        return true;
    }
    return false;
}

void PlanMasterController::loadFromVehicle()
{
    if (!_hasPrimaryLink() || _highLatencyLink(tr("Download not supported on high latency links."))) {
        return;
    }
    if (_offline) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::loadFromVehicle called while offline";
    } else if (_flyView) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::loadFromVehicle called from Fly view";
    } else if (syncInProgress()) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::loadFromVehicle called while syncInProgress";
    } else {
        // Both flags are set before the mission load starts, so a completion that arrives during
        // the call already finds them. _loadGeoFence lets the next step run once; _loadChainActive
        // lasts until the rally points are done.
        _loadGeoFence = true;
        _loadChainActive = true;
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::loadFromVehicle calling _missionController.loadFromVehicle";
        _missionController->loadFromVehicle();
    }
}

void PlanMasterController::_loadMissionComplete()
{
    // The mission manager's signal also comes for loads this chain did not begin; without the flag
    // set by loadFromVehicle() they would start a fence download. The flag is cleared before the
    // next step, so one chain passes here once.
    if (_flyView || !_loadGeoFence) {
        return;
    }
    _loadGeoFence = false;
    _loadRallyPoints = true;
    if (_geoFenceController->supported()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadMissionComplete calling _geoFenceController.loadFromVehicle";
        _geoFenceController->loadFromVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadMissionComplete GeoFence not supported skipping";
        _geoFenceController->removeAll();
        // A part the vehicle does not support is not loaded, so its completion is called by hand.
        // With neither fence nor rally points supported, the chain runs to its end within this one
        // call, which is why _loadRallyPoints has to be set beforehand.
        _loadGeoFenceComplete();
    }
}

void PlanMasterController::_loadGeoFenceComplete()
{
    // Same gate as for the mission: only the fence load this chain waits for may start the rally
    // points.
    if (_flyView || !_loadRallyPoints) {
        return;
    }
    _loadRallyPoints = false;
    if (_rallyPointController->supported()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadGeoFenceComplete calling _rallyPointController.loadFromVehicle";
        _rallyPointController->loadFromVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadMissionComplete Rally Points not supported skipping";
        _rallyPointController->removeAll();
        _loadRallyPointsComplete();
    }
}

// Ends the load chain. There is no test of _flyView here: loadFromVehicle() refuses to run in Fly
// view, so _loadChainActive is not set there and the slot returns early.
void PlanMasterController::_loadRallyPointsComplete()
{
    qCDebug(PlanMasterControllerLog) << "PlanMasterController::_loadRallyPointsComplete";
    // A rally load begun elsewhere says nothing of this plan's mission and fence.
    if (!_loadChainActive) {
        return;
    }
    _loadChainActive = false;
    // The plan is now the vehicle's, also where a part it lacks was cleared here.
    _missionController->setDirty(false);
    _geoFenceController->setDirty(false);
    _rallyPointController->setDirty(false);
    _clearBothDirty();
}

// Starts the send chain. Unlike loadFromVehicle(), it may also be used in Fly view, where a
// controller made by startStaticActiveVehicle() can send a plan.
void PlanMasterController::sendToVehicle()
{
    if (!_hasPrimaryLink() || _highLatencyLink(tr("Upload not supported on high latency links."))) {
        return;
    }
    if (_offline) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle called while offline";
    } else if (syncInProgress()) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle called while syncInProgress";
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle start mission sendToVehicle";
        // The flags are set before the first send for the same reason as in loadFromVehicle().
        // _sendChainFailed starts false, so an error of an earlier chain does not count against
        // this one.
        _sendGeoFence = true;
        _sendChainFailed = false;
        _sendChainActive = true;
        _missionController->sendToVehicle();
    }
}

void PlanMasterController::_sendMissionComplete(bool error)
{
    if (!_sendGeoFence) {
        return;
    }
    // An error does not stop the chain, it is only remembered. If the mission fails while fence
    // and rally points go through, the last step still finds _sendChainFailed true: dirtyForUpload
    // is not cleared and sendToVehicleFinished(false) is sent.
    _sendChainFailed = _sendChainFailed || error;
    _sendGeoFence = false;
    _sendRallyPoints = true;
    if (_geoFenceController->supported()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle start GeoFence sendToVehicle";
        _geoFenceController->sendToVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle GeoFence not supported skipping";
        // Passes false because a skipped part is no error: a vehicle without a geofence can still
        // end the chain with success.
        _sendGeoFenceComplete(false);
    }
}

void PlanMasterController::_sendGeoFenceComplete(bool error)
{
    if (!_sendRallyPoints) {
        return;
    }
    // Adds the fence's result to the mission's; the rally points' own result is joined in the last
    // step.
    _sendChainFailed = _sendChainFailed || error;
    _sendRallyPoints = false;
    if (_rallyPointController->supported()) {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle start rally sendToVehicle";
        _rallyPointController->sendToVehicle();
    } else {
        qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle Rally Points not support skipping";
        _sendRallyPointsComplete(false);
    }
}

void PlanMasterController::_sendRallyPointsComplete(bool error)
{
    qCDebug(PlanMasterControllerLog) << "PlanMasterController::sendToVehicle Rally Point send complete";
    // The plan matches the vehicle's only when every step went through.
    const bool succeeded = !_sendChainFailed && !error;
    if (succeeded) {
        setDirtyForUpload(false);
    }
    _sendChainFailed = false;
    // The end is announced once a chain, and only when no earlier step is still awaited. A rally
    // send begun outside sendToVehicle() finds _sendChainActive false and sends no
    // sendToVehicleFinished.
    if (_sendChainActive && !_sendGeoFence && !_sendRallyPoints) {
        _sendChainActive = false;
        emit sendToVehicleFinished(succeeded);
    }
    // deleteLater() and not delete: this runs inside a slot, perhaps with the sender's signal
    // still on the stack, so the object has to live until control is back in the event loop.
    if (_deleteWhenSendCompleted) {
        deleteLater();
    }
}

void PlanMasterController::removeAll()
{
    // While the flag is set, _updateOverallDirty() returns at once. Otherwise removing the items
    // of a part would count as an edit and mark the emptied plan as unsaved.
    _removingAll = true;
    _missionController->removeAll();
    _geoFenceController->removeAll();
    _rallyPointController->removeAll();
    _missionController->setDirty(false);
    _geoFenceController->setDirty(false);
    _rallyPointController->setDirty(false);
    _removingAll = false;
    _clearBothDirty();
    // The file names are dropped only when offline. With a vehicle connected the plan is emptied
    // but keeps its name and file, so saveToCurrent() still writes to the same place.
    if (_offline) {
        _clearPlanFileNames();
    }
    setUserSelectedManualCreation(false);
}

void PlanMasterController::removeAllFromVehicle()
{
    if (_offline) {
        qCCritical(PlanMasterControllerLog) << "PlanMasterController::removeAllFromVehicle called while offline";
    } else {
        _missionController->removeAllFromVehicle();
        if (_geoFenceController->supported()) {
            _geoFenceController->removeAllFromVehicle();
        }
        if (_rallyPointController->supported()) {
            _rallyPointController->removeAllFromVehicle();
        }
        setDirtyForUpload(false);
        _clearPlanFileNames();
    }
    setUserSelectedManualCreation(false);
}

// ---------------------------------------------------------------- state

bool PlanMasterController::containsItems() const
{
    return _missionController->containsItems() || _geoFenceController->containsItems()
           || _rallyPointController->containsItems();
}

bool PlanMasterController::syncInProgress() const
{
    return _missionController->syncInProgress() || _geoFenceController->syncInProgress()
           || _rallyPointController->syncInProgress();
}

// The first item in list order that is not ready decides, even when later ones are in a different
// unready state. An empty or null list counts as ready.
VisualMissionItem::ReadyForSaveState PlanMasterController::readyForSaveState() const
{
    QmlObjectListModel *items = _missionController->visualItems();
    for (int row = 0; items && row < items->count(); ++row) {
        const auto *item = qobject_cast<VisualMissionItem *>(items->get(row));
        if (item->readyForSaveState() != VisualMissionItem::ReadyForSave) {
            return item->readyForSaveState();
        }
    }
    return VisualMissionItem::ReadyForSave;
}

// Only ever raises the flag: a part becoming clean does not make the whole plan clean. Changes
// during a transfer are skipped, since items arriving from the vehicle are not edits by the user.
void PlanMasterController::_updateOverallDirty()
{
    if (syncInProgress() || _removingAll) {
        return;
    }
    if (_missionController->dirty() || _geoFenceController->dirty() || _rallyPointController->dirty()) {
        setDirtyForSave(true);
    }
}

void PlanMasterController::setDirtyForSave(bool dirtyForSave)
{
    if (dirtyForSave != _dirtyForSave) {
        _dirtyForSave = dirtyForSave;
        emit dirtyForSaveChanged(dirtyForSave);
    }
    // Outside the check for a change on purpose of the order of events: an edited plan is uploaded
    // but not saved, so dirtyForSave stays true while dirtyForUpload is false. The next call with
    // true changes nothing above but must still mark the upload as due. Passing false leaves
    // dirtyForUpload alone, since saving a file sends nothing to the vehicle.
    if (dirtyForSave) {
        setDirtyForUpload(true);
    }
}

void PlanMasterController::setDirtyForUpload(bool dirtyForUpload)
{
    if (dirtyForUpload != _dirtyForUpload) {
        _dirtyForUpload = dirtyForUpload;
        emit dirtyForUploadChanged(dirtyForUpload);
    }
}

void PlanMasterController::_clearBothDirty()
{
    setDirtyForSave(false);
    setDirtyForUpload(false);
}

void PlanMasterController::_updateShowCreateFromTemplate()
{
    const bool empty = !containsItems();
    // An emptied plan forgets the choice of manual creation, so the templates are offered again.
    if (empty && _userSelectedManualCreation) {
        _userSelectedManualCreation = false;
        emit userSelectedManualCreationChanged();
    }
    const bool show = empty && !_userSelectedManualCreation;
    if (show != _showCreateFromTemplate) {
        _showCreateFromTemplate = show;
        emit showCreateFromTemplateChanged();
    }
}

void PlanMasterController::setUserSelectedManualCreation(bool userSelectedManualCreation)
{
    if (userSelectedManualCreation == _userSelectedManualCreation) {
        return;
    }
    _userSelectedManualCreation = userSelectedManualCreation;
    emit userSelectedManualCreationChanged();
    // Worked out here as well because choosing manual creation adds no item, so no
    // containsItemsChanged would lead to _updateShowCreateFromTemplate(). On an empty plan, true
    // turns the template offer off and false turns it on again.
    const bool show = !containsItems() && !_userSelectedManualCreation;
    if (show != _showCreateFromTemplate) {
        _showCreateFromTemplate = show;
        emit showCreateFromTemplateChanged();
    }
}

// Offers the creators that fit the manager vehicle's class. The list object is made once and
// refilled when the class changes; for the same class it is left alone, so creators already handed
// out stay valid. In Fly view no list is made.
void PlanMasterController::_updatePlanCreatorsList()
{
    if (_flyView) {
        return;
    }
    const int vehicleClass = OBKMAVLink::vehicleClass(_managerVehicle->vehicleType());
    if (_planCreators) {
        if (vehicleClass == _planCreatorsVehicleClass) {
            return;
        }
        _planCreators->clearAndDeleteContents();
    } else {
        _planCreators = new QmlObjectListModel(this);
    }
    _planCreatorsVehicleClass = vehicleClass;
    const auto &creators = PlanHooks::hooks().planCreators;
    // Without a planCreators hook the list is simply empty.
    const QList<PlanCreator *> offered = creators ? creators(this) : QList<PlanCreator *>();
    for (PlanCreator *creator : offered) {
        // Each creator returned by the hook ends up in one of two places: in the list, whose
        // clearAndDeleteContents() deletes it at the next change of class, or deleted right here.
        if (creator->supportedVehicleClasses().contains(vehicleClass)) {
            _planCreators->append(creator);
        } else {
            delete creator;
        }
    }
    emit planCreatorsChanged(_planCreators);
}

// ---------------------------------------------------------------- plan file names

bool PlanMasterController::planFileRenamed() const
{
    // A plan without an original name, one neither loaded nor saved yet, does not count as renamed
    // whatever name it is given.
    return !_originalPlanFileName.isEmpty() && _currentPlanFileName != _originalPlanFileName;
}

void PlanMasterController::setCurrentPlanFileName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral(R"([/\\:*?"<>|])"));
    // The name is cleaned in steps whose order matters. " Survey .plan " is trimmed so that the
    // suffix is found, loses its five characters and is trimmed again to "Survey". Forbidden
    // characters go last: "a/b:c" becomes "abc". A name of nothing but such characters ends empty,
    // and saveWithCurrentName() then returns false.
    QString cleaned = name.trimmed();
    if (cleaned.endsWith(QStringLiteral(".plan"), Qt::CaseInsensitive)) {
        cleaned.chop(5);
        cleaned = cleaned.trimmed();
    }
    cleaned.remove(forbidden);
    if (cleaned == _currentPlanFileName) {
        return;
    }
    // planFileRenamed() is worked out from the two names, so its value is taken before the change
    // and compared after it, to send the signal only when it really flips.
    const bool renamed = planFileRenamed();
    _currentPlanFileName = cleaned;
    emit currentPlanFileNameChanged();
    if (renamed != planFileRenamed()) {
        emit planFileRenamedChanged();
    }
}

void PlanMasterController::_setCurrentPlanFile(const QString &path)
{
    if (path != _currentPlanFile) {
        _currentPlanFile = path;
        emit currentPlanFileChanged();
    }
}

// Gives both names the same value, so planFileRenamed() is false afterwards, and its signal is
// sent only if it was true before.
void PlanMasterController::_setBaseNames(const QString &baseName)
{
    const bool renamed = planFileRenamed();
    if (baseName != _currentPlanFileName) {
        _currentPlanFileName = baseName;
        emit currentPlanFileNameChanged();
    }
    if (baseName != _originalPlanFileName) {
        _originalPlanFileName = baseName;
        emit originalPlanFileNameChanged();
    }
    if (renamed != planFileRenamed()) {
        emit planFileRenamedChanged();
    }
}

void PlanMasterController::_clearPlanFileNames()
{
    // What was set is noted first, then everything is cleared, and only then do signals go out: a
    // handler of the first one already finds all three names empty.
    const bool renamed = planFileRenamed();
    const bool hadFile = !_currentPlanFile.isEmpty();
    const bool hadName = !_currentPlanFileName.isEmpty();
    const bool hadOriginal = !_originalPlanFileName.isEmpty();
    _currentPlanFile.clear();
    _currentPlanFileName.clear();
    _originalPlanFileName.clear();
    if (hadFile) {
        emit currentPlanFileChanged();
    }
    if (hadName) {
        emit currentPlanFileNameChanged();
    }
    if (hadOriginal) {
        emit originalPlanFileNameChanged();
    }
    if (renamed != planFileRenamed()) {
        emit planFileRenamedChanged();
    }
}

QStringList PlanMasterController::loadNameFilters() const
{
    return {tr("Supported types (*.%1 *.%2 *.%3)").arg(fileExtension(), QStringLiteral("waypoints"), QStringLiteral("txt")),
            tr("All Files (*)")};
}

QStringList PlanMasterController::saveNameFilters() const
{
    return {tr("Plan Files (*.%1)").arg(fileExtension()), tr("All Files (*)")};
}

bool PlanMasterController::saveToCurrent()
{
    // Without a current file nothing is written and the result is false, so the caller has to ask
    // for a file name.
    return !_currentPlanFile.isEmpty() && saveToFile(_currentPlanFile);
}

namespace {
// Puts the name into the directory of the current file: with "/plans/a.plan" open, the name "b"
// gives a file "b" with the plan's extension in "/plans". Before there is a current file, the save
// path from the settings is used.
QString resolvedPath(const QString &currentPlanFile, const QString &name)
{
    QString directory;
    if (!currentPlanFile.isEmpty()) {
        directory = QFileInfo(currentPlanFile).absolutePath();
    } else if (AppSettings *settings = SettingsManager::instance()->appSettings()) {
        directory = settings->missionSavePath();
    }
    return QStringLiteral("%1/%2.%3").arg(directory, name, PlanMasterController::fileExtension());
}
} // namespace

// Saving under a changed name writes a second file and leaves the old one on disk. The resolved
// path already has an extension, so saveToFile() writes to exactly the path that
// resolvedPlanFileExists() tests, and a caller can use that to ask before overwriting.
bool PlanMasterController::saveWithCurrentName()
{
    return !_currentPlanFileName.isEmpty() && saveToFile(resolvedPath(_currentPlanFile, _currentPlanFileName));
}

bool PlanMasterController::resolvedPlanFileExists() const
{
    return !_currentPlanFileName.isEmpty() && QFileInfo::exists(resolvedPath(_currentPlanFile, _currentPlanFileName));
}

// ---------------------------------------------------------------- plan files

bool PlanMasterController::saveToFile(const QString &filename)
{
    if (filename.isEmpty()) {
        return false;
    }
    const QString planFilename = withDefaultExtension(filename, fileExtension());

    const PlanHooks::Hooks &hooks = PlanHooks::hooks();
    QJsonObject plan;
    // The keys written below replace any of the same name left by beforePlanSave. afterPlanSave
    // runs when all parts are in and is the last to touch the object before it is written.
    PlanHooks::run(hooks.beforePlanSave, this, plan);
    plan[QStringLiteral("groundStation")] = QStringLiteral("Orbisk");
    plan[QStringLiteral("fileType")] = QStringLiteral("Plan");
    plan[QStringLiteral("version")] = 1;
    QJsonObject mission;
    PlanHooks::run(hooks.beforeMissionSave, this, mission);
    _missionController->save(mission);
    PlanHooks::run(hooks.afterMissionSave, this, mission);
    QJsonObject fence;
    _geoFenceController->save(fence);
    QJsonObject rally;
    _rallyPointController->save(rally);
    plan[QStringLiteral("mission")] = mission;
    plan[QStringLiteral("geoFence")] = fence;
    plan[QStringLiteral("rallyPoints")] = rally;
    PlanHooks::run(hooks.afterPlanSave, this, plan);

    // Written beside the old file and put in its place only once complete: a failed write
    // keeps the old plan.
    QSaveFile file(planFilename);
    const QByteArray text = QJsonDocument(plan).toJson(QJsonDocument::Indented);
    // Unbuffered: a short write (a full disk) shows at once, before the file is put in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered) || file.write(text) != text.size()
        || file.error() != QFileDevice::NoError || !file.commit()) {
        // Read before cancelWriting(), which puts an error text of its own in place of the real
        // cause.
        const QString reason = file.errorString();
        file.cancelWriting();
        showAppMessage(tr("Plan save error %1 : %2").arg(filename, reason));
        return false;
    }

    // Reached only after the commit, so a failed save changes neither the names nor the dirty
    // flag. Only dirtyForSave is cleared, as the vehicle may still hold another plan.
    // "area.north.plan" gives the base name "area.north".
    _setCurrentPlanFile(planFilename);
    _setBaseNames(QFileInfo(planFilename).completeBaseName());
    setDirtyForSave(false);
    return true;
}

void PlanMasterController::loadFromFile(const QString &filename)
{
    if (filename.isEmpty()) {
        return;
    }
    const QString errorFrame = tr("Error loading Plan file (%1). %2");
    QFile file(filename);
    // Never as text: a compressed plan holds carriage-return bytes that a text read would drop.
    if (!file.open(QIODevice::ReadOnly)) {
        showAppMessage(errorFrame.arg(filename, file.errorString() + QLatin1Char(' ') + filename));
        return;
    }
    // The suffix alone picks the reader: "waypoints" and "txt" go to the line-based one,
    // everything else, no suffix included, to the JSON one.
    const QString suffix = QFileInfo(filename).suffix();
    QString errorString;
    bool loaded = false;
    if (!PlanFileCheck::checkFileSize(file.size(), errorString)) {
        // Refused before a byte is read: nothing of the plan on screen changes.
    } else if (suffix == QLatin1String("waypoints") || suffix == QLatin1String("txt")) {
        QTextStream stream(&file);
        loaded = _loadLegacyPlan(stream, errorString);
    } else {
        loaded = _loadJsonPlan(file.readAll(), errorString);
    }
    if (!loaded) {
        // A reader that fails without giving a text ends the load with no message.
        if (!errorString.isEmpty()) {
            showAppMessage(errorFrame.arg(filename, errorString));
        }
        return;
    }
    _setPlanFileNamesAfterLoad(filename);
}

// Works in two stages. All checks up to the first load() leave the plan on screen and its file
// names untouched; after that the controllers take over their parts one by one.
bool PlanMasterController::_loadJsonPlan(const QByteArray &bytes, QString &errorString)
{
    QByteArray content;
    QJsonDocument document;
    if (!PlanFileCheck::expand(bytes, content, errorString) || !JsonParsing::parseJsonData(content, document, errorString)
        || !PlanFileCheck::checkPlan(document.object(), errorString)) {
        return false;
    }
    QJsonObject plan = document.object();
    const PlanHooks::Hooks &hooks = PlanHooks::hooks();
    // The hook gets its own copy of the object and runs before the keys are validated, so whatever
    // it changes is validated too. PlanFileCheck::checkPlan() has seen only what the file held.
    PlanHooks::run(hooks.beforePlanLoad, this, plan);

    int version = 0;
    // groundStation has to be there as a string, but its value is not compared here: a plan
    // written by another program is not refused for its name.
    if (!JsonParsing::validateKeys(plan, {{"groundStation", QJsonValue::String, true}}, errorString)
        || !JsonParsing::validateFileTypeAndVersion(plan, QStringLiteral("Plan"), version, errorString)
        || !JsonParsing::validateKeys(plan,
                                      {{"mission", QJsonValue::Object, true},
                                       {"geoFence", QJsonValue::Object, true},
                                       {"rallyPoints", QJsonValue::Object, true}},
                                      errorString)) {
        return false;
    }
    // From here on a failure may leave a plan on screen that no longer matches the file it came
    // from. The file names are cleared with it, so that saveToCurrent() cannot write that mixture
    // over the old file.
    if (!_missionController->load(plan.value(QStringLiteral("mission")).toObject(), errorString)) {
        _clearPlanFileNames();
        return false;
    }
    if (!_geoFenceController->load(plan.value(QStringLiteral("geoFence")).toObject(), errorString)
        || !_rallyPointController->load(plan.value(QStringLiteral("rallyPoints")).toObject(), errorString)) {
        _clearPlanFileNames();
        return false;
    }
    PlanHooks::run(hooks.afterPlanLoad, this, plan);
    return true;
}

bool PlanMasterController::_loadLegacyPlan(QTextStream &stream, QString &errorString)
{
    _missionController->setGlobalAltitudeFrame(MissionController::AltitudeFrameMixed);
    // Every way out with an error goes through here, so that the message has the same form and the
    // file names are cleared.
    const auto fail = [this, &errorString](const QString &detail) {
        errorString = MissionController::tr("Mission: %1").arg(detail);
        _clearPlanFileNames();
        return false;
    };

    const QStringList header = stream.readLine().split(QLatin1Char(' '));
    const QStringList magic = QString::fromLatin1(legacyFileMagic).split(QLatin1Char(' '));
    // The first line must be three words split by single spaces: the two of legacyFileMagic and
    // the version, 110 or 120. An empty file gives one empty word and is refused by the count.
    if (header.count() != 3 || header.at(0) != magic.at(0) || header.at(1) != magic.at(1)
        || (header.at(2) != QLatin1String("110") && header.at(2) != QLatin1String("120"))) {
        return fail(tr("The mission file is not compatible with this version of %1.")
                        .arg(QCoreApplication::applicationName()));
    }
    const bool version110 = header.at(2) == QLatin1String("110");

    auto *items = new QmlObjectListModel(_missionController);
    // The settings item comes first and takes row 0, so the file's items start at row 1; the jump
    // correction below relies on that. Until the list is adopted at the end, each failure has to
    // delete both its contents and the list itself.
    MissionSettingsItem *settingsItem = _missionController->_addMissionSettings(items);
    // Counted before any item is built, and refused at the first line too many: a file of
    // nothing but line ends takes far more memory as lines than as bytes.
    QStringList lines;
    QString refusal;
    while (!stream.atEnd()) {
        lines.append(stream.readLine());
        if (!PlanFileCheck::checkLegacyItemCount(int(lines.size()), refusal)) {
            items->clearAndDeleteContents();
            delete items;
            return fail(refusal);
        }
    }
    bool firstItemLine = true;
    int itemLines = 0;
    // A reference that is not const, because QTextStream takes a pointer to a modifiable string
    // even for reading.
    for (QString &text : lines) {
        ++itemLines;
        QTextStream lineStream(&text, QIODevice::ReadOnly);
        auto *item = new SimpleMissionItem(this, _flyView, true);
        if (!item->load(lineStream)) {
            // This item is not in the list yet, so clearAndDeleteContents() would miss it and it
            // is deleted on its own.
            delete item;
            items->clearAndDeleteContents();
            delete items;
            return fail(tr("The mission file is corrupted."));
        }
        const MissionItem &line = item->missionItem();
        // Checked before the line's values are used for a coordinate or an item. itemLines counts
        // from 1, without the header line.
        if (!PlanFileCheck::checkLegacyItem(itemLines, line.command(), line.frame(), line.param5(), line.param6(),
                                            line.param7(), refusal)) {
            delete item;
            items->clearAndDeleteContents();
            delete items;
            return fail(refusal);
        }
        // In version 110 the first line is the home position and no item of the mission: param5
        // and param6 become latitude and longitude of the settings item, and the line's own item
        // is dropped. If either is NaN, an invalid coordinate is set instead. In version 120 the
        // first line is an ordinary item.
        if (version110 && firstItemLine) {
            const double latitude = item->missionItem().param5();
            const double longitude = item->missionItem().param6();
            settingsItem->setCoordinate(std::isnan(latitude) || std::isnan(longitude)
                                            ? QGeoCoordinate()
                                            : QGeoCoordinate(latitude, longitude));
            delete item;
        } else if (TakeoffMissionItem::isTakeoffCommand(item->command())) {
            // A takeoff needs its own item type, which is also given the settings item. The item
            // that read the line is the source for it and may be deleted only afterwards.
            items->append(new TakeoffMissionItem(item->missionItem(), this, _flyView, settingsItem, true));
            delete item;
        } else {
            items->append(item);
        }
        firstItemLine = false;
    }
    // MAV_CMD_DO_JUMP holds the number of its target in param1. A version 120 file has no home
    // line, so the settings item in row 0 moves each item up by one and a jump to 3 has to become
    // a jump to 4. In version 110 the home line already took number 0, and its numbers fit as they
    // are.
    if (!version110) {
        for (int row = 1; row < items->count(); ++row) {
            auto *jump = qobject_cast<SimpleMissionItem *>(items->get(row));
            if (jump && jump->command() == MAV_CMD_DO_JUMP) {
                jump->missionItem().setParam1(int(jump->missionItem().param1()) + 1);
            }
        }
    }
    // Hands the finished list to the mission controller, so it must not be deleted here any more.
    // Since this comes last, a line refused above has not replaced the mission's items.
    _missionController->_adoptLoadedItems(items);
    return true;
}

void PlanMasterController::_setPlanFileNamesAfterLoad(const QString &filename)
{
    const QFileInfo info(filename);
    // The file remembered is always a plan file, also after a legacy load: "/data/route.txt"
    // becomes "route" with the plan's extension in "/data". A later saveToCurrent() then writes
    // beside the legacy file and not over it.
    const QString planFile =
        QStringLiteral("%1/%2.%3").arg(info.absolutePath(), info.completeBaseName(), fileExtension());
    const bool renamed = planFileRenamed();
    _currentPlanFile = planFile;
    if (info.completeBaseName() != _currentPlanFileName) {
        _currentPlanFileName = info.completeBaseName();
        emit currentPlanFileNameChanged();
    }
    if (info.completeBaseName() != _originalPlanFileName) {
        _originalPlanFileName = info.completeBaseName();
        emit originalPlanFileNameChanged();
    }
    // The plan now equals its file but has not been sent to a vehicle, so only the upload is due.
    // dirtyForSave goes first; changes made while loading may have raised it.
    setDirtyForSave(false);
    setDirtyForUpload(true);
    // Sent without a check, so loading the same file again also reaches the handlers.
    emit currentPlanFileChanged();
    if (renamed != planFileRenamed()) {
        emit planFileRenamedChanged();
    }
}

// ---------------------------------------------------------------- archives and KML

void PlanMasterController::loadFromArchive(const QString &archivePath)
{
    if (archivePath.isEmpty()) {
        return;
    }
    if (!QFileInfo::exists(archivePath)) {
        showAppMessage(tr("Archive file not found: %1").arg(archivePath));
        return;
    }
    if (!OBKCompression::isArchiveFormat(OBKCompression::detectFormat(archivePath))) {
        showAppMessage(tr("Not a supported archive format: %1").arg(archivePath));
        return;
    }
    // A private directory of a random name (mode 0700): no other user can plant it beforehand.
    auto directory = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/obk_plan_XXXXXX"));
    if (!directory->isValid()) {
        showAppMessage(tr("Could not create temporary directory"));
        return;
    }
    directory->setAutoRemove(true);
    const QString path = directory->path();
    // Has to be set before the extraction starts: _handleExtractionFinished() returns at once when
    // it finds no directory.
    _extractionDir = std::move(directory);
    // The job is made once and reused, so its signal is connected once and the handler runs a
    // single time for each extraction.
    if (!_extractionJob) {
        _extractionJob = new OBKCompressionJob(this);
        (void) connect(_extractionJob, &OBKCompressionJob::finished, this,
                       &PlanMasterController::_handleExtractionFinished);
    }
    _extractionJob->extractArchive(archivePath, path, kMaxArchiveBytes);
}

void PlanMasterController::_handleExtractionFinished(bool success)
{
    // Taken over into a local variable, so the directory and all that was unpacked are removed on
    // every way out. The plan is read completely within loadFromFile(), so nothing needs the files
    // after that.
    std::unique_ptr<QTemporaryDir> directory = std::move(_extractionDir);
    if (!directory) {
        return;
    }
    if (!success) {
        showAppMessage(tr("Failed to extract plan archive: %1")
                           .arg(_extractionJob ? _extractionJob->errorString() : tr("Extraction failed")));
        return;
    }
    QString planPath;
    // Links are never followed: the plan must be a file inside the extracted tree.
    QDirIterator it(directory->path(), {QStringLiteral("*.%1").arg(fileExtension())}, QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // Only the first match is loaded. QDirIterator does not sort, so with several plans in an
    // archive it is not settled which one that is.
    if (it.hasNext()) {
        planPath = it.next();
    }
    if (planPath.isEmpty()) {
        showAppMessage(tr("No plan file found in archive"));
        return;
    }
    qCDebug(PlanMasterControllerLog) << "Found plan file in archive:" << planPath;
    // Noted before the load: a plan refused by the early checks leaves _currentPlanFile alone, and
    // the user's open file then stays the current one. After a successful load the path points
    // into the temporary directory and is cleared, so saveToCurrent() returns false and does not
    // write there.
    const QString previousFile = _currentPlanFile;
    loadFromFile(planPath);
    // The extracted file goes with its directory: the name stays, the file does not.
    if (_currentPlanFile != previousFile || _currentPlanFile.startsWith(directory->path())) {
        _setCurrentPlanFile(QString());
    }
}

// Exports the mission only; fence and rally points are not added to the document. An export is no
// save: the file names and the dirty flags stay as they are.
void PlanMasterController::saveToKml(const QString &filename)
{
    if (filename.isEmpty()) {
        return;
    }
    const QString kmlFilename = withDefaultExtension(filename, kmlFileExtension());
    QSaveFile file(kmlFilename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        showAppMessage(tr("KML save error %1 : %2").arg(filename, file.errorString()));
        return;
    }
    KMLPlanDocument document;
    // Owns the mission items made by the conversion and deletes them when the function returns, so
    // they may be used only up to then.
    QObject parent;
    QList<MissionItem *> items;
    QmlObjectListModel *visualItems = _missionController->visualItems();
    (void) MissionController::_convertToMissionItems(visualItems, items, &parent);
    document.addMission(_controllerVehicle, visualItems, items);
    const QByteArray text = document.toByteArray(1);
    // If any of these fails, the file is not committed, and QSaveFile drops what was written and
    // leaves an existing file of that name as it was.
    if (file.write(text) != text.size() || file.error() != QFileDevice::NoError || !file.commit()) {
        showAppMessage(tr("KML save error %1 : %2").arg(filename, file.errorString()));
    }
}

// Plan view and Fly view each make their own plan; its parts are reached through it.
static void obkRegisterPlanMasterControllerQmlTypes()
{
    const QString reason = QStringLiteral("Reached through its plan master controller");
    qmlRegisterType<PlanMasterController>("OBK", 1, 0, "PlanMasterController");
    qmlRegisterUncreatableType<MissionController>("OBK", 1, 0, "MissionController", reason);
    qmlRegisterUncreatableType<PlanCreator>("OBK", 1, 0, "PlanCreator", reason);
}
// Runs when the application object is created, so the types are known before any QML loaded after
// that asks for them.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterPlanMasterControllerQmlTypes)
