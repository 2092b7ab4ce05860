/*
 * Keeps a mission plan as a list whose row 0 holds home, and turns edits, plan files and vehicle
 * downloads into that list. An edit goes through _recalcAllWithHint, which renumbers and regroups
 * the items and queues a rebuild of the legs; that rebuild queues the flight status pass, which
 * works out distances, times, altitudes and battery needs. A whole new list goes in through
 * _swapVisualItemList and must then go through _initAllVisualItems, which makes the connections.
 * start() has to run first, since it adds the home row. The legs, the selection state and the tree
 * all mirror the same list.
 */
#include "MissionController.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/MissionSettingsItem.h"
#include "MissionManager/PlanFileCheck.h"
#include "MissionManager/PlanHooks.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPointController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "MissionManager/SpeedSection.h"
#include "MissionManager/SurveyComplexItem.h"
#include "MissionManager/CorridorScanComplexItem.h"
#include "MissionManager/StructureScanComplexItem.h"
#include "MissionManager/FixedWingLandingComplexItem.h"
#include "MissionManager/VTOLLandingComplexItem.h"
#include "MissionManager/TakeoffMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "QmlControls/QmlObjectTreeModel.h"
#include "Settings/AppSettings.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKCompressedSignals.h"
#include "Utilities/Parsing/GeoJsonHelper.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleSupports.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QVarLengthArray>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

OBK_LOGGING_CATEGORY(MissionControllerLog, "PlanManager.MissionController")

namespace {
// The bounding cube and departure point are worked out this long after the last change: each
// change restarts the single-shot timer, so a steady run of edits keeps putting _updateTimeout
// off.
constexpr int kUpdateTimeoutMsecs = 5000;
constexpr int kListDeleteDelayMsecs = 1000;
// Offsets in metres and angles in degrees up to this size count as zero, so a transform that asks
// for nothing does not touch the items or mark the plan unsaved.
constexpr double kTransformEpsilon = 1e-12;
// Planned home is placed this far north of the first coordinate of a new plan.
constexpr double kHomeOffsetMeters = 30.0;
// Arrows on a straight run of simple legs: one on every sixth.
constexpr int kLinesPerArrow = 5;

// True for a command that points the vehicle at a place. The general command MAV_CMD_DO_SET_ROI
// does so only in its location mode, held in the first parameter; in a mode other than location or
// none it neither starts nor ends a region, so the walks that track one keep their state.
bool startsROI(const SimpleMissionItem *item)
{
    const int command = item->command();
    return command == MAV_CMD_DO_SET_ROI_LOCATION || command == MAV_CMD_DO_SET_ROI_WPNEXT_OFFSET
           || (command == MAV_CMD_DO_SET_ROI && int(item->missionItem().param1()) == MAV_ROI_LOCATION);
}

// The counterpart of startsROI. Callers ask it only while a region is active, so a cancel with
// nothing to cancel has no effect.
bool endsROI(const SimpleMissionItem *item)
{
    const int command = item->command();
    return command == MAV_CMD_DO_SET_ROI_NONE
           || (command == MAV_CMD_DO_SET_ROI && int(item->missionItem().param1()) == MAV_ROI_NONE);
}

// NaN stands for "not specified" in the item values tested here. Infinity passes as a number, so a
// division by zero has to be caught with std::isfinite instead.
bool isNumber(double value)
{
    return !std::isnan(value);
}

// Null until the settings are made (views tested without them): their values read as defaults.
AppSettings *appSettings()
{
    const SettingsManager *manager = SettingsManager::instance();
    return manager ? manager->appSettings() : nullptr;
}

PlanViewSettings *planViewSettings()
{
    const SettingsManager *manager = SettingsManager::instance();
    return manager ? manager->planViewSettings() : nullptr;
}

// Reads a switch through a pointer to its getter, such as
// &PlanViewSettings::takeoffItemNotRequired. Without settings the answer is false, so callers must
// phrase their test so that false is the default behaviour.
bool planViewFlag(Fact *(PlanViewSettings::*fact)())
{
    PlanViewSettings *settings = planViewSettings();
    return settings && (settings->*fact)()->rawValue().toBool();
}

// The fallback is used only while there are no settings at all. Callers that divide by the result
// pass 0 and then drop the infinite or NaN quotient, so a missing speed adds no time.
double appValue(Fact *(AppSettings::*fact)(), double fallback)
{
    AppSettings *settings = appSettings();
    return settings ? (settings->*fact)()->rawValue().toDouble() : fallback;
}
} // namespace

// The list starts empty; start() adds the home item. Many methods here read row 0 or _settingsItem
// without a check, so they may run only after that. The vehicle the plan is made for is taken from
// the master controller at this point, and it is needed at once by _resetFlightStatus below.
MissionController::MissionController(PlanMasterController *masterController, QObject *parent)
    : PlanElementController(masterController, parent)
    , _controllerVehicle(masterController->controllerVehicle())
    , _visualItems(new QmlObjectListModel(this))
    , _visualItemsTree(new QmlObjectTreeModel(this))
    , _simpleFlightPathSegments(new QmlObjectListModel(this))
    , _directionArrows(new QmlObjectListModel(this))
    , _updateTimer(new OBKTimer(this))
{
    // Gives the status record its speeds and battery data before a view can read it. It comes
    // ahead of the connections below, so the change signals it emits do not set off a terrain
    // profile rebuild for a plan that has no items yet.
    _resetFlightStatus();
    // First of all that follows home: a relative altitude moves with it. One walk over the plan's
    // simple items instead of a connection from each of them.
    (void) connect(this, &MissionController::plannedHomePositionChanged, this,
                   &MissionController::_tellItemsHomeMoved);
    // Single shot, so that start() on a running timer only moves its end: one _updateTimeout
    // follows a whole series of changes.
    _updateTimer->setSingleShot(true);
    (void) connect(_updateTimer, &OBKTimer::timeout, this, &MissionController::_updateTimeout);
    // Both settings decide what the Plan view offers to insert, so a change ends in
    // _recalcPlanViewState; the second gets there through multipleLandPatternsAllowedChanged,
    // which a change of manager vehicle also emits.
    if (PlanViewSettings *planView = planViewSettings()) {
        (void) connect(planView->takeoffItemNotRequired(), &Fact::rawValueChanged, this,
                       &MissionController::_recalcPlanViewState);
        (void) connect(planView->allowMultipleLandingPatterns(), &Fact::rawValueChanged, this,
                       &MissionController::multipleLandPatternsAllowedChanged);
    }
    (void) connect(masterController, &PlanMasterController::managerVehicleChanged, this,
                   &MissionController::multipleLandPatternsAllowedChanged);
    (void) connect(this, &MissionController::multipleLandPatternsAllowedChanged, this,
                   &MissionController::_recalcPlanViewState);
    (void) connect(this, &MissionController::homePositionSetChanged, this, &MissionController::_recalcPlanViewState);
    (void) connect(this, &MissionController::missionPlannedDistanceChanged, this,
                   &MissionController::recalcTerrainProfile);
    // A burst of edits is one rebuild once control is back in the event loop.
    (void) connect(this, &MissionController::_recalcMissionFlightStatusSignal, this, [this] {
        // The flag holds the number of queued calls at one for however many signals arrive. The
        // called method clears it as its first step, so a change signalled while it runs queues
        // another pass rather than being lost.
        if (!_recalcStatusQueued) {
            _recalcStatusQueued = true;
            QMetaObject::invokeMethod(this, &MissionController::_recalcMissionFlightStatus, Qt::QueuedConnection);
        }
    });
    (void) connect(this, &MissionController::_recalcFlightPathSegmentsSignal, this, [this] {
        // Works as above for the legs, with a flag of its own: a leg rebuild emits the status
        // signal at its end, and sharing one flag would let either rebuild suppress the other.
        if (!_recalcSegmentsQueued) {
            _recalcSegmentsQueued = true;
            QMetaObject::invokeMethod(this, &MissionController::_recalcFlightPathSegments, Qt::QueuedConnection);
        }
    });
    // A static local is initialised once per process, so the signal is registered a single time
    // even when several controllers are made, as for the Fly and Plan views.
    static const bool registered = [] {
        OBKCompressedSignals::add(QMetaMethod::fromSignal(&MissionController::recalcTerrainProfile));
        return true;
    }();
    Q_UNUSED(registered)
}

MissionController::~MissionController()
{
    // The table holds bare pointers. The segments are children of this controller, so QObject
    // deletes them; deleting them here as well is not needed.
    _segmentsByItemPair.clear();
    // Before the placeholders it shows.
    delete _visualItemsTree;
    // Cleared so that code still reached during the rest of the teardown finds null and not a
    // deleted model.
    _visualItemsTree = nullptr;
}

// ---------------------------------------------------------------- start and manager vehicle

void MissionController::start(bool flyView)
{
    // The order matters. The tree's groups must exist before _initAllVisualItems fills the mission
    // group, and the home row must be in the list before that method looks for it at row 0.
    qCDebug(MissionControllerLog) << "start flyView" << flyView;
    PlanElementController::start(flyView);
    _buildPlanTree();
    _addMissionSettings(_visualItems);
    _initAllVisualItems();
    // The rally points belong to another controller and are only mirrored in the tree.
    // Qt::UniqueConnection keeps a second start() from connecting twice, which would add each
    // point to the tree twice.
    if (QmlObjectListModel *points = _rallyPoints()) {
        (void) connect(points, &QAbstractItemModel::rowsInserted, this, &MissionController::_syncTreeRallyPointsInserted, Qt::UniqueConnection);
        (void) connect(points, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                       &MissionController::_syncTreeRallyPointsAboutToBeRemoved, Qt::UniqueConnection);
        (void) connect(points, &QAbstractItemModel::rowsRemoved, this, &MissionController::_syncTreeRallyPointsRemoved, Qt::UniqueConnection);
        (void) connect(points, &QAbstractItemModel::modelReset, this, &MissionController::_syncTreeRallyPointsReset, Qt::UniqueConnection);
    }
    // Points that were there before the connections were made gave no signal, so the group is
    // filled from scratch once. With no points it receives its header.
    _syncTreeRallyPointsReset();
}

// ---------------------------------------------------------------- plan tree

void MissionController::_buildPlanTree()
{
    // One row per top-level group of the tree. A null leaf marks the two groups whose children
    // come from a list, the mission items and the rally points; the others get one fixed child
    // that stands for an editor or an info panel.
    struct Group {
        QObject *group;
        QString title;
        const char *nodeType;
        QObject *leaf;
        const char *leafType;
    };
    const Group groups[] = {
        {&_planFileGroup, tr("Plan Info"), "planFileGroup", &_planFileInfo, "planFileInfo"},
        {&_defaultsGroup, tr("Defaults"), "defaultsGroup", &_defaultsInfo, "defaultsInfo"},
        {&_missionGroup, tr("Mission Items"), "missionGroup", nullptr, nullptr},
        {&_fenceGroup, tr("GeoFence"), "fenceGroup", &_fenceEditor, "fenceEditor"},
        {&_rallyGroup, tr("Rally Points"), "rallyGroup", nullptr, nullptr},
        {&_transformGroup, tr("Transform"), "transformGroup", &_transformEditor, "transformEditor"},
    };
    // Wrapped in one reset, so that a view rebuilds once and does not see a half-built tree.
    _visualItemsTree->beginResetModel();
    _visualItemsTree->clear();
    for (const Group &group : groups) {
        // The group objects carry no data of their own; the title travels as the object name. For
        // the leaves the object name is the untranslated node type.
        group.group->setObjectName(group.title);
        const QModelIndex groupIndex =
            _visualItemsTree->appendItem(group.group, QModelIndex(), QString::fromLatin1(group.nodeType));
        if (group.leaf) {
            group.leaf->setObjectName(QString::fromLatin1(group.leafType));
            (void) _visualItemsTree->appendItem(group.leaf, groupIndex, QString::fromLatin1(group.leafType));
        }
    }
    _visualItemsTree->endResetModel();
    // Looked up after the reset has ended, because a model reset invalidates indexes handed out
    // before it. The sync methods below use these as parents, so they have to be renewed whenever
    // the tree is built again.
    _planFileGroupIndex = _visualItemsTree->indexForObject(&_planFileGroup);
    _defaultsGroupIndex = _visualItemsTree->indexForObject(&_defaultsGroup);
    _missionGroupIndex = _visualItemsTree->indexForObject(&_missionGroup);
    _fenceGroupIndex = _visualItemsTree->indexForObject(&_fenceGroup);
    _rallyGroupIndex = _visualItemsTree->indexForObject(&_rallyGroup);
    _transformGroupIndex = _visualItemsTree->indexForObject(&_transformGroup);
}

QmlObjectListModel *MissionController::_rallyPoints() const
{
    // Null when there is no master controller or no rally controller; the callers treat that like
    // an empty list.
    RallyPointController *rally = _masterController ? _masterController->rallyPointController() : nullptr;
    return rally ? rally->points() : nullptr;
}

void MissionController::_syncTreeMissionItemsInserted(const QModelIndex &, int first, int last)
{
    // Row n of the list is row n of the mission group, home included. Going upward keeps that true
    // at each step: for rows 2 to 4 the tree already has rows 0 to 3 when row 3 has been placed
    // and row 4 is next.
    for (int row = first; row <= last; ++row) {
        if (auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row))) {
            (void) _visualItemsTree->insertItem(row, item, _missionGroupIndex, QStringLiteral("missionItem"));
        }
    }
}

void MissionController::_syncTreeMissionItemsAboutToBeRemoved(const QModelIndex &, int first, int last)
{
    // Goes from the last row down because each removal shifts the rows after it. Removing rows 2
    // to 4 upward would take row 2, then the old row 4 now standing at 3, and leave the old row 3
    // behind. It runs before the list drops the items, while both still have the same rows.
    for (int row = last; row >= first; --row) {
        (void) _visualItemsTree->removeItem(_visualItemsTree->index(row, 0, _missionGroupIndex));
    }
}

void MissionController::_syncTreeMissionItemsReset()
{
    // Used where single row signals cannot describe the change: after a reset of the list, and
    // when a new list has been put in place with its rows already in it.
    _visualItemsTree->removeChildren(_missionGroupIndex);
    for (int row = 0; row < _visualItems->count(); ++row) {
        (void) _visualItemsTree->appendItem(_visualItems->objectAt(row), _missionGroupIndex,
                                            QStringLiteral("missionItem"));
    }
}

void MissionController::_appendRallyHeader()
{
    // The header stands in for the points while there are none, so the group is not empty. It must
    // not be present together with points, or the tree's rows would no longer match theirs.
    _rallyHeader.setObjectName(QStringLiteral("rallyHeader"));
    (void) _visualItemsTree->appendItem(&_rallyHeader, _rallyGroupIndex, QStringLiteral("rallyHeader"));
}

void MissionController::_syncTreeRallyPointsInserted(const QModelIndex &, int first, int last)
{
    // Called after the points list has grown, so the objects can be read at their new rows.
    QmlObjectListModel *points = _rallyPoints();
    if (!points) {
        return;
    }
    // A single child at this moment is either the header or the one point that was there before,
    // so the node type is checked before it is removed. The removal comes before the insertion
    // below; otherwise the first point would share the group with the header and later removals
    // would hit the wrong row.
    if (first == 0 && _visualItemsTree->rowCount(_rallyGroupIndex) == 1) {
        const QModelIndex only = _visualItemsTree->index(0, 0, _rallyGroupIndex);
        if (_visualItemsTree->data(only, QmlObjectTreeModel::NodeTypeRole).toString() == QLatin1String("rallyHeader")) {
            (void) _visualItemsTree->removeItem(only);
        }
    }
    for (int row = first; row <= last; ++row) {
        (void) _visualItemsTree->insertItem(row, points->objectAt(row), _rallyGroupIndex, QStringLiteral("rallyItem"));
    }
}

void MissionController::_syncTreeRallyPointsAboutToBeRemoved(const QModelIndex &, int first, int last)
{
    // Downward, as for the mission items, so that the rows still to be removed keep their numbers.
    for (int row = last; row >= first; --row) {
        (void) _visualItemsTree->removeItem(_visualItemsTree->index(row, 0, _rallyGroupIndex));
    }
}

void MissionController::_syncTreeRallyPointsRemoved(const QModelIndex &, int, int)
{
    // Handled after the removal, not before it, because only then does the count tell whether the
    // last point has gone.
    QmlObjectListModel *points = _rallyPoints();
    if (!points || points->count() == 0) {
        _appendRallyHeader();
    }
}

void MissionController::_syncTreeRallyPointsReset()
{
    // Removing the children also takes out an old header, so the header appended below is the only
    // one.
    _visualItemsTree->removeChildren(_rallyGroupIndex);
    QmlObjectListModel *points = _rallyPoints();
    if (!points || points->count() == 0) {
        _appendRallyHeader();
        return;
    }
    for (int row = 0; row < points->count(); ++row) {
        (void) _visualItemsTree->appendItem(points->objectAt(row), _rallyGroupIndex, QStringLiteral("rallyItem"));
    }
}

void MissionController::_managerVehicleChanged(Vehicle *managerVehicle)
{
    // Drops the connections to the previous vehicle and its mission manager first. Otherwise a
    // download or progress report from a vehicle no longer managed would still change this plan.
    if (_managerVehicle) {
        if (_missionManager) {
            (void) disconnect(_missionManager, nullptr, this, nullptr);
        }
        (void) disconnect(_managerVehicle, nullptr, this, nullptr);
        _missionManager = nullptr;
    }
    PlanElementController::_managerVehicleChanged(managerVehicle);
    // With no vehicle the method stops after the detach. _missionManager is then null, which makes
    // syncInProgress() false and currentMissionIndex() -1.
    if (!managerVehicle) {
        qWarning() << "MissionController::managerVehicleChanged managerVehicle=NULL";
        return;
    }
    _missionManager = managerVehicle->missionManager();
    _bindPlanManager(_missionManager);
    (void) connect(_missionManager, &MissionManager::newMissionItemsAvailable, this,
                   &MissionController::_newMissionItemsAvailableFromVehicle);
    (void) connect(_missionManager, &MissionManager::progressPctChanged, this, &MissionController::_progressPctChanged);
    (void) connect(_missionManager, &MissionManager::currentIndexChanged, this,
                   &MissionController::_currentMissionIndexChanged);
    (void) connect(_missionManager, &MissionManager::lastCurrentIndexChanged, this,
                   &MissionController::resumeMissionIndexChanged);
    (void) connect(_missionManager, &MissionManager::resumeMissionReady, this, &MissionController::resumeMissionReady);
    (void) connect(_missionManager, &MissionManager::resumeMissionUploadFail, this,
                   &MissionController::resumeMissionUploadFail);
    (void) connect(managerVehicle, &Vehicle::defaultCruiseSpeedChanged, this,
                   &MissionController::_recalcMissionFlightStatusSignal);
    (void) connect(managerVehicle, &Vehicle::defaultHoverSpeedChanged, this,
                   &MissionController::_recalcMissionFlightStatusSignal);
    (void) connect(managerVehicle, &Vehicle::vehicleTypeChanged, this, &MissionController::complexMissionItemsChanged);
    (void) connect(managerVehicle, &Vehicle::homePositionChanged, this, &MissionController::_takeManagerVehicleHome);
    // The patterns on offer and the resume index depend on the vehicle, so both are announced
    // although neither object has changed by itself.
    emit complexMissionItemsChanged();
    emit resumeMissionIndexChanged();
    // The new vehicle may already know its home, and homePositionChanged would then not come to
    // report it.
    _takeManagerVehicleHome();
}

// An empty Plan view plan without a home of its own starts at the connected vehicle's home. The
// vehicle's plan, read as it connects, often comes before its home is known (ArduPilot sends its
// home item as 0, 0 until its position estimate has an origin, PX4 sends none): the planned home
// then stayed unset, at 0 m above sea level, while the vehicle stood at its home. A home set by
// the operator, a plan file or the plan's items is never moved.
void MissionController::_takeManagerVehicleHome()
{
    // Count 1 means that only the home row exists. The check of the coordinate also makes repeated
    // calls harmless: once home is set, later changes of the vehicle's home do not move it.
    if (_flyView || _masterController->offline() || !_settingsItem || !_visualItems || _visualItems->count() != 1
        || _settingsItem->coordinate().isValid()) {
        return;
    }
    Vehicle *vehicle = _masterController->managerVehicle();
    const QGeoCoordinate home = vehicle ? vehicle->homePosition() : QGeoCoordinate();
    if (!home.isValid()) {
        return;
    }
    qCDebug(MissionControllerLog) << "planned home from the vehicle's home" << home;
    _settingsItem->setCoordinate(home);
    // The altitude has a field of its own besides the coordinate. A position without a height has
    // NaN here, and the field then keeps the value it has.
    if (!std::isnan(home.altitude())) {
        _settingsItem->plannedHomePositionAltitude()->setRawValue(home.altitude());
    }
}

// ---------------------------------------------------------------- the list

MissionSettingsItem *MissionController::_addMissionSettings(QmlObjectListModel *visualItems)
{
    qCDebug(MissionControllerLog) << "_addMissionSettings";
    // Puts home at row 0, the place the rest of the code expects it. _settingsItem follows only
    // when the list is the one on show, so a list still being prepared does not redirect it.
    auto *settingsItem = new MissionSettingsItem(_masterController, _flyView);
    visualItems->insert(0, settingsItem);
    if (visualItems == _visualItems) {
        _settingsItem = settingsItem;
    }
    return settingsItem;
}

void MissionController::_initAllVisualItems()
{
    // Connects a list that has just been put in place and brings all derived state up to date. It
    // is meant to run once per list: most connections below are not unique, so a second run on the
    // same items would call each handler twice. Without a home item at row 0 it gives up before
    // connecting anything.
    if (!_settingsItem) {
        _settingsItem = qobject_cast<MissionSettingsItem *>(_visualItems->objectAt(0));
        if (!_settingsItem) {
            qWarning() << "First item not MissionSettingsItem";
            return;
        }
    }
    (void) connect(_settingsItem, &VisualMissionItem::coordinateChanged, this,
                   &MissionController::_recalcMissionFlightStatus);
    (void) connect(_settingsItem, &VisualMissionItem::coordinateChanged, this,
                   &MissionController::plannedHomePositionChanged);
    (void) connect(_settingsItem, &VisualMissionItem::coordinateChanged, this,
                   &MissionController::homePositionSetChanged);

    // With several takeoff items the last one in the list becomes the takeoff item; with none,
    // null is passed on and an earlier one is forgotten.
    TakeoffMissionItem *takeoff = nullptr;
    for (int row = 0; row < _visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        _initVisualItem(item);
        if (auto *found = qobject_cast<TakeoffMissionItem *>(item)) {
            takeoff = found;
        }
    }
    _setTakeoffMissionItem(takeoff);
    // Runs before the list's dirty and count signals are connected, so the numbering and grouping
    // done here are not reported as edits of the plan. The leg rebuild it asks for is queued and
    // comes after this method has returned.
    _recalcAllWithHint(QGeoCoordinate());

    (void) connect(_visualItems, &QmlObjectListModel::dirtyChanged, this, &MissionController::_visualItemsDirtyChanged);
    (void) connect(_visualItems, &QmlObjectListModel::countChanged, this, &MissionController::containsItemsChanged);
    (void) connect(_visualItems, &QAbstractItemModel::rowsInserted, this,
                   &MissionController::_syncTreeMissionItemsInserted, Qt::UniqueConnection);
    (void) connect(_visualItems, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                   &MissionController::_syncTreeMissionItemsAboutToBeRemoved, Qt::UniqueConnection);
    (void) connect(_visualItems, &QAbstractItemModel::modelReset, this, &MissionController::_syncTreeMissionItemsReset, Qt::UniqueConnection);
    // The rows were added before the connections above existed, so the tree has not heard of them
    // and is filled in one go.
    _syncTreeMissionItemsReset();

    emit visualItemsReset();
    emit containsItemsChanged();
    emit plannedHomePositionChanged(plannedHomePosition());
    emit homePositionSetChanged();
    // Selects home. It is forced because 0 may also be the number selected in the old list, and
    // without force the new items would keep their default state.
    if (!_flyView) {
        setCurrentPlanViewSeqNum(0, true);
    }
    // A list that has just been loaded or downloaded counts as unchanged. A caller for which the
    // new list is itself an edit marks it afterwards, as removeAll does.
    _visualItems->setDirty(false);
}

void MissionController::_initVisualItem(VisualMissionItem *item)
{
    _visualItems->setDirty(false);
    // The item's table of signals grows to the highest one connected, and a table outgrown stays
    // until the item next emits: the subclass's signals come last, so they are connected first.
    auto *simple = item->isSimpleItem() ? qobject_cast<SimpleMissionItem *>(item) : nullptr;
    if (simple) {
        (void) connect(simple, &SimpleMissionItem::commandChanged, this, &MissionController::_itemCommandChanged);
    }
    (void) connect(item, &VisualMissionItem::specifiesCoordinateChanged, this,
                   &MissionController::_recalcFlightPathSegmentsSignal);
    // These change speeds, angles, delays or modes but not which legs exist, so the cheaper status
    // pass is enough; a change of specifiesCoordinate above asks for the legs as well.
    for (auto signal : {&VisualMissionItem::specifiedFlightSpeedChanged, &VisualMissionItem::specifiedGimbalYawChanged,
                        &VisualMissionItem::specifiedGimbalPitchChanged, &VisualMissionItem::specifiedVehicleYawChanged,
                        &VisualMissionItem::additionalTimeDelayChanged, &VisualMissionItem::currentVTOLModeChanged}) {
        (void) connect(item, signal, this, &MissionController::_recalcMissionFlightStatusSignal);
    }
    (void) connect(item, &VisualMissionItem::terrainAltitudeChanged, this,
                   &MissionController::_recalcMissionFlightStatusSignal);
    (void) connect(item, &VisualMissionItem::lastSequenceNumberChanged, this, &MissionController::_renumberItems);

    if (item->isSimpleItem()) {
        if (!simple) {
            qWarning() << "isSimpleItem == true, yet not SimpleMissionItem";
        }
    } else if (auto *complex = qobject_cast<ComplexMissionItem *>(item)) {
        // The length and extent of a pattern feed the totals and the altitude range. Whether it is
        // complete decides if legs may touch it at all, so that signal asks for the legs instead.
        for (auto signal : {&ComplexMissionItem::complexDistanceChanged, &ComplexMissionItem::greatestDistanceToChanged,
                            &ComplexMissionItem::minAMSLAltitudeChanged, &ComplexMissionItem::maxAMSLAltitudeChanged}) {
            (void) connect(complex, signal, this, &MissionController::_recalcMissionFlightStatusSignal);
        }
        (void) connect(complex, &ComplexMissionItem::isIncompleteChanged, this,
                       &MissionController::_recalcFlightPathSegmentsSignal);
    } else {
        qWarning() << "ComplexMissionItem not found";
    }
}

void MissionController::_swapVisualItemList(QmlObjectListModel *newItems)
{
    // Replaces the list on show. newItems, if given, is taken over as a child of this controller
    // and should carry home at row 0; null or an empty list gives a plan with a fresh home item.
    // The items are not connected here: _initAllVisualItems has to follow.
    if (_visualItems) {
        QmlObjectListModel *oldItems = _visualItems;
        if (_settingsItem) {
            (void) disconnect(_settingsItem, &VisualMissionItem::coordinateChanged, this, nullptr);
        }
        // The old items live on for a while after the swap. Cut off here, they can no longer
        // renumber or recalculate the plan that has taken their place.
        for (int row = 0; row < oldItems->count(); ++row) {
            (void) disconnect(oldItems->objectAt(row), nullptr, this, nullptr);
        }
        (void) disconnect(oldItems, nullptr, this, nullptr);
        // Views may still hold the old items for a moment.
        OBKTimer::singleShot(kListDeleteDelayMsecs, oldItems, [oldItems] {
            oldItems->clearAndDeleteContents();
            oldItems->deleteLater();
        });
        // The segments stay in the table, silenced, until the next _recalcFlightPathSegments.
        // There they match no pair of the new list and are deleted with the other leftovers.
        for (auto it = _segmentsByItemPair.begin(); it != _segmentsByItemPair.end(); ++it) {
            // Segments point at the old items; rebuilt for the new list.
            (void) disconnect(it.value(), nullptr, nullptr, nullptr);
        }
    }
    // These three point into the old list, which is about to be deleted, so they are cleared
    // before the new list is looked at.
    _settingsItem = nullptr;
    _setTakeoffMissionItem(nullptr);
    _currentPlanViewItem = nullptr;
    if (newItems) {
        newItems->setParent(this);
        _visualItems = newItems;
        // A list with rows is expected to bring its own home item. If row 0 is something else,
        // _settingsItem stays null and _initAllVisualItems reports it. An empty list falls through
        // and gets a new home item below.
        if (newItems->count() > 0) {
            _settingsItem = qobject_cast<MissionSettingsItem *>(newItems->objectAt(0));
            return;
        }
    } else {
        _visualItems = new QmlObjectListModel(this);
    }
    _addMissionSettings(_visualItems);
}

void MissionController::_setTakeoffMissionItem(TakeoffMissionItem *takeoffItem)
{
    if (_takeoffMissionItem != takeoffItem) {
        _takeoffMissionItem = takeoffItem;
        emit takeoffMissionItemChanged();
    }
}

TakeoffMissionItem *MissionController::takeoffMissionItem() const
{
    return _takeoffMissionItem;
}

void MissionController::removeAll()
{
    // The order matters: the new list is connected, which leaves it clean, and only then marked
    // dirty, since emptying a plan is an edit to save. With no items left the vehicle follows the
    // offline settings again, and the home lost with the old list is taken anew from a connected
    // vehicle if it has one.
    if (!_visualItems) {
        return;
    }
    _swapVisualItemList(nullptr);
    _initAllVisualItems();
    _visualItems->setDirty(true);
    _resetFlightStatus();
    _controllerVehicle->_connectOfflineSettings();
    _takeManagerVehicleHome();
}

bool MissionController::containsItems() const
{
    // Home is always the first row, so a plan has items from the second row on.
    return _visualItems && _visualItems->count() > 1;
}

bool MissionController::syncInProgress() const
{
    return _missionManager && _missionManager->inProgress();
}

bool MissionController::dirty() const
{
    return _visualItems && _visualItems->dirty();
}

void MissionController::setDirty(bool dirty)
{
    if (_visualItems) {
        _visualItems->setDirty(dirty);
    }
}

void MissionController::_visualItemsDirtyChanged(bool dirty)
{
    emit dirtyChanged(dirty);
}

int MissionController::visualItemIndexForObject(QObject *object) const
{
    // Gives -1 for an object that is not in the list, and also when there is no list.
    if (!_visualItems) {
        return -1;
    }
    for (int row = 0; row < _visualItems->count(); ++row) {
        if (_visualItems->objectAt(row) == object) {
            return row;
        }
    }
    return -1;
}

QGeoCoordinate MissionController::plannedHomePosition() const
{
    return _settingsItem ? _settingsItem->coordinate() : QGeoCoordinate();
}

void MissionController::setHomePosition(const QGeoCoordinate &coordinate)
{
    if (_settingsItem) {
        _settingsItem->setCoordinate(coordinate);
    }
}

void MissionController::setGlobalAltitudeFrame(int altitudeFrame)
{
    if (altitudeFrame != _globalAltitudeFrame) {
        _globalAltitudeFrame = altitudeFrame;
        emit globalAltitudeFrameChanged();
    }
}

void MissionController::setMinAMSLAltitude(double altitude)
{
    // NaN stands for "no altitude known". It is unequal to itself, so setting NaN again is
    // announced each time, while a repeated number is not.
    if (altitude != _minAMSLAltitude) {
        _minAMSLAltitude = altitude;
        emit minAMSLAltitudeChanged(altitude);
    }
}

void MissionController::setMaxAMSLAltitude(double altitude)
{
    if (altitude != _maxAMSLAltitude) {
        _maxAMSLAltitude = altitude;
        emit maxAMSLAltitudeChanged(altitude);
    }
}

void MissionController::setVisualItems(QmlObjectListModel *visualItems)
{
    _visualItems = visualItems;
    emit visualItemsReset();
}

void MissionController::setMissionTotalDistance(double distance)
{
    // Changes only the published record. The next status pass copies its own record over it, so
    // the value lasts until then.
    if (distance != _missionFlightStatus.totalDistance) {
        _missionFlightStatus.totalDistance = distance;
        emit missionTotalDistanceChanged(distance);
    }
}

void MissionController::setAMSLAltitudeRange(double minAltitude, double maxAltitude)
{
    setMinAMSLAltitude(minAltitude);
    setMaxAMSLAltitude(maxAltitude);
}

QVariantList MissionController::complexMissionItems() const
{
    // The kinds of pattern come from a hook, not from a list in this class. Without the hook or a
    // vehicle, nothing is offered.
    const auto &names = PlanHooks::hooks().complexMissionItemNames;
    return names && _controllerVehicle ? names(_controllerVehicle) : QVariantList();
}

bool MissionController::multipleLandPatternsAllowed() const
{
    // Needs the setting switched on and a manager vehicle that does not run PX4. Without a manager
    // vehicle the answer is false, so a second landing is not offered.
    Vehicle *manager = _masterController->managerVehicle();
    return planViewFlag(&PlanViewSettings::allowMultipleLandingPatterns) && manager
           && manager->firmwareType() != MAV_AUTOPILOT_PX4;
}

int MissionController::_vehicleClass() const
{
    // Always judged by the vehicle the plan is made for, which need not be the connected one;
    // sendToVehiclePreCheck compares the two.
    return OBKMAVLink::vehicleClass(_controllerVehicle->vehicleType());
}

int MissionController::_homeCorrection() const
{
    // The step from a vehicle's mission index to a plan sequence number. In the plan, home is 0
    // and the first item 1. A firmware that is sent home stores it as index 0 too, so the step is
    // 0; otherwise its index 0 is the plan's item 1 and the step is 1. Without a plugin the step
    // is 1.
    FirmwarePlugin *plugin = _controllerVehicle->firmwarePlugin();
    return plugin && plugin->sendHomePositionToVehicle() ? 0 : 1;
}

bool MissionController::isFirstItemOfPatternClass(VisualMissionItem *item) const
{
    // Only the first landing pattern in the list can give true; a later one, or an item of another
    // kind, gives false.
    for (int row = 0; _visualItems && row < _visualItems->count(); ++row) {
        QObject *candidate = _visualItems->objectAt(row);
        if (qobject_cast<LandingComplexItem *>(candidate)) {
            return candidate == item;
        }
    }
    return false;
}

// ---------------------------------------------------------------- numbering and recalculation

void MissionController::_renumberItems()
{
    // setSequenceNumber can change an item's last number, and that signal is connected to this
    // very method. The guard stops the nested call; the outer walk reaches the later items anyway.
    if (_renumbering || !_visualItems) {
        return;
    }
    _renumbering = true;
    // An item may stand for several vehicle commands and so take a range of numbers. With home at
    // 0 and a pattern that needs five, the pattern runs from 1 to 5 and the next item starts at 6.
    // Sequence numbers are therefore not row numbers.
    int running = 0;
    for (int row = 0; row < _visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        item->setSequenceNumber(running);
        running = item->lastSequenceNumber() + 1;
    }
    _renumbering = false;
}

int MissionController::_nextSequenceNumber() const
{
    // The number behind the last item of the plan. Inserting methods use it as a provisional
    // number, which _renumberItems then puts right for the row the item really gets.
    if (!_visualItems || _visualItems->count() == 0) {
        qWarning() << "Internal error: Empty visual item list";
        return 0;
    }
    const auto *last = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(_visualItems->count() - 1));
    return last->lastSequenceNumber() + 1;
}

void MissionController::_rebuildChildItems()
{
    // Groups each simple item without a position under the nearest earlier item that has one, or
    // under home. In the order waypoint, speed change, camera command, waypoint, the two middle
    // items become children of the first waypoint. The groups are cleared and built anew on each
    // call, so nothing has to be maintained when rows move.
    auto *currentParent = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(0));
    currentParent->clearChildItems();
    for (int row = 1; row < _visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        item->setParentItem(nullptr);
        item->setHasCurrentChildItem(false);
        // An item with a position opens a new group. A complex item without one neither opens a
        // group nor joins one.
        if (item->specifiesCoordinate()) {
            item->clearChildItems();
            currentParent = item;
        } else if (item->isSimpleItem()) {
            item->setParentItem(currentParent);
            currentParent->childItems()->append(item);
            if (item->isCurrentItem()) {
                currentParent->setHasCurrentChildItem(true);
            }
        }
    }
}

void MissionController::_recalcAll()
{
    _recalcAllWithHint(QGeoCoordinate());
}

void MissionController::_recalcAllWithHint(const QGeoCoordinate &hint)
{
    // Gives a Plan view plan without a home a provisional one. The first item with a valid entry
    // wins over the hint, which is usually the point just clicked; if neither is valid, home stays
    // unset. A home that is already valid is not moved.
    if (!_flyView && _settingsItem && !_settingsItem->coordinate().isValid()) {
        QGeoCoordinate reference = hint;
        for (int row = 1; row < _visualItems->count(); ++row) {
            auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
            if (item->specifiesCoordinate() && item->entryCoordinate().isValid()) {
                reference = item->entryCoordinate();
                break;
            }
        }
        if (reference.isValid()) {
            QGeoCoordinate home = reference.atDistanceAndAzimuth(kHomeOffsetMeters, 0);
            // The point reckoned from the reference would carry the reference's altitude along;
            // home starts at 0 instead.
            home.setAltitude(0);
            _settingsItem->setCoordinate(home);
        }
    }
    // Numbers come first, since selection and messages rely on them; the legs are only asked for
    // and are rebuilt once the event loop runs, so a caller must not expect segmentFor to know a
    // new item yet.
    _renumberItems();
    _rebuildChildItems();
    emit _recalcFlightPathSegmentsSignal();
    _updateTimer->start(kUpdateTimeoutMsecs);
}

void MissionController::_tellItemsHomeMoved()
{
    if (!_visualItems) {
        return;
    }
    for (int row = 0; row < _visualItems->count(); ++row) {
        if (auto *simple = qobject_cast<SimpleMissionItem *>(_visualItems->objectAt(row))) {
            simple->plannedHomePositionChanged();
        }
    }
}

void MissionController::_itemCommandChanged()
{
    // Another command can gain or lose a position, which moves the item and those after it between
    // groups and changes the legs. The numbers are looked after through lastSequenceNumberChanged.
    _rebuildChildItems();
    emit _recalcFlightPathSegmentsSignal();
}

void MissionController::_recalcPlanViewState()
{
    // The selection stays where it is; force makes the whole walk run again, so that the insert
    // flags follow a changed setting or home.
    setCurrentPlanViewSeqNum(_currentPlanViewSeqNum, true);
}

// ---------------------------------------------------------------- inserts and removal

bool MissionController::_previousItemAltitude(int index, double &altitude, int &altitudeFrame) const
{
    // Looks for the altitude a new item at index should take over, walking back from the row
    // before it and stopping short of home. Items that only mark a place, complex items and those
    // without an altitude are passed over. A negative index, one past the end or no match gives
    // false and leaves both outputs as they were.
    if (index < 0 || _visualItems->count() < index) {
        return false;
    }
    for (int row = index - 1; row > 0; --row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        if (item->specifiesCoordinate() && !item->isStandaloneCoordinate() && item->isSimpleItem()) {
            auto *simple = qobject_cast<SimpleMissionItem *>(item);
            if (simple && simple->specifiesAltitude()) {
                altitude = simple->altitude()->rawValue().toDouble();
                altitudeFrame = simple->altitudeFrame();
                return true;
            }
        }
    }
    return false;
}

void MissionController::_insertItem(VisualMissionItem *item, int index)
{
    // -1 means the end of the list. The list's signal then carries the row into the tree at once.
    if (index == -1) {
        _visualItems->append(item);
    } else {
        _visualItems->insert(index, item);
    }
}

SimpleMissionItem *MissionController::_insertSimpleItemAt(const QGeoCoordinate &coordinate, int command, int index,
                                                          bool makeCurrent)
{
    // Provisional, as the item may go into the middle. With numbers up to 5 the item starts as 6;
    // inserted at row 2 among plain waypoints it ends as 2. That is why the selection further down
    // reads the number back from the item and does not use this one.
    const int sequenceNumber = _nextSequenceNumber();
    auto *item = new SimpleMissionItem(_masterController, _flyView, false);
    item->setSequenceNumber(sequenceNumber);
    item->setCoordinate(coordinate);
    // A new item already has a command; setting the same one again is skipped.
    if (command != item->command()) {
        item->setCommand(command);
    }
    _initVisualItem(item);
    double altitude = 0;
    int altitudeFrame = 0;
    // Takes over the height of the item before, so a path stays level as it is clicked out. A
    // landing command keeps its own altitude, since the cruising height before it says nothing
    // about the landing.
    if (item->specifiesAltitude() && !MissionCommandTree::instance()->isLandCommand(command)
        && _previousItemAltitude(index, altitude, altitudeFrame)) {
        item->altitude()->setRawValue(altitude);
        // Only a plan with mixed frames lets items differ, so only then is the frame of the
        // earlier item copied together with its altitude.
        if (_globalAltitudeFrame == AltitudeFrameMixed) {
            item->setAltitudeFrame(altitudeFrame);
        }
    }
    _insertItem(item, index);
    // The clicked coordinate goes along as the hint, so that the first item of a plan without home
    // also places home near it.
    _recalcAllWithHint(coordinate);
    if (makeCurrent) {
        setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
    }
    // From the first item on, the plan belongs to the vehicle it was made for, and changes of the
    // offline settings must not alter it. removeVisualItem and removeAll connect the settings
    // again when only home is left.
    _controllerVehicle->_disconnectOfflineSettings();
    return item;
}

VisualMissionItem *MissionController::insertSimpleMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex,
                                                              bool makeCurrentItem)
{
    return _insertSimpleItemAt(coordinate, MAV_CMD_NAV_WAYPOINT, visualItemIndex, makeCurrentItem);
}

VisualMissionItem *MissionController::insertTakeoffItem(const QGeoCoordinate &, int visualItemIndex,
                                                        bool makeCurrentItem)
{
    // The coordinate passed in is not used, and no hint goes to _recalcAllWithHint either. The
    // item is given the settings item instead, through which a launch point and home are tied
    // together.
    const int sequenceNumber = _nextSequenceNumber();
    const int command =
        _vehicleClass() == OBKMAVLink::VehicleClassVTOL ? MAV_CMD_NAV_VTOL_TAKEOFF : MAV_CMD_NAV_TAKEOFF;
    auto *item = new TakeoffMissionItem(command, _masterController, _flyView, _settingsItem, false);
    _setTakeoffMissionItem(item);
    item->setSequenceNumber(sequenceNumber);
    _initVisualItem(item);
    double altitude = 0;
    int altitudeFrame = 0;
    if (item->specifiesAltitude() && _previousItemAltitude(visualItemIndex, altitude, altitudeFrame)) {
        item->altitude()->setRawValue(altitude);
        item->setAltitudeFrame(altitudeFrame);
    }
    _insertItem(item, visualItemIndex);
    _recalcAllWithHint(QGeoCoordinate());
    if (makeCurrentItem) {
        setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
    }
    _controllerVehicle->_disconnectOfflineSettings();
    return item;
}

VisualMissionItem *MissionController::insertLandItem(const QGeoCoordinate &coordinate, int visualItemIndex,
                                                     bool makeCurrentItem)
{
    // The class of the planned vehicle picks the form of landing. Fixed wing and VTOL get their
    // own patterns, made through insertComplexMissionItem, and the result is null if no pattern
    // could be made. The other classes get a return to launch, a simple command.
    switch (_vehicleClass()) {
    case OBKMAVLink::VehicleClassFixedWing:
        return qobject_cast<FixedWingLandingComplexItem *>(insertComplexMissionItem(
            FixedWingLandingComplexItem::name, coordinate, visualItemIndex, makeCurrentItem));
    case OBKMAVLink::VehicleClassVTOL:
        return qobject_cast<VTOLLandingComplexItem *>(
            insertComplexMissionItem(VTOLLandingComplexItem::name, coordinate, visualItemIndex, makeCurrentItem));
    default:
        return _insertSimpleItemAt(coordinate, MAV_CMD_NAV_RETURN_TO_LAUNCH, visualItemIndex, makeCurrentItem);
    }
}

VisualMissionItem *MissionController::insertROIMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex,
                                                           bool makeCurrentItem)
{
    // Inserted first with the specific command. If the firmware does not list it, the item is
    // switched to the general MAV_CMD_DO_SET_ROI with the location mode in its first parameter, a
    // pair that startsROI recognises as the same thing. A missing plugin counts as no support.
    SimpleMissionItem *item =
        _insertSimpleItemAt(coordinate, MAV_CMD_DO_SET_ROI_LOCATION, visualItemIndex, makeCurrentItem);
    FirmwarePlugin *plugin = _controllerVehicle->firmwarePlugin();
    if (!plugin || !plugin->supportedMissionCommands(OBKMAVLink::VehicleClassGeneric).contains(MAV_CMD_DO_SET_ROI_LOCATION)) {
        item->setCommand(MAV_CMD_DO_SET_ROI);
        item->missionItem().setParam1(MAV_ROI_LOCATION);
    }
    return item;
}

VisualMissionItem *MissionController::insertCancelROIMissionItem(int visualItemIndex, bool makeCurrentItem)
{
    // Takes no position: the invalid coordinate also means that no hint for home is given. The
    // fallback is the general command in its "none" mode, which endsROI recognises.
    SimpleMissionItem *item =
        _insertSimpleItemAt(QGeoCoordinate(), MAV_CMD_DO_SET_ROI_NONE, visualItemIndex, makeCurrentItem);
    FirmwarePlugin *plugin = _controllerVehicle->firmwarePlugin();
    if (!plugin || !plugin->supportedMissionCommands(OBKMAVLink::VehicleClassGeneric).contains(MAV_CMD_DO_SET_ROI_NONE)) {
        item->setCommand(MAV_CMD_DO_SET_ROI);
        item->missionItem().setParam1(MAV_ROI_NONE);
    }
    return item;
}

VisualMissionItem *MissionController::insertComplexMissionItem(const QString &itemName,
                                                               const QGeoCoordinate &mapCenterCoordinate,
                                                               int visualItemIndex, bool makeCurrentItem)
{
    const auto &create = PlanHooks::hooks().createComplexMissionItem;
    // The factory hook knows the pattern types by name; the empty file argument asks for a new
    // shape. Without the hook, or for a name it does not know, null is returned and the plan is
    // unchanged.
    ComplexMissionItem *item = create ? create(itemName, _masterController, _flyView, QString()) : nullptr;
    if (!item) {
        return nullptr;
    }
    item->setCoordinate(mapCenterCoordinate);
    double altitude = 0;
    int altitudeFrame = 0;
    // As for simple items, an earlier altitude is handed on only in a plan with mixed frames;
    // otherwise the pattern keeps its own default.
    if (_globalAltitudeFrame == AltitudeFrameMixed && _previousItemAltitude(visualItemIndex, altitude, altitudeFrame)) {
        item->setInheritedAltitude(altitudeFrame, altitude);
    }
    _insertComplexItemAt(mapCenterCoordinate, item, visualItemIndex, makeCurrentItem);
    return item;
}

VisualMissionItem *MissionController::insertComplexMissionItemFromKMLOrSHP(const QString &itemName,
                                                                           const QString &file, int visualItemIndex,
                                                                           bool makeCurrentItem)
{
    const auto &create = PlanHooks::hooks().createComplexMissionItem;
    ComplexMissionItem *item = create ? create(itemName, _masterController, _flyView, file) : nullptr;
    if (!item) {
        return nullptr;
    }
    // A file that gave no usable shape (its reader has said why) adds nothing to the plan.
    bool usable = true;
    // Each of these patterns keeps its shape in a different member, hence one test for each type.
    // A type not named here has no shape to test and counts as usable.
    if (auto *corridor = qobject_cast<CorridorScanComplexItem *>(item)) {
        usable = corridor->corridorPolyline()->isValid();
    } else if (auto *structure = qobject_cast<StructureScanComplexItem *>(item)) {
        usable = structure->structurePolygon()->isValid();
    } else if (auto *survey = qobject_cast<SurveyComplexItem *>(item)) {
        usable = survey->surveyAreaPolygon()->isValid();
    }
    if (!usable) {
        // Deleted at once: the item is not yet in the list, not connected and not known to a view.
        delete item;
        return nullptr;
    }
    // A file gives no clicked point, so there is no hint; a missing home is then placed from the
    // entry of the first item that has a valid one.
    _insertComplexItemAt(QGeoCoordinate(), item, visualItemIndex, makeCurrentItem);
    return item;
}

bool MissionController::_isSurveyLike(QObject *item) const
{
    return qobject_cast<SurveyComplexItem *>(item) || qobject_cast<CorridorScanComplexItem *>(item);
}

void MissionController::_insertComplexItemAt(const QGeoCoordinate &hint, ComplexMissionItem *item, int index,
                                             bool makeCurrent)
{
    const int sequenceNumber = _nextSequenceNumber();
    // These patterns take pictures, so the camera settings at the start of the mission are filled
    // in with what they need, but only where the operator has not specified something already.
    if (_isSurveyLike(item) || qobject_cast<StructureScanComplexItem *>(item)) {
        CameraSection *camera = _settingsItem->cameraSection();
        if (camera->cameraModeSupported() && !camera->specifyCameraMode()) {
            camera->setSpecifyCameraMode(true);
            camera->cameraMode()->setRawValue(CameraSection::CameraModeSurvey);
        }
        bool roll = false;
        bool pitch = false;
        bool yaw = false;
        FirmwarePlugin *plugin = _controllerVehicle->firmwarePlugin();
        // hasGimbal reports each axis through its reference arguments; pitch is the one that
        // counts, as the camera is to look straight down at -90 degrees. An angle the operator has
        // specified is kept.
        if (plugin && plugin->hasGimbal(_controllerVehicle, roll, pitch, yaw) && pitch && !camera->specifyGimbal()) {
            camera->setSpecifyGimbal(true);
            camera->gimbalPitch()->setRawValue(-90.0);
        }
    }
    item->setSequenceNumber(sequenceNumber);
    if (!qobject_cast<VTOLLandingComplexItem *>(item)) {
        item->setWizardMode(true);
    }
    _initVisualItem(item);
    _insertItem(item, index);
    (void) connect(item, &VisualMissionItem::boundingCubeChanged, this, &MissionController::_complexBoundingBoxChanged);
    _recalcAllWithHint(hint);
    if (makeCurrent) {
        setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
    }
    _controllerVehicle->_disconnectOfflineSettings();
}

void MissionController::removeVisualItem(int viIndex)
{
    // Row 0 is home and cannot be removed; together with the upper bound this keeps the list from
    // ever becoming empty here.
    if (viIndex <= 0 || viIndex >= _visualItems->count()) {
        qCWarning(MissionControllerLog) << "MissionController::removeVisualItem called with bad index - count:index"
                                        << _visualItems->count() << viIndex;
        return;
    }
    // Has to be asked before the removal, while the object is still found at this row.
    const bool removedSurvey = _isSurveyLike(_visualItems->objectAt(viIndex));
    auto *item = qobject_cast<VisualMissionItem *>(_visualItems->removeAt(viIndex));
    if (item == _takeoffMissionItem) {
        _takeoffMissionItem = nullptr;
    }
    (void) disconnect(item, nullptr, this, nullptr);
    // Deleted from the event loop, so the pointer stays valid for the rest of this call and for
    // callers further up the stack. The disconnect above already keeps it from triggering
    // recalculations in the meantime.
    item->deleteLater();

    // When the last survey or corridor goes, the camera settings added for it are withdrawn, so a
    // plan of plain waypoints does not keep tilting the camera. While another one is left they are
    // still needed.
    if (removedSurvey) {
        bool surveyLeft = false;
        for (int row = 1; row < _visualItems->count() && !surveyLeft; ++row) {
            surveyLeft = _isSurveyLike(_visualItems->objectAt(row));
        }
        if (!surveyLeft) {
            CameraSection *camera = _settingsItem->cameraSection();
            bool roll = false;
            bool pitch = false;
            bool yaw = false;
            FirmwarePlugin *plugin = _controllerVehicle->firmwarePlugin();
            // The gimbal is released only if it still points straight down with no yaw, as the
            // insertion left it. Other angles are the operator's choice and stay.
            if (plugin && plugin->hasGimbal(_controllerVehicle, roll, pitch, yaw) && pitch && camera->specifyGimbal()
                && camera->gimbalPitch()->rawValue().toDouble() == -90.0
                && camera->gimbalYaw()->rawValue().toDouble() == 0.0) {
                camera->setSpecifyGimbal(false);
            }
            if (camera->cameraModeSupported() && camera->specifyCameraMode()
                && camera->cameraMode()->rawValue().toInt() == 0) {
                camera->setSpecifyCameraMode(false);
            }
        }
    }

    _recalcAllWithHint(QGeoCoordinate());
    // The selection moves to the item that has moved up into the freed row, or to the new last
    // row. With four rows, removing row 1 selects the new row 1; removing row 3 leaves three rows
    // and selects row 2.
    const int row = viIndex < _visualItems->count() ? viIndex : _visualItems->count() - 1;
    setCurrentPlanViewSeqNum(qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row))->sequenceNumber(), true);
    _visualItems->setDirty(true);
    // Only home is left, so the vehicle may follow the offline settings again, as it did before
    // the first item was inserted.
    if (_visualItems->count() == 1) {
        _controllerVehicle->_connectOfflineSettings();
    }
}

// ---------------------------------------------------------------- selection

void MissionController::setCurrentPlanViewSeqNum(int sequenceNumber, bool force)
{
    // Selects an item and works out what may be inserted at that point. It is also the way to
    // refresh these answers: with force the same number runs again in full.
    if (!_visualItems || (!force && sequenceNumber == _currentPlanViewSeqNum)) {
        return;
    }
    qCDebug(MissionControllerLog) << "setCurrentPlanViewSeqNum";
    bool foundLand = false;
    int takeoffSeqNum = -1;
    int landSeqNum = -1;
    int lastFlyThroughSeqNum = -1;
    _splitSegment = nullptr;
    _currentPlanViewItem = nullptr;
    // Everything is reset first and found again in the walk below. If no item starts with the
    // requested number, for instance one in the middle of a pattern's range, the selection stays
    // at -1 with no current item.
    _currentPlanViewSeqNum = -1;
    _currentPlanViewVIIndex = -1;
    _isInsertTakeoffValid = true;
    _isInsertLandValid = true;
    _isInsertROIValid = false;
    _isROIActive = false;
    _isROIBeginCurrentItem = false;
    _flyThroughCommandsAllowed = true;
    _previousCoordinate = QGeoCoordinate();

    // On an empty plan of a vehicle that uses takeoff commands, a takeoff has to come first,
    // unless the setting waives it. The flag is applied at the end, because the walk would
    // otherwise overwrite nothing but also know nothing of it.
    const bool onlyInsertTakeoffValid = _controllerVehicle->supports()->takeoffMissionCommand()
                                        && !planViewFlag(&PlanViewSettings::takeoffItemNotRequired)
                                        && _visualItems->count() == 1;

    for (int row = 0; row < _visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        auto *simple = qobject_cast<SimpleMissionItem *>(item);
        const int seq = item->sequenceNumber();
        const bool flyThroughCoordinate = item->specifiesCoordinate() && !item->isStandaloneCoordinate();

        // A takeoff belongs before the path, so it is off the menu once a point flown through lies
        // at or before the selection. With home selected, number 0, the insertion goes to the
        // front and later points do not matter.
        if (sequenceNumber != 0 && seq <= sequenceNumber && flyThroughCoordinate) {
            _isInsertTakeoffValid = false;
        }
        if (qobject_cast<TakeoffMissionItem *>(item)) {
            takeoffSeqNum = seq;
            _isInsertTakeoffValid = false;
        }
        // Only the first landing is remembered. Its number is what the selection is compared with
        // after the loop.
        if (!foundLand) {
            const bool landCommand = simple
                                     && (simple->command() == MAV_CMD_NAV_RETURN_TO_LAUNCH
                                         || simple->command() == MAV_CMD_NAV_LAND
                                         || simple->command() == MAV_CMD_NAV_VTOL_LAND
                                         || simple->command() == MAV_CMD_DO_LAND_START);
            if (landCommand || qobject_cast<FixedWingLandingComplexItem *>(item)) {
                foundLand = true;
                landSeqNum = seq;
            }
        }
        if (simple) {
            // Ends up as the position of the last simple item flown through before the selected
            // one. If that item has no position yet, the result is invalid and does not fall back
            // to an earlier item.
            if (seq < sequenceNumber && flyThroughCoordinate) {
                const double lat = simple->missionItem().param5();
                const double lon = simple->missionItem().param6();
                _previousCoordinate = std::isnan(lat) || std::isnan(lon) ? QGeoCoordinate() : QGeoCoordinate(lat, lon);
            }
            // Replays the region commands up to and including the selection. A region started at 3
            // and cancelled at 6 is active for selections 3 to 5 and no longer at 6.
            if (seq <= sequenceNumber) {
                if (_isROIActive) {
                    if (endsROI(simple)) {
                        _isROIActive = false;
                    }
                } else if (startsROI(simple)) {
                    _isROIActive = true;
                }
            }
            if (seq == sequenceNumber && startsROI(simple)) {
                _isROIBeginCurrentItem = true;
            }
        }
        // Home does not count. A complex item counts as part of the path even while it has no
        // position yet.
        if (row > 0 && (!item->isSimpleItem() || flyThroughCoordinate)) {
            lastFlyThroughSeqNum = seq;
        }
        if (seq == sequenceNumber) {
            item->setIsCurrentItem(true);
            item->setHasCurrentChildItem(false);
            _currentPlanViewItem = item;
            _currentPlanViewSeqNum = sequenceNumber;
            _currentPlanViewVIIndex = row;
            // An item without a position has no marker of its own, so its parent from
            // _rebuildChildItems is told that one of its children is selected.
            if (!item->specifiesCoordinate()) {
                if (item->parentItem()) {
                    item->parentItem()->setHasCurrentChildItem(true);
                }
            } else if (!item->isStandaloneCoordinate()) {
                // Finds the leg that ends at the selected item, the one into which a new waypoint
                // could be inserted. Home is not considered as its start.
                for (int earlier = row - 1; earlier > 0; --earlier) {
                    auto *previous = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(earlier));
                    if (previous->specifiesCoordinate() && !previous->isStandaloneCoordinate()) {
                        FlightPathSegment *segment = _segmentsByItemPair.value({previous, item}, nullptr);
                        if (segment) {
                            _splitSegment = segment;
                        } else {
                            // Right after an insertion the legs are still waiting for the queued
                            // rebuild, so the leg cannot be found. The flag asks
                            // _recalcFlightPathSegments to set it when it builds the leg to the
                            // current item.
                            _splitSegmentPending = true;
                        }
                        break;
                    }
                }
            }
        } else {
            item->setIsCurrentItem(false);
            item->setHasCurrentChildItem(false);
        }
    }

    // In front of the takeoff nothing can be flown through. With the takeoff at 1, this applies to
    // home selected at 0.
    if (takeoffSeqNum != -1 && sequenceNumber < takeoffSeqNum) {
        _isInsertLandValid = false;
        _flyThroughCommandsAllowed = false;
    }
    // A landing goes only behind the last point of the path: with that point at 5 and 3 selected,
    // inserting a landing would cut the flight off in the middle.
    if (lastFlyThroughSeqNum != -1 && sequenceNumber < lastFlyThroughSeqNum) {
        _isInsertLandValid = false;
    }
    // A plan has one landing unless several are allowed. From the landing on, further points would
    // not be reached, so they are not offered there; before it they still are.
    if (foundLand && !multipleLandPatternsAllowed()) {
        _isInsertLandValid = false;
        if (sequenceNumber >= landSeqNum) {
            _flyThroughCommandsAllowed = false;
        }
    }
    if (_hasLandItem != foundLand) {
        _hasLandItem = foundLand;
        emit hasLandItemChanged();
    }
    if (onlyInsertTakeoffValid) {
        _isInsertLandValid = false;
        _flyThroughCommandsAllowed = false;
    }
    // A takeoff stays on offer without a home: its own wizard asks for the launch point, which
    // becomes home. Clearing it too would leave an empty plan with nothing to insert.
    const bool homeValid = _settingsItem && _settingsItem->coordinate().isValid();
    if (!homeValid) {
        _isInsertLandValid = false;
        _flyThroughCommandsAllowed = false;
    }
    _isInsertROIValid = homeValid && !onlyInsertTakeoffValid;
    // Sent once, after the walk and all the rules, so a view that reads the flags on this signal
    // sees them together and final.
    emit planViewStateChanged();
    emit splitSegmentChanged();
}

// ---------------------------------------------------------------- whole-mission transforms

bool MissionController::_transformEligible(VisualMissionItem *item, bool takeoffs, bool landings) const
{
    // Decides which items a transform moves. Standalone coordinates, which are not on the path,
    // stay put, and takeoffs and landings move only if the caller says so.
    return item->specifiesCoordinate() && !item->isStandaloneCoordinate() && (takeoffs || !item->isTakeoffItem())
           && (landings || !item->isLandCommand());
}

void MissionController::repositionMission(const QGeoCoordinate &newHome, bool repositionTakeoffItems,
                                          bool repositionLandingItems)
{
    if (!newHome.isValid()) {
        qCWarning(MissionControllerLog) << "Cannot reposition mission to an invalid coordinate";
        return;
    }
    if (!_settingsItem || !_settingsItem->coordinate().isValid()) {
        qCWarning(MissionControllerLog) << "Cannot reposition mission while home is invalid";
        return;
    }
    // Kept as a copy: home is row 0 of the list being walked, and the other items must still be
    // measured from the old place if it moves.
    const QGeoCoordinate home = _settingsItem->coordinate();
    for (int row = 0; row < _visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        const QGeoCoordinate coordinate = item->coordinate();
        if (_transformEligible(item, repositionTakeoffItems, repositionLandingItems) && coordinate.isValid()) {
            // Each point keeps its distance and direction from home. A waypoint 200 m east of the
            // old home lands 200 m east of the new one, which keeps the shape of the mission even
            // over a long move.
            item->setCoordinate(newHome.atDistanceAndAzimuth(home.distanceTo(coordinate), home.azimuthTo(coordinate)));
        }
    }
    _visualItems->setDirty(true);
}

void MissionController::offsetMission(double eastMeters, double northMeters, double upMeters, bool offsetTakeoffItems,
                                      bool offsetLandingItems)
{
    // The horizontal and vertical parts are independent; a pure change of height leaves the
    // positions untouched, and the other way round.
    if (std::abs(eastMeters) > kTransformEpsilon || std::abs(northMeters) > kTransformEpsilon) {
        const double distance = std::sqrt(northMeters * northMeters + eastMeters * eastMeters);
        // The arguments are east before north, which gives a compass bearing clockwise from north.
        // For 30 m east and 40 m north the move is 50 m at about 36.9 degrees.
        const double bearing =
            distance > kTransformEpsilon ? qRadiansToDegrees(std::atan2(eastMeters, northMeters)) : 0.0;
        for (int row = 0; row < _visualItems->count(); ++row) {
            auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
            const QGeoCoordinate coordinate = item->coordinate();
            if (_transformEligible(item, offsetTakeoffItems, offsetLandingItems) && coordinate.isValid()) {
                item->setCoordinate(coordinate.atDistanceAndAzimuth(distance, bearing));
            }
        }
        _visualItems->setDirty(true);
    }
    if (std::abs(upMeters) > kTransformEpsilon) {
        // Starts behind home, whose altitude the relative heights are measured from; raising it
        // too would add the offset twice for them.
        for (int row = 1; row < _visualItems->count(); ++row) {
            auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
            if ((!offsetTakeoffItems && item->isTakeoffItem()) || (!offsetLandingItems && item->isLandCommand())) {
                continue;
            }
            // An item with only an altitude is moved as well, although it has no place on the map.
            // NaN means that the item has no altitude to adjust.
            if ((item->specifiesCoordinate() || item->specifiesAltitudeOnly()) && isNumber(item->adjustableAltitude())) {
                item->applyNewAltitude(item->adjustableAltitude() + upMeters);
            }
        }
        _visualItems->setDirty(true);
    }
}

void MissionController::rotateMission(double degreesCW, bool rotateTakeoffItems, bool rotateLandingItems)
{
    if (std::abs(degreesCW) <= kTransformEpsilon) {
        return;
    }
    if (!_settingsItem || !_settingsItem->coordinate().isValid()) {
        qCWarning(MissionControllerLog) << "Cannot rotate mission while home is invalid";
        return;
    }
    const QGeoCoordinate home = _settingsItem->coordinate();
    for (int row = 0; row < _visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        const QGeoCoordinate coordinate = item->coordinate();
        if (!_transformEligible(item, rotateTakeoffItems, rotateLandingItems) || !coordinate.isValid()) {
            continue;
        }
        const double distance = home.distanceTo(coordinate);
        // At home itself there is no direction to turn, so a point lying there stays.
        if (distance > kTransformEpsilon) {
            // The sum may pass 360 without harm, because only its sine and cosine count: a point
            // at 350 degrees turned by 20 ends at 370, the same direction as 10.
            item->setCoordinate(home.atDistanceAndAzimuth(distance, home.azimuthTo(coordinate) + degreesCW));
        }
    }
    _visualItems->setDirty(true);
}

void MissionController::applyDefaultMissionAltitude()
{
    // Gives every item except home the default altitude, 50 when there are no settings. What a
    // pattern makes of the value is left to its own applyNewAltitude.
    const double altitude = appValue(&AppSettings::defaultMissionItemAltitude, 50.0);
    for (int row = 1; row < _visualItems->count(); ++row) {
        qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row))->applyNewAltitude(altitude);
    }
}

MissionController::SendToVehiclePreCheckState MissionController::sendToVehiclePreCheck() const
{
    Vehicle *manager = _masterController->managerVehicle();
    // The checks go from the most to the least pressing, and the first that applies is returned.
    // The vehicle kept for offline editing counts as none.
    if (!manager || manager->isOfflineEditingVehicle()) {
        return SendToVehiclePreCheckStateNoActiveVehicle;
    }
    FirmwarePlugin *plugin = manager->firmwarePlugin();
    // Armed and in the mission mode means that the vehicle is flying the very plan an upload would
    // replace.
    if (manager->armed() && plugin && manager->flightMode() == plugin->missionFlightMode()) {
        return SendToVehiclePreCheckStateActiveMission;
    }
    // Vehicle classes are compared, not exact types, so a plan made for one type can go to another
    // of the same class. The firmware has to be the same.
    if (manager->firmwareType() == _controllerVehicle->firmwareType()
        && OBKMAVLink::vehicleClass(manager->vehicleType()) == _vehicleClass()) {
        return SendToVehiclePreCheckStateOk;
    }
    return SendToVehiclePreCheckStateFirwmareVehicleMismatch;
}

// ---------------------------------------------------------------- fly view indexes and resume

int MissionController::currentMissionIndex() const
{
    if (!_flyView || !_missionManager) {
        return -1;
    }
    // Translated into a plan sequence number. -1 tells a view that there is no current item, which
    // includes the Plan view at all times.
    return _missionManager->currentIndex() + _homeCorrection();
}

void MissionController::_currentMissionIndexChanged(int currentIndex)
{
    if (!_flyView) {
        return;
    }
    // An item is marked when its own first number equals the index; a number inside the range of a
    // longer item marks none.
    const int current = currentIndex + _homeCorrection();
    for (int row = 0; row < _visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        item->setIsCurrentItem(item->sequenceNumber() == current);
    }
    emit currentMissionIndexChanged(currentMissionIndex());
}

int MissionController::resumeMissionIndex() const
{
    if (!_flyView || !_missionManager || !_visualItems || _visualItems->count() == 0) {
        return 0;
    }
    // The point to resume from is the item before the last one headed for, so that the interrupted
    // leg is flown again. With 9 as the last number, 5 gives 4. The first item or the last one
    // gives 0, which means that there is nothing to resume.
    const int current = _missionManager->lastCurrentIndex() + _homeCorrection();
    const auto *last = qobject_cast<VisualMissionItem *>(_visualItems->objectAt(_visualItems->count() - 1));
    return current > 1 && current != last->sequenceNumber() ? current - 1 : 0;
}

void MissionController::resumeMission(int resumeIndex)
{
    if (_missionManager) {
        // Takes a plan sequence number and hands the manager the vehicle's index, the reverse of
        // the step in currentMissionIndex.
        _missionManager->generateResumeMission(resumeIndex - _homeCorrection());
    }
}

void MissionController::_progressPctChanged(double progressPct)
{
    // qFuzzyCompare is relative and does not work near 0, where progress starts. Adding 1 to both
    // sides makes the comparison usable there.
    if (!qFuzzyCompare(1.0 + progressPct, 1.0 + _progressPct)) {
        _progressPct = progressPct;
        emit progressPctChanged(progressPct);
    }
}

// ---------------------------------------------------------------- plan file

void MissionController::save(QJsonObject &json)
{
    json[QStringLiteral("version")] = 2;
    auto *settingsItem = qobject_cast<MissionSettingsItem *>(_visualItems->objectAt(0));
    if (!settingsItem) {
        qWarning() << "First item is not MissionSettingsItem";
        return;
    }
    // Home is written with its altitude under a key of its own. On loading, the home item is made
    // from this key, and the entries of the item array all go behind it.
    QJsonValue home;
    GeoJsonHelper::saveGeoCoordinate(settingsItem->coordinate(), true, home);
    json[QStringLiteral("plannedHomePosition")] = home;
    json[QStringLiteral("firmwareType")] = _controllerVehicle->firmwareType();
    json[QStringLiteral("vehicleType")] = _controllerVehicle->vehicleType();
    json[QStringLiteral("cruiseSpeed")] = _controllerVehicle->defaultCruiseSpeed();
    json[QStringLiteral("hoverSpeed")] = _controllerVehicle->defaultHoverSpeed();
    json[QStringLiteral("globalPlanAltitudeMode")] = _globalAltitudeFrame;
    QJsonArray items;
    // Each item appends what it needs to the array, in list order, which is the order in which the
    // loader numbers them again.
    for (int row = 0; row < _visualItems->count(); ++row) {
        qobject_cast<VisualMissionItem *>(_visualItems->objectAt(row))->save(items);
    }
    json[QStringLiteral("items")] = items;
}

bool MissionController::load(const QJsonObject &json, QString &errorString)
{
    // The reader gives the plan's vehicle the file's type before it builds the items; a file
    // that then fails puts back what the plan on screen was made for, so that a later save of
    // that plan does not write the failed file's vehicle.
    AppSettings *settings = appSettings();
    const int frameBefore = _globalAltitudeFrame;
    const int firmwareBefore = _controllerVehicle->firmwareType();
    const int vehicleTypeBefore = _controllerVehicle->vehicleType();
    // Whether the vehicle was following the offline settings cannot be asked directly; it follows
    // from the plan, which is tied to them only while it has no items.
    const bool followedSettingsBefore = _visualItems->count() < 2;
    QList<QVariant> settingsBefore;
    // The order here has to match settingsBefore, which is read and written back by position.
    // Without settings both lists are empty and the loops do nothing.
    const QList<Fact *> offlineFacts =
        settings ? QList<Fact *>{settings->offlineEditingFirmwareClass(), settings->offlineEditingVehicleClass(),
                                 settings->offlineEditingCruiseSpeed(), settings->offlineEditingHoverSpeed()}
                 : QList<Fact *>{};
    for (const Fact *fact : offlineFacts) {
        settingsBefore.append(fact->rawValue());
    }

    // The file is read into a list of its own, so the plan on screen stays whole until the reading
    // has succeeded.
    auto *loaded = new QmlObjectListModel(this);
    QString readerError;
    if (!_loadJsonMissionFileV2(json, loaded, readerError)) {
        delete loaded;
        // Disconnected before the settings are put back, so the vehicle does not follow each one
        // as it is written. Its firmware and type are then restored directly, and only if the file
        // had changed them.
        _controllerVehicle->_disconnectOfflineSettings();
        for (qsizetype i = 0; i < offlineFacts.size(); ++i) {
            offlineFacts.at(i)->setRawValue(settingsBefore.at(i));
        }
        if (firmwareBefore != _controllerVehicle->firmwareType()) {
            _controllerVehicle->_offlineFirmwareTypeSettingChanged(firmwareBefore);
        }
        if (vehicleTypeBefore != _controllerVehicle->vehicleType()) {
            _controllerVehicle->_offlineVehicleTypeSettingChanged(vehicleTypeBefore);
        }
        // The connection returns to what it was: an empty plan follows the settings again, one
        // with items stays apart from them.
        if (followedSettingsBefore) {
            _controllerVehicle->_connectOfflineSettings();
        }
        setGlobalAltitudeFrame(frameBefore);
        errorString = tr("Mission: %1").arg(readerError);
        return false;
    }
    _adoptLoadedItems(loaded);
    return true;
}

bool MissionController::_loadJsonMissionFileV2(const QJsonObject &json, QmlObjectListModel *visualItems,
                                               QString &errorString)
{
    // The last field of each entry tells whether the key is required. Home, items and firmware
    // are; a file without the others keeps the values in force or a default.
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        {"plannedHomePosition", QJsonValue::Array, true},
        {"items", QJsonValue::Array, true},
        {"firmwareType", QJsonValue::Double, true},
        {"vehicleType", QJsonValue::Double, false},
        {"cruiseSpeed", QJsonValue::Double, false},
        {"hoverSpeed", QJsonValue::Double, false},
        {"globalPlanAltitudeMode", QJsonValue::Double, false},
    };
    if (!JsonParsing::validateKeys(json, keys, errorString)) {
        return false;
    }
    // Assumed until the file says otherwise: a file without globalPlanAltitudeMode may hold items
    // with different frames, and only the mixed mode leaves each one its own.
    setGlobalAltitudeFrame(AltitudeFrameMixed);
    const QJsonArray itemArray = json.value(QStringLiteral("items")).toArray();
    qCDebug(MissionControllerLog) << "MissionController::_loadJsonMissionFileV2 itemCount:" << itemArray.count();

    // The plan's vehicle takes the file's type first: items are built for the vehicle they fly on
    // (a takeoff's launch at the same place, the fields an item offers).
    const int fileFirmwareType = json.value(QStringLiteral("firmwareType")).toInt();
    AppSettings *settings = appSettings();
    // Without a vehicle type in the file, the one chosen in the settings is used, or that of the
    // current vehicle when there are no settings.
    int fileVehicleType =
        settings ? settings->offlineEditingVehicleClass()->rawValue().toInt() : _controllerVehicle->vehicleType();
    const bool hasVehicleType = json.contains(QStringLiteral("vehicleType"));
    if (hasVehicleType) {
        fileVehicleType = json.value(QStringLiteral("vehicleType")).toInt();
    }
    // The stored choices follow the file only while offline, and as classes. The vehicle itself is
    // given the file's own values below, after it has been taken off the settings so that they
    // cannot overwrite them.
    if (settings && _masterController->offline()) {
        settings->offlineEditingFirmwareClass()->setRawValue(OBKMAVLink::firmwareClass(fileFirmwareType));
        if (hasVehicleType) {
            settings->offlineEditingVehicleClass()->setRawValue(OBKMAVLink::vehicleClass(fileVehicleType));
        }
    }
    _controllerVehicle->_disconnectOfflineSettings();
    _controllerVehicle->_offlineFirmwareTypeSettingChanged(fileFirmwareType);
    _controllerVehicle->_offlineVehicleTypeSettingChanged(fileVehicleType);
    if (settings && json.contains(QStringLiteral("cruiseSpeed"))) {
        settings->offlineEditingCruiseSpeed()->setRawValue(json.value(QStringLiteral("cruiseSpeed")).toDouble());
    }
    if (settings && json.contains(QStringLiteral("hoverSpeed"))) {
        settings->offlineEditingHoverSpeed()->setRawValue(json.value(QStringLiteral("hoverSpeed")).toDouble());
    }
    if (json.contains(QStringLiteral("globalPlanAltitudeMode"))) {
        setGlobalAltitudeFrame(json.value(QStringLiteral("globalPlanAltitudeMode")).toInt());
    }

    QGeoCoordinate home;
    // Comes before any item is made, so the list is still empty and there is nothing to clean up
    // but what load() restores.
    if (!GeoJsonHelper::loadGeoCoordinate(json.value(QStringLiteral("plannedHomePosition")), true, home, errorString)) {
        return false;
    }
    // Has to exist before the items, because takeoff items are constructed with a pointer to it.
    auto *settingsItem = new MissionSettingsItem(_masterController, _flyView);
    settingsItem->setCoordinate(home);
    // The file's home altitude is the plan's, in its field as in the item sent for it.
    settingsItem->plannedHomePositionAltitude()->setRawValue(home.altitude());
    visualItems->insert(0, settingsItem);
    qCDebug(MissionControllerLog) << "plannedHomePosition" << home;

    // Handed to the list in one go: a list told of each item alone looks up its signals each time.
    QList<QObject *> loaded;
    loaded.reserve(itemArray.count());
    // One way out for every error from here on: sets the message, deletes the items not yet handed
    // over and those in the list, home included, and returns false for the caller to pass on.
    const auto fail = [visualItems, &loaded](QString &target, const QString &message) {
        target = message;
        qDeleteAll(loaded);
        visualItems->clearAndDeleteContents();
        return false;
    };

    // 0 belongs to home. Each item tells its last number after loading, and the next one continues
    // from there: a pattern that takes 4 to 20 is followed by 21.
    int nextSequenceNumber = 1;
    for (qsizetype index = 0; index < itemArray.count(); ++index) {
        const QJsonValue value = itemArray.at(index);
        if (!value.isObject()) {
            return fail(errorString, tr("Mission item %1 is not an object").arg(index));
        }
        const QJsonObject itemObject = value.toObject();
        QString message;
        static const QList<JsonParsing::KeyValidateInfo> typeKey = {{"type", QJsonValue::String, true}};
        // The first test is enough for a well-formed entry. Only when it fails does validateKeys
        // run, to decide and to supply the message.
        if (!PlanFileCheck::keysAsExpected(itemObject, typeKey)
            && !JsonParsing::validateKeys(itemObject, typeKey, message)) {
            return fail(errorString, message);
        }
        const QString type = itemObject.value(QLatin1String("type")).toString();
        if (type == QLatin1String("SimpleItem")) {
            // The command is known only after loading. If it proves to be a takeoff, the plain
            // item is thrown away and the same entry is loaded into a TakeoffMissionItem, which
            // knows about home and the launch point.
            auto *simple = new SimpleMissionItem(_masterController, _flyView, true);
            if (!simple->load(itemObject, nextSequenceNumber, message)) {
                delete simple;
                return fail(errorString, message);
            }
            VisualMissionItem *item = simple;
            if (TakeoffMissionItem::isTakeoffCommand(simple->command())) {
                delete simple;
                auto *takeoff = new TakeoffMissionItem(_masterController, _flyView, settingsItem, true);
                if (!takeoff->load(itemObject, nextSequenceNumber, message)) {
                    delete takeoff;
                    return fail(errorString, message);
                }
                item = takeoff;
            }
            qCDebug(MissionControllerLog) << "Loading simple item: nextSequenceNumber:command" << nextSequenceNumber
                                          << qobject_cast<SimpleMissionItem *>(item)->command();
            loaded.append(item);
            nextSequenceNumber = item->lastSequenceNumber() + 1;
        } else if (type == QLatin1String("ComplexItem")) {
            // A complex entry needs a second key that names the pattern, which the factory hook
            // turns into an item. An unknown name fails the whole file, as leaving the item out
            // would silently change the mission.
            if (!JsonParsing::validateKeys(itemObject, {{"complexItemType", QJsonValue::String, true}}, message)) {
                return fail(errorString, message);
            }
            const QString complexType = itemObject.value(QStringLiteral("complexItemType")).toString();
            qCDebug(MissionControllerLog) << "Loading complex item type:" << complexType << "nextSequenceNumber:"
                                          << nextSequenceNumber;
            const auto &create = PlanHooks::hooks().createComplexMissionItem;
            ComplexMissionItem *complex = create ? create(complexType, _masterController, _flyView, QString()) : nullptr;
            if (!complex) {
                return fail(errorString, tr("Unsupported complex item type: %1").arg(PlanFileCheck::quoted(complexType)));
            }
            if (!complex->load(itemObject, nextSequenceNumber, message)) {
                delete complex;
                return fail(errorString, message);
            }
            nextSequenceNumber = complex->lastSequenceNumber() + 1;
            qCDebug(MissionControllerLog) << "Complex item load complete nextSequenceNumber:" << nextSequenceNumber;
            loaded.append(complex);
        } else {
            return fail(errorString, tr("Unknown item type: %1").arg(PlanFileCheck::quoted(type)));
        }
    }
    visualItems->append(loaded);
    // The list holds the items now. Emptying this one keeps fail() below from deleting them a
    // second time.
    loaded.clear();

    // In the file a jump names its target by the target's jump id, which need not be its number
    // after loading. The target with id 3 may now be number 7, and the jump's first parameter
    // becomes 7. This waits until all items are loaded, since a jump may also point forward.
    for (int row = 0; row < visualItems->count(); ++row) {
        auto *jump = qobject_cast<SimpleMissionItem *>(visualItems->objectAt(row));
        if (!jump || jump->command() != MAV_CMD_DO_JUMP) {
            continue;
        }
        const int jumpId = int(jump->missionItem().param1());
        bool found = false;
        for (int target = 0; target < visualItems->count() && !found; ++target) {
            auto *candidate = qobject_cast<SimpleMissionItem *>(visualItems->objectAt(target));
            if (candidate && candidate->missionItem().doJumpId() == jumpId) {
                if (jump->missionItem().param1() != candidate->sequenceNumber()) {
                    jump->missionItem().setParam1(candidate->sequenceNumber());
                }
                found = true;
            }
        }
        if (!found) {
            // A jump without a target cannot be flown, so the file is refused as a whole; by now
            // fail() finds the items in the list.
            return fail(errorString, tr("Could not find doJumpId: %1").arg(jumpId));
        }
    }

    return true;
}

void MissionController::_adoptLoadedItems(QmlObjectListModel *loadedItems)
{
    // The scans work on the list itself, so they come after the swap but before
    // _initAllVisualItems numbers and connects what the list then holds. The tree also hears of
    // the rows only once, in their final form.
    _swapVisualItemList(loadedItems);
    _scanForAdditionalSettings(_visualItems, _masterController);
    _initAllVisualItems();
    // An empty file leaves the vehicle following the offline settings; a plan with items keeps the
    // vehicle it was made for.
    if (_visualItems->count() < 2) {
        _controllerVehicle->_connectOfflineSettings();
    } else {
        _controllerVehicle->_disconnectOfflineSettings();
    }
}

void MissionController::_scanForAdditionalSettings(QmlObjectListModel *visualItems,
                                                   PlanMasterController *masterController)
{
    const bool flyView = masterController->flyView();
    // Tried in this order, and the VTOL form only when no fixed wing landing was found, so the
    // same commands are not read as both.
    if (!FixedWingLandingComplexItem::scanForItem(visualItems, flyView, masterController)) {
        (void) VTOLLandingComplexItem::scanForItem(visualItems, flyView, masterController);
    }
    // The count is read again on each pass, because the scans are handed the list and may shorten
    // it. Each one starts at the row behind the item it works for.
    for (int row = 0; row < visualItems->count(); ++row) {
        qCDebug(MissionControllerLog) << "MissionController::_scanForAdditionalSettings count:scanIndex"
                                      << visualItems->count() << row;
        QObject *object = visualItems->objectAt(row);
        // In the Plan view the home item looks first at the commands that follow it, before the
        // first simple item can claim them for its own sections.
        if (!flyView && row == 0) {
            if (auto *settingsItem = qobject_cast<MissionSettingsItem *>(object)) {
                (void) settingsItem->scanForMissionSettings(visualItems, row + 1);
                continue;
            }
        }
        if (auto *simple = qobject_cast<SimpleMissionItem *>(object)) {
            simple->scanForSectionItems(visualItems, row + 1);
        }
    }
}

bool MissionController::_convertToMissionItems(QmlObjectListModel *visualItems, QList<MissionItem *> &items,
                                               QObject *parent)
{
    if (visualItems->count() == 0) {
        return false;
    }
    // Each item adds its own commands, one or many, in plan order. The new objects get parent as
    // their owner, and the caller passes the list on.
    for (int row = 0; row < visualItems->count(); ++row) {
        auto *item = qobject_cast<VisualMissionItem *>(visualItems->objectAt(row));
        item->appendMissionItems(items, parent);
        qCDebug(MissionControllerLog) << "_convertToMissionItems seqNum:lastSeqNum:command" << item->sequenceNumber()
                                      << item->lastSequenceNumber() << item->commandName();
    }
    return false;
}

// ---------------------------------------------------------------- vehicle transfer

void MissionController::sendToVehicle()
{
    if (_masterController->offline()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::sendToVehicle called while offline";
        return;
    }
    if (syncInProgress()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::sendToVehicle called while syncInProgress";
        return;
    }
    qCDebug(MissionControllerLog) << "MissionControllerLog::sendToVehicle";
    Vehicle *manager = _masterController->managerVehicle();
    QList<MissionItem *> items;
    // A plan with nothing but home is sent as an empty mission: converting the list itself would
    // produce commands from the home row.
    if (_visualItems->count() == 1) {
        QmlObjectListModel empty;
        (void) _convertToMissionItems(&empty, items, manager);
    } else {
        (void) _convertToMissionItems(_visualItems, items, manager);
    }
    // The manager takes the list over. Without one there is no taker, so the items made for it are
    // deleted here.
    if (manager && _missionManager) {
        _missionManager->writeMissionItems(items);
    } else {
        qDeleteAll(items);
    }
    // Clean from the send on: an edit made after it marks the plan unsaved again, also when the
    // vehicle refuses the upload (which the plan's upload flag keeps).
    setDirty(false);
}

const QLoggingCategory &MissionController::_log() const
{
    return MissionControllerLog();
}

void MissionController::_managerSendComplete(bool error)
{
    // The Fly view reloads to show what the vehicle now holds. The Plan view already shows the
    // plan it has sent and keeps it with its patterns intact.
    if (!error && _flyView) {
        showPlanFromManagerVehicle();
    }
}

void MissionController::_managerRemoveAllComplete(bool error)
{
    // Unlike after an upload, both views reload, since the plan on screen is no longer on the
    // vehicle.
    if (!error) {
        showPlanFromManagerVehicle();
    }
}

void MissionController::loadFromVehicle()
{
    if (_masterController->offline()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::loadFromVehicle called while offline";
    } else if (syncInProgress()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::loadFromVehicle called while syncInProgress";
    } else {
        // Marks the coming download as asked for. Without the mark,
        // _newMissionItemsAvailableFromVehicle keeps a Plan view plan that has items.
        _vehicleLoadRequested = true;
        _missionManager->loadFromVehicle();
    }
}

void MissionController::removeAllFromVehicle()
{
    if (_masterController->offline()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::removeAllFromVehicle called while offline";
    } else if (syncInProgress()) {
        qCCritical(MissionControllerLog) << "MissionControllerLog::removeAllFromVehicle called while syncInProgress";
    } else {
        // Set for the same reason as in loadFromVehicle: the result may replace the plan on
        // screen.
        _vehicleLoadRequested = true;
        _missionManager->removeAll();
    }
}

bool MissionController::showPlanFromManagerVehicle()
{
    // Returns false when the vehicle's plan has been shown at once, and true when it has not:
    // offline, or while the first request or a transfer is still running, in which case the
    // finished transfer's own signal brings the items.
    qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle _flyView" << _flyView;
    if (_masterController->offline()) {
        qCCritical(MissionControllerLog) << "MissionController::showPlanFromManagerVehicle called while offline";
        return true;
    }
    if (!_masterController->managerVehicle()->initialPlanRequestComplete()) {
        qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle: !initialPlanRequestComplete, wait for signal";
        return true;
    }
    if (syncInProgress()) {
        qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle: syncInProgress wait for signal";
        return true;
    }
    qCDebug(MissionControllerLog) << "showPlanFromManagerVehicle: sync complete simulate signal";
    // The items are already in the manager, so its signal is imitated; the mark lets them replace
    // a plan on screen.
    _vehicleLoadRequested = true;
    _newMissionItemsAvailableFromVehicle(false);
    return false;
}

void MissionController::_newMissionItemsAvailableFromVehicle(bool removeAllRequested)
{
    const QList<MissionItem *> &vehicleItems = _missionManager->missionItems();
    qCDebug(MissionControllerLog) << "_newMissionItemsAvailableFromVehicle flyView:count" << _flyView
                                  << vehicleItems.count();
    // An unrequested download must not wipe out work in the Plan view. An empty plan, a removal or
    // a request made here lets it through, and the Fly view always takes it.
    if (!_flyView && !removeAllRequested && !_vehicleLoadRequested && _visualItems->count() > 1) {
        _vehicleLoadRequested = false;
        return;
    }
    // Leaves a new list with a fresh home item, so _settingsItem below belongs to the new plan and
    // not to the old one.
    _swapVisualItemList(nullptr);
    qCDebug(MissionControllerLog) << "loading from vehicle: count" << vehicleItems.count();

    // The vehicle's plan is made for the vehicle, and read by its firmware's rules: a plan made
    // for ArduPilot before a PX4 vehicle's was downloaded took PX4's first item, its takeoff, for
    // ArduPilot's home item and dropped it.
    const Vehicle *manager = _masterController->managerVehicle();
    if (manager && manager != _controllerVehicle) {
        const int firmwareClass = OBKMAVLink::firmwareClass(manager->firmwareType());
        const int vehicleClass = OBKMAVLink::vehicleClass(manager->vehicleType());
        if (_controllerVehicle->firmwareType() != firmwareClass) {
            _controllerVehicle->_offlineFirmwareTypeSettingChanged(firmwareClass);
        }
        if (_controllerVehicle->vehicleType() != vehicleClass) {
            _controllerVehicle->_offlineVehicleTypeSettingChanged(vehicleClass);
        }
    }

    // The index of the first real mission item: 1 when the firmware keeps home at index 0,
    // otherwise 0, as nothing may be skipped then.
    int first = 0;
    FirmwarePlugin *plugin = _controllerVehicle->firmwarePlugin();
    if (plugin && plugin->sendHomePositionToVehicle() && !vehicleItems.isEmpty()) {
        const MissionItem *home = vehicleItems.first();
        // A home of exactly 0, 0 means that the vehicle has no position yet, so the plan's home
        // stays unset and _takeManagerVehicleHome further down can still supply it. NaN gives an
        // invalid coordinate with the same effect.
        if (!(home->param5() == 0 && home->param6() == 0)) {
            const bool valid = !std::isnan(home->param5()) && !std::isnan(home->param6());
            _settingsItem->setCoordinate(valid ? QGeoCoordinate(home->param5(), home->param6(), home->param7())
                                               : QGeoCoordinate());
            // The vehicle's home altitude, shown and sent again as the plan's; without it the
            // field kept its 0 m until a terrain height came, and none comes offline.
            if (valid && !std::isnan(home->param7())) {
                _settingsItem->plannedHomePositionAltitude()->setRawValue(home->param7());
            }
        }
        // Skipped even when its position was unusable, because it is not a step of the mission.
        first = 1;
    }
    int appended = 0;
    for (qsizetype index = first; index < vehicleItems.count(); ++index) {
        const MissionItem &missionItem = *vehicleItems.at(index);
        VisualMissionItem *item = nullptr;
        // A takeoff gets its own type, as when a plan file is read. Its wizard is switched off,
        // since the item comes complete from the vehicle and has nothing to ask.
        if (TakeoffMissionItem::isTakeoffCommand(missionItem.command())) {
            auto *takeoff = new TakeoffMissionItem(missionItem, _masterController, _flyView, _settingsItem, false);
            takeoff->setWizardMode(false);
            item = takeoff;
        } else {
            item = new SimpleMissionItem(_masterController, _flyView, missionItem);
        }
        _visualItems->append(item);
        ++appended;
    }
    // Downloaded items each bring their own altitude frame, which the mixed mode preserves. An
    // empty mission goes back to relative altitudes for the items to come.
    setGlobalAltitudeFrame(appended > 0 ? AltitudeFrameMixed : AltitudeFrameRelative);
    // The order is that of _adoptLoadedItems: fold commands into landings and sections, then
    // number and connect. Home is looked up last, because it is taken only for a plan found to be
    // empty.
    _scanForAdditionalSettings(_visualItems, _masterController);
    _initAllVisualItems();
    _takeManagerVehicleHome();
    emit newItemsFromVehicle();
    emit containsItemsChanged();
    // The request is used up; the next download that nobody asked for is again kept away from a
    // plan with items.
    _vehicleLoadRequested = false;
}

// ---------------------------------------------------------------- flight path

FlightPathSegment *MissionController::segmentFor(VisualMissionItem *from, VisualMissionItem *to) const
{
    // The pair is ordered, so the leg from a to b is not found as b to a. Null means there is no
    // such leg, or that the queued rebuild has not run yet.
    return _segmentsByItemPair.value({from, to}, nullptr);
}

FlightPathSegment *MissionController::_buildSegment(VisualMissionItem *from, VisualMissionItem *to, bool terrainFrame)
{
    // A vehicle that can climb on the spot reaches its takeoff height above the launch point, so
    // the leg is drawn level at that height. With home at 100 m and takeoff at 150 m, both ends
    // are at 150 m; for a fixed wing the leg climbs from 100 to 150.
    const bool straightUp = to->isTakeoffItem() && _vehicleClass() != OBKMAVLink::VehicleClassFixedWing;
    const double alt2 = to->amslEntryAlt();
    const double alt1 = straightUp ? alt2 : from->amslExitAlt();
    // The end of the leg decides first: a takeoff or landing keeps its type even when altitudes
    // follow the terrain.
    FlightPathSegment::SegmentType type = FlightPathSegment::SegmentTypeGeneric;
    if (to->isTakeoffItem()) {
        type = FlightPathSegment::SegmentTypeTakeoff;
    } else if (to->isLandCommand()) {
        type = FlightPathSegment::SegmentTypeLand;
    } else if (terrainFrame) {
        type = FlightPathSegment::SegmentTypeTerrainFrame;
    }
    // Owned by this controller through its parent. The caller also enters it into the table, from
    // which _recalcFlightPathSegments later reuses or deletes it.
    auto *segment = new FlightPathSegment(type, from->exitCoordinate(), alt1, to->entryCoordinate(), alt2, !_flyView, this);
    // Keeps the start height in step with the choice above: for a climb on the spot it follows the
    // end item's altitude, otherwise the altitude at which the previous item is left. Thus a drag
    // or a new altitude updates the leg without a rebuild.
    if (straightUp) {
        (void) connect(to, &VisualMissionItem::amslEntryAltChanged, segment, &FlightPathSegment::setCoord1AMSLAlt);
    } else {
        (void) connect(from, &VisualMissionItem::amslExitAltChanged, segment, &FlightPathSegment::setCoord1AMSLAlt);
    }
    (void) connect(from, &VisualMissionItem::exitCoordinateChanged, segment, &FlightPathSegment::setCoordinate1);
    (void) connect(to, &VisualMissionItem::entryCoordinateChanged, segment, &FlightPathSegment::setCoordinate2);
    (void) connect(to, &VisualMissionItem::amslEntryAltChanged, segment, &FlightPathSegment::setCoord2AMSLAlt);
    (void) connect(to, &VisualMissionItem::entryCoordinateChanged, this,
                   &MissionController::_recalcMissionFlightStatusSignal);
    // A simple item tells its exit together with its entry.
    if (!to->isSimpleItem()) {
        (void) connect(to, &VisualMissionItem::exitCoordinateChanged, this,
                       &MissionController::_recalcMissionFlightStatusSignal);
    }
    (void) connect(segment, &FlightPathSegment::terrainProfileChanged, this, &MissionController::recalcTerrainProfile,
                   Qt::QueuedConnection);
    (void) connect(segment, &FlightPathSegment::coord1AMSLAltChanged, this,
                   &MissionController::_recalcMissionFlightStatusSignal);
    (void) connect(segment, &FlightPathSegment::coord2AMSLAltChanged, this,
                   &MissionController::_recalcMissionFlightStatusSignal);
    return segment;
}

void MissionController::_recalcFlightPathSegments()
{
    // Cleared before the work, so that a change signalled during the rebuild can queue the next
    // one.
    _recalcSegmentsQueued = false;
    if (!_visualItems || _visualItems->count() == 0 || !_settingsItem) {
        return;
    }
    // The walk keeps the last item flown through in last and joins it to the next. It starts at
    // home, but a leg from there is drawn only when linkStartToHome is set: from the outset for
    // rovers and boats, for others once a takeoff comes before the first position.
    VisualMissionItem *last = _settingsItem;
    bool linkStartToHome = _vehicleClass() == OBKMAVLink::VehicleClassRoverBoat;
    const bool homeValid = _settingsItem->coordinate().isValid();
    qCDebug(MissionControllerLog) << "_recalcFlightPathSegments homePositionValid" << homeValid;

    // The old table is set aside as a stock. Legs that still join the same two items move back
    // into the new one, and what remains in the stock at the end is deleted.
    auto oldTable = std::exchange(_segmentsByItemPair, {});
    _vtolTakeoffInMission = false;
    QList<QObject *> segments;
    QList<QObject *> arrows;
    // Cleared on all rows first, because an item that no longer starts a leg would otherwise keep
    // a pointer to one deleted below.
    for (int row = 0; row < _visualItems->count(); ++row) {
        _visualItems->value<VisualMissionItem *>(row)->setNextLegSegment(nullptr);
    }

    const auto takeSegment = [&](VisualMissionItem *from, VisualMissionItem *to, bool terrainFrame) {
        FlightPathSegment *segment = oldTable.value({from, to}, nullptr);
        // Of the type only "follows the terrain or not" is compared, since it depends on the start
        // item's frame, which can change while the pair stays the same. Reused legs keep their
        // connections and any terrain data they have.
        if (segment && (segment->segmentType() == FlightPathSegment::SegmentTypeTerrainFrame) == terrainFrame) {
            oldTable.remove({from, to});
        } else {
            segment = _buildSegment(from, to, terrainFrame);
        }
        return segment;
    };

    FlightPathSegment *lastSegment = nullptr;
    bool splitChanged = false;
    bool rtlStop = false;
    int linesToArrow = 0;
    bool roiActive = false;
    bool afterIncomplete = false;
    bool firstCoordinateNotFound = true;
    for (int row = 1; row < _visualItems->count(); ++row) {
        auto *item = _visualItems->value<VisualMissionItem *>(row);
        auto *simple = qobject_cast<SimpleMissionItem *>(item);
        if (simple) {
            if (roiActive) {
                roiActive = !endsROI(simple);
            } else {
                roiActive = startsROI(simple);
            }
            const int command = simple->command();
            // The mission ends here as far as the map goes; items behind a return to launch get no
            // legs. The leg home is added after the loop.
            if (command == MAV_CMD_NAV_RETURN_TO_LAUNCH) {
                rtlStop = true;
                break;
            }
            if (command == MAV_CMD_NAV_TAKEOFF || command == MAV_CMD_NAV_VTOL_TAKEOFF) {
                _vtolTakeoffInMission = command == MAV_CMD_NAV_VTOL_TAKEOFF;
                // A takeoff links the path to home only when no position came before it. Home,
                // takeoff, waypoint gives two legs; home, waypoint, waypoint gives one, between
                // the waypoints.
                if (firstCoordinateNotFound) {
                    linkStartToHome = true;
                }
            }
        }
        // No leg leaves a landing. The walk picks up again at the item behind it, so a second
        // flight in the same plan is drawn as a separate path.
        if (last->isLandCommand()) {
            last = item;
            continue;
        }
        if (!item->specifiesCoordinate() || item->isStandaloneCoordinate()) {
            continue;
        }
        auto *complex = qobject_cast<ComplexMissionItem *>(item);
        // An unfinished pattern has no entry or exit to draw to. It is left out, and the next
        // positioned item starts a new stretch, so that no leg bridges the gap as if the pattern
        // were not there.
        if (complex && complex->isIncomplete()) {
            afterIncomplete = true;
            continue;
        }
        if (afterIncomplete) {
            afterIncomplete = false;
            firstCoordinateNotFound = false;
            last = item;
            continue;
        }
        // Home is last but not linked: the first position only becomes the start of the path. This
        // also covers a home that is not set.
        if (last == _settingsItem && !(homeValid && linkStartToHome)) {
            firstCoordinateNotFound = false;
            last = item;
            continue;
        }
        bool arrow = false;
        // Legs next to a pattern, or the first leg if it begins after row 1, get an arrow
        // outright. Between simple items the counter decides: an arrow leaves it at 1, five legs
        // raise it to 6, and the sixth exceeds the limit and gets the next arrow.
        if (row >= 2) {
            if (firstCoordinateNotFound || !last->isSimpleItem() || !item->isSimpleItem()) {
                arrow = true;
                ++linesToArrow;
            } else {
                if (linesToArrow > kLinesPerArrow) {
                    arrow = true;
                    linesToArrow = 0;
                }
                ++linesToArrow;
            }
        }
        // The frame of the start item decides, since the terrain type is about the stretch flown
        // after that item. A pattern as the start gives an ordinary leg.
        auto *lastSimple = qobject_cast<SimpleMissionItem *>(last);
        const bool terrainFrame = lastSimple && lastSimple->missionItem().frame() == MAV_FRAME_GLOBAL_TERRAIN_ALT;
        FlightPathSegment *segment = takeSegment(last, item, terrainFrame);
        _segmentsByItemPair.insert({last, item}, segment);
        segments.append(segment);
        segment->setSpecialVisual(roiActive);
        if (arrow) {
            arrows.append(segment);
        }
        // Answers the request left by setCurrentPlanViewSeqNum when the leg to the selected item
        // did not exist yet.
        if (item->isCurrentItem() && _splitSegmentPending) {
            _splitSegment = segment;
            _splitSegmentPending = false;
            splitChanged = true;
        }
        last->setNextLegSegment(segment);
        lastSegment = segment;
        firstCoordinateNotFound = false;
        last = item;
    }
    // The return leg needs a known home and at least one point to return from.
    if (rtlStop && last != _settingsItem && homeValid) {
        FlightPathSegment *segment = takeSegment(last, _settingsItem, false);
        _segmentsByItemPair.insert({last, _settingsItem}, segment);
        segments.append(segment);
        segment->setSpecialVisual(roiActive);
        last->setNextLegSegment(segment);
        lastSegment = segment;
    }
    // The final leg always shows its direction, wherever the counter stands.
    if (lastSegment) {
        arrows.append(lastSegment);
    }
    // One model reset per list; segments take no part in the lists' dirty tracking.
    for (auto [list, objects] : {std::pair{_simpleFlightPathSegments, &segments}, std::pair{_directionArrows, &arrows}}) {
        list->beginResetModel();
        list->clear();
        list->insertReporting(0, *objects);
        list->endResetModel();
    }
    // The split leg may be among those dropped (an earlier item's command changed, the selection
    // did not): follow it to the leg that now ends at the same item, if any, before it is deleted.
    if (_splitSegment && std::find(oldTable.cbegin(), oldTable.cend(), _splitSegment) != oldTable.cend()) {
        VisualMissionItem *const end = oldTable.key(_splitSegment).second;
        _splitSegment = nullptr;
        for (auto it = _segmentsByItemPair.cbegin(); it != _segmentsByItemPair.cend() && !_splitSegment; ++it) {
            if (it.key().second == end) {
                _splitSegment = it.value();
            }
        }
        splitChanged = true;
    }
    // Deleted last: by now the two models, the items' next legs and _splitSegment no longer refer
    // to these objects.
    qDeleteAll(oldTable);

    // The status pass reads _vtolTakeoffInMission, which the walk above has just set, so it is
    // asked for after every rebuild of the legs.
    emit _recalcMissionFlightStatusSignal();
    emit recalcTerrainProfile();
    if (splitChanged) {
        emit splitSegmentChanged();
    }
}

// ---------------------------------------------------------------- flight status

void MissionController::_initFlightStatus(MissionFlightStatusRecord &record) const
{
    // Puts the record in the state at the start of the mission, with totals at zero and the
    // planned vehicle's default speeds. Each pass starts from here, so nothing carries over from
    // the one before.
    record = MissionFlightStatusRecord();
    record.cruiseSpeed = _controllerVehicle->defaultCruiseSpeed();
    record.hoverSpeed = _controllerVehicle->defaultHoverSpeed();
    Vehicle *manager = _masterController->managerVehicle();
    const bool hover = _vehicleClass() == OBKMAVLink::VehicleClassMultiRotor
                       || (manager && OBKMAVLink::vehicleClass(manager->vehicleType()) == OBKMAVLink::VehicleClassVTOL);
    record.vehicleSpeed = hover ? record.hoverSpeed : record.cruiseSpeed;
    // NaN means that no heading is known until an item specifies one or the first leg gives one.
    record.vehicleYaw = std::numeric_limits<double>::quiet_NaN();
    // A plan that contains a VTOL takeoff starts in hover; without one the vehicle is taken to be
    // in forward flight already. The flag comes from the last leg rebuild.
    record.vtolMode = _vtolTakeoffInMission ? OBKMAVLink::VehicleClassMultiRotor : OBKMAVLink::VehicleClassFixedWing;
    if (FirmwarePlugin *plugin = _controllerVehicle->firmwarePlugin()) {
        plugin->batteryConsumptionData(_controllerVehicle, record.batteryCapacityMah, record.hoverCurrent,
                                       record.cruiseCurrent);
    }
    // A capacity of 0 means that the firmware has no battery data; the battery estimates are then
    // left out altogether.
    if (record.batteryCapacityMah != 0) {
        const double announce = appValue(&AppSettings::batteryPercentRemainingAnnounce, 0);
        // The charge that may be used before the warning level, in ampere-minutes. For 5000 mAh
        // and a warning at 20 percent this is 5 x 60 x 0.8 = 240.
        record.usableAmpMinutes = record.batteryCapacityMah / 1000.0 * 60.0 * ((100.0 - announce) / 100.0);
    }
}

void MissionController::_resetFlightStatus()
{
    // Back to the values of an empty plan, in both the working and the published record, and
    // announced at once without waiting for a pass.
    _initFlightStatus(_workingFlightStatus);
    _missionFlightStatus = _workingFlightStatus;
    emit missionPlannedDistanceChanged(missionPlannedDistance());
    emit missionTimeChanged();
    emit missionHoverDistanceChanged(missionHoverDistance());
    emit missionCruiseDistanceChanged(missionCruiseDistance());
    emit missionHoverTimeChanged();
    emit missionCruiseTimeChanged();
    emit missionMaxTelemetryChanged(missionMaxTelemetry());
    emit batteryChangePointChanged(batteryChangePoint());
    emit batteriesRequiredChanged(batteriesRequired());
}

void MissionController::_updateBatteryNeeds(MissionFlightStatusRecord &record, int sequenceNumber) const
{
    if (record.batteryCapacityMah == 0) {
        return;
    }
    // Current times minutes, kept apart for the two ways of flying because they draw different
    // currents. 600 s of cruise at 20 A need 200 ampere-minutes.
    record.cruiseAmpMinutes = record.cruiseTime / 60.0 * record.cruiseCurrent;
    record.hoverAmpMinutes = record.hoverTime / 60.0 * record.hoverCurrent;
    // An announce level of 100 % leaves no usable charge: no estimate then.
    if (record.usableAmpMinutes <= 0) {
        return;
    }
    // Rounded up, as a battery begun is a battery needed: 300 ampere-minutes with 240 usable make
    // 1.25, so 2.
    record.batteriesRequired = int(std::ceil((record.cruiseAmpMinutes + record.hoverAmpMinutes) / record.usableAmpMinutes));
    // Notes the first time a second battery becomes necessary. The change belongs at the item
    // before the one whose leg exceeds the first battery. A sequence number of -1 marks an update
    // that belongs to no leg and so cannot place the change.
    if (sequenceNumber != -1 && record.batteriesRequired == 2 && record.batteryChangePoint == -1) {
        record.batteryChangePoint = sequenceNumber - 1;
    }
}

void MissionController::_accumulateLeg(MissionFlightStatusRecord &record, bool vtolInHover, double hoverTime,
                                       double cruiseTime, double extraTime, double distance, int sequenceNumber) const
{
    // Adds a stretch to the totals, as hover or as cruise. The caller supplies the time for both,
    // as only the class and the VTOL mode settle here which one counts. Rovers and fixed wings
    // count as cruise.
    record.plannedDistance += distance;
    const int vehicleClass = _vehicleClass();
    const bool hoverLeg = vehicleClass == OBKMAVLink::VehicleClassMultiRotor
                          || (vehicleClass == OBKMAVLink::VehicleClassVTOL && vtolInHover);
    if (hoverLeg) {
        record.hoverTime += hoverTime;
        record.totalTime += hoverTime;
        record.hoverDistance += distance;
        // The batteries are reckoned before the extra time is added, so the change point is
        // decided by the flight to the item and not by the wait there. The update at the end,
        // without a number, adds the wait to the total need.
        _updateBatteryNeeds(record, sequenceNumber);
        record.hoverTime += extraTime;
        record.totalTime += extraTime;
    } else {
        record.cruiseTime += cruiseTime;
        record.totalTime += cruiseTime;
        record.cruiseDistance += distance;
        _updateBatteryNeeds(record, sequenceNumber);
        record.cruiseTime += extraTime;
        record.totalTime += extraTime;
    }
    _updateBatteryNeeds(record, -1);
}

namespace {
// Stretches a range to take in a value. NaN limits mean an empty range, which the first number
// sets on both sides; a NaN value is ignored, so one unknown altitude does not spoil the range.
void widen(double &minimum, double &maximum, double value)
{
    if (std::isnan(value)) {
        return;
    }
    minimum = std::isnan(minimum) ? value : std::min(minimum, value);
    maximum = std::isnan(maximum) ? value : std::max(maximum, value);
}

// The two numbers an item's entry or exit is made of: a simple item's own parameters, read
// without making a coordinate (its coordinate is made of them alone).
void placeOf(VisualMissionItem *item, SimpleMissionItem *simple, bool entry, double &latitude, double &longitude)
{
    if (simple) {
        latitude = simple->missionItem().param5();
        longitude = simple->missionItem().param6();
        return;
    }
    const QGeoCoordinate coordinate = entry ? item->entryCoordinate() : item->exitCoordinate();
    latitude = coordinate.latitude();
    longitude = coordinate.longitude();
}

// A coordinate item of the pass, with the altitude it enters at, read once.
struct CoordinateRow
{
    VisualMissionItem *item;
    double entryAltitude;
};
} // namespace

void MissionController::_computeFlightStatus(MissionFlightStatusRecord &record)
{
    // One walk in flight order that carries the state of the vehicle (speed, mode, gimbal,
    // heading) and the totals in record, then a second over the items with positions for what
    // needs the finished altitude range. It reads the positions straight from the items and does
    // not depend on the segments.
    VisualMissionItem *home = _settingsItem;
    const bool homeValid = home->coordinate().isValid();
    const QGeoCoordinate homeExit = home->exitCoordinate();
    home->setAltDifference(0);
    home->setAzimuth(0);
    home->setDistance(0);
    home->setDistanceFromStart(0);
    // NaN marks a range that has no altitude yet; widen relies on it.
    _workingMinAMSL = std::numeric_limits<double>::quiet_NaN();
    _workingMaxAMSL = std::numeric_limits<double>::quiet_NaN();
    _initFlightStatus(record);

    const int vehicleClass = _vehicleClass();
    const bool hoverClass = vehicleClass == OBKMAVLink::VehicleClassMultiRotor || vehicleClass == OBKMAVLink::VehicleClassVTOL;
    const bool gimbalOnlyWhenSet = planViewFlag(&PlanViewSettings::showGimbalOnlyWhenSet);
    VisualMissionItem *last = home;
    bool lastIsLand = home->isLandCommand();
    // Where the last coordinate item is left, and at what altitude.
    double lastLatitude = homeExit.latitude();
    double lastLongitude = homeExit.longitude();
    double lastExitAltitude = home->amslExitAlt();
    // The items with a coordinate, for the altitude pass below: each getter reads the item's
    // command fact again, so the first pass's answers are kept rather than asked for twice.
    QVarLengthArray<CoordinateRow, 512> coordinateItems;
    double totalHorizontal = 0;
    bool firstCoordinateItem = true;
    bool linkStartToHome = false;
    bool afterLand = false;
    bool rtlSeen = false;

    const int rows = _visualItems->count();
    // Kept from pass to pass, one entry per row. Entries are matched by coordinates and not by
    // item, so after an insertion or removal a shifted row notices that its numbers differ and
    // works its leg out again.
    _legMemo.resize(size_t(rows));
    // The leg from the last coordinate item to `item` at `row`, worked out again only when either
    // end has moved since the last pass.
    const auto legTo = [&](int row, VisualMissionItem *item, double latitude, double longitude) -> LegMemo & {
        LegMemo &leg = _legMemo[size_t(row)];
        // A moved end makes both the leg and the distance to home stale, and NaN forces each to be
        // worked out again, as it equals nothing. Dragging one waypoint therefore costs the leg to
        // it and the leg from it, while the others come from the memo.
        if (leg.toLatitude != latitude || leg.toLongitude != longitude) {
            leg.toLatitude = latitude;
            leg.toLongitude = longitude;
            leg.fromLatitude = std::numeric_limits<double>::quiet_NaN();
            leg.homeLatitude = std::numeric_limits<double>::quiet_NaN();
        }
        if (leg.fromLatitude != lastLatitude || leg.fromLongitude != lastLongitude) {
            const QGeoCoordinate from = last->exitCoordinate();
            const QGeoCoordinate to = item->entryCoordinate();
            leg.fromLatitude = lastLatitude;
            leg.fromLongitude = lastLongitude;
            leg.distance = from.distanceTo(to);
            leg.azimuth = from.azimuthTo(to);
        }
        return leg;
    };

    // This runs for every step of a dragged waypoint, over every item: the list holds visual
    // items only, and a simple item is a SimpleMissionItem, so plain casts do. get() would also
    // hand each object to QML's ownership rules, a locked call per item.
    for (int row = 0; row < rows; ++row) {
        auto *item = static_cast<VisualMissionItem *>(_visualItems->objectAt(row));
        auto *simple = item->isSimpleItem() ? static_cast<SimpleMissionItem *>(item) : nullptr;
        auto *complex = item->isSimpleItem() ? nullptr : qobject_cast<ComplexMissionItem *>(item);
        const int command = simple ? simple->command() : -1;
        const bool specifiesCoordinate = item->specifiesCoordinate();
        const bool isLand = item->isLandCommand();
        double entryAltitude = std::numeric_limits<double>::quiet_NaN();
        if (specifiesCoordinate) {
            entryAltitude = item->amslEntryAlt();
            coordinateItems.append({item, entryAltitude});
        }
        // From this row on the items no longer add to the totals, since the vehicle has turned for
        // home. The way back is added after the loop.
        if (command == MAV_CMD_NAV_RETURN_TO_LAUNCH) {
            rtlSeen = true;
        }
        // Set once at the end of the row: a reset to 0 first would announce a change of every
        // item on every recalculation, and each is bound to by the map and the terrain profile.
        double itemAzimuth = 0;
        double itemDistance = 0;
        double itemDistanceFromStart = 0;

        // While the camera follows a place or gimbal commands, its angles are not known from the
        // plan, so the angles carried so far no longer apply.
        if (command == MAV_CMD_NAV_ROI || command == MAV_CMD_DO_SET_ROI_LOCATION
            || command == MAV_CMD_DO_SET_ROI_WPNEXT_OFFSET || command == MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW) {
            record.gimbalYaw = std::numeric_limits<double>::quiet_NaN();
            record.gimbalPitch = std::numeric_limits<double>::quiet_NaN();
        }
        // An angle normally holds until another replaces it. With the setting on, items without an
        // angle clear it again, so it shows only where it is set.
        if (isNumber(item->specifiedGimbalYaw()) || gimbalOnlyWhenSet) {
            record.gimbalYaw = item->specifiedGimbalYaw();
        }
        if (isNumber(item->specifiedGimbalPitch()) || gimbalOnlyWhenSet) {
            record.gimbalPitch = item->specifiedGimbalPitch();
        }

        if (row > 0 && !rtlSeen) {
            // Given before this item's own stretch is added, so the item sees the vehicle as it is
            // on the way to it, with the speed set by the items before.
            item->setMissionFlightStatus(record);
            const bool vtolInHover = record.vtolMode == OBKMAVLink::VehicleClassMultiRotor;
            // A takeoff ahead of the first position ties the path to home, matching the rule for
            // the legs. A vehicle that hovers also spends time climbing: 50 m at 2.5 m/s add 20 s.
            if (firstCoordinateItem && simple
                && (command == MAV_CMD_NAV_TAKEOFF || command == MAV_CMD_NAV_VTOL_TAKEOFF) && homeValid) {
                linkStartToHome = true;
                if (hoverClass) {
                    const double ascent = appValue(&AppSettings::offlineEditingAscentSpeed, 0);
                    const double climb = std::abs(home->amslEntryAlt() - item->amslExitAlt()) / ascent;
                    // Without settings the ascent speed is 0 and the quotient infinite, or NaN for
                    // no climb at all; the time is then left out.
                    if (std::isfinite(climb)) {
                        record.hoverTime += climb;
                        record.totalTime += climb;
                        _updateBatteryNeeds(record, -1);
                    }
                }
            }
            // A delay counts for items without a position too, and costs hover or cruise time by
            // the current mode. After a landing nothing is added to times and distances.
            if (!afterLand) {
                _accumulateLeg(record, vtolInHover, 0, 0, item->additionalTimeDelay(), 0, -1);
            }
            if (specifiesCoordinate) {
                if (simple) {
                    widen(_workingMinAMSL, _workingMaxAMSL, entryAltitude);
                } else if (complex) {
                    widen(_workingMinAMSL, _workingMaxAMSL, complex->minAMSLAltitude());
                    widen(_workingMinAMSL, _workingMaxAMSL, complex->maxAMSLAltitude());
                }
                if (!item->isStandaloneCoordinate()) {
                    firstCoordinateItem = false;
                    double latitude = 0;
                    double longitude = 0;
                    placeOf(item, simple, true, latitude, longitude);
                    if (simple) {
                        const double specifiedYaw = simple->specifiedVehicleYaw();
                        // Without a specified heading the vehicle is taken to face along the leg,
                        // reckoned even for the first point, which may have no leg drawn to it.
                        if (std::isnan(specifiedYaw)) {
                            // Towards the item's own parameters: its entry, as the leg's azimuth.
                            record.vehicleYaw = legTo(row, item, latitude, longitude).azimuth;
                        } else {
                            record.vehicleYaw = specifiedYaw;
                        }
                        item->setMissionVehicleYaw(record.vehicleYaw);
                    }
                    if (last != home || linkStartToHome) {
                        LegMemo &leg = legTo(row, item, latitude, longitude);
                        const double distance = leg.distance;
                        // The way from a landing to the next point is not flown, so it adds no
                        // length, though direction and height difference are still set.
                        if (!lastIsLand) {
                            itemDistance = distance;
                            totalHorizontal += distance;
                            if (!afterLand) {
                                _accumulateLeg(record, vtolInHover, distance / record.hoverSpeed,
                                               distance / record.cruiseSpeed, 0, distance, item->sequenceNumber());
                            }
                        }
                        item->setAltDifference(entryAltitude - lastExitAltitude);
                        itemAzimuth = leg.azimuth;
                        itemDistanceFromStart = totalHorizontal;
                        // The distance to home is remembered separately from the leg, since home
                        // can move while both ends of the leg stay.
                        if (leg.homeLatitude != homeExit.latitude() || leg.homeLongitude != homeExit.longitude()) {
                            leg.homeLatitude = homeExit.latitude();
                            leg.homeLongitude = homeExit.longitude();
                            leg.homeDistance = homeExit.distanceTo(item->entryCoordinate());
                        }
                        record.maxTelemetry = std::max(record.maxTelemetry, leg.homeDistance);
                    }
                    // The way flown inside a pattern is added after the leg that leads to it. The
                    // item's own distance from the start was taken before this, so it is measured
                    // to the entry of the pattern.
                    if (complex) {
                        const double distance = complex->complexDistance();
                        record.maxTelemetry =
                            std::max(record.maxTelemetry, complex->greatestDistanceTo(complex->exitCoordinate()));
                        if (!afterLand) {
                            _accumulateLeg(record, vtolInHover, distance / record.hoverSpeed,
                                           distance / record.cruiseSpeed, 0, distance, complex->sequenceNumber());
                        }
                        totalHorizontal += distance;
                    }
                    // From here the next leg starts at this item's exit. Standalone places never
                    // get here, so the path runs past them.
                    last = item;
                    lastIsLand = isLand;
                    placeOf(item, simple, false, lastLatitude, lastLongitude);
                    lastExitAltitude = simple ? entryAltitude : item->amslExitAlt();
                }
            }
        }

        // Applied after the item's leg: the vehicle takes up the new speed on reaching the item,
        // so the leg leading to it still counts with the old one. The mode decides which of the
        // two speeds is replaced.
        const double speed = item->specifiedFlightSpeed();
        if (isNumber(speed)) {
            if (vehicleClass == OBKMAVLink::VehicleClassMultiRotor
                || (vehicleClass == OBKMAVLink::VehicleClassVTOL && record.vtolMode == OBKMAVLink::VehicleClassMultiRotor)) {
                record.hoverSpeed = speed;
            } else {
                record.cruiseSpeed = speed;
            }
            record.vehicleSpeed = speed;
        }
        // The mode likewise changes for the stretch behind the item. A VTOL takeoff is hovered,
        // starting from the mode set in _initFlightStatus, and the flight goes on in forward mode
        // from there.
        if (simple && vehicleClass == OBKMAVLink::VehicleClassVTOL) {
            if (command == MAV_CMD_NAV_VTOL_LAND) {
                record.vtolMode = OBKMAVLink::VehicleClassMultiRotor;
            } else if (command == MAV_CMD_DO_VTOL_TRANSITION) {
                const int state = int(simple->missionItem().param1());
                if (state == MAV_VTOL_STATE_MC) {
                    record.vtolMode = OBKMAVLink::VehicleClassMultiRotor;
                } else if (state == MAV_VTOL_STATE_FW) {
                    record.vtolMode = OBKMAVLink::VehicleClassFixedWing;
                }
            } else if (command == MAV_CMD_NAV_LAND || command == MAV_CMD_NAV_TAKEOFF
                       || command == MAV_CMD_NAV_VTOL_TAKEOFF) {
                record.vtolMode = OBKMAVLink::VehicleClassFixedWing;
            }
        }
        // Set at the end of the row, so the approach to the landing itself still counts.
        if (isLand) {
            afterLand = true;
        }
        item->setAzimuth(itemAzimuth);
        item->setDistance(itemDistance);
        item->setDistanceFromStart(itemDistanceFromStart);
    }
    last->setMissionVehicleYaw(record.vehicleYaw);

    // Adds the way back that no item stands for. It counts towards planned distance and time but
    // not towards the total distance, which covers the legs between items.
    if (rtlSeen && last != home && homeValid) {
        const double distance = homeExit.distanceTo(last->entryCoordinate());
        if (!afterLand) {
            // A rover or boat keeps to the ground or the water: its items' altitudes take no time to lose.
            const double descent = _vehicleClass() == OBKMAVLink::VehicleClassRoverBoat
                                       ? 0
                                       : std::abs(last->amslEntryAlt() - home->amslExitAlt())
                                             / appValue(&AppSettings::offlineEditingDescentSpeed, 0);
            // Passed without a sequence number, so the return can raise the number of batteries
            // but does not set a change point. An infinite descent time, from a missing speed,
            // counts as 0.
            _accumulateLeg(record, record.vtolMode == OBKMAVLink::VehicleClassMultiRotor, distance / record.hoverSpeed,
                           distance / record.cruiseSpeed, std::isfinite(descent) ? descent : 0, distance, -1);
        }
    }
    record.totalDistance = totalHorizontal;
    // Tells two cases apart: 0 means that battery data exist but no change was placed, while -1
    // stays when there are no data.
    if (record.batteryCapacityMah != 0 && record.batteryChangePoint == -1) {
        record.batteryChangePoint = 0;
    }
    // Home's altitude belongs to the profile only if the path starts there; otherwise a distant
    // home height would squeeze the range.
    if (linkStartToHome) {
        widen(_workingMinAMSL, _workingMaxAMSL, _settingsItem->plannedHomePositionAltitude()->rawValue().toDouble());
    }

    const double span = _workingMaxAMSL - _workingMinAMSL;
    for (const CoordinateRow &row : std::as_const(coordinateItems)) {
        VisualMissionItem *item = row.item;
        // Heights become shares of the range, known only now that all rows have been seen. With a
        // range of 100 to 200 m, 150 m gives 0.5. A flat or unknown range would divide by zero or
        // NaN, so fixed values are used.
        if (span != 0 && !std::isnan(span)) {
            item->setAltPercent((row.entryAltitude - _workingMinAMSL) / span);
            const double terrain = item->terrainAltitude();
            if (std::isnan(terrain)) {
                item->setTerrainPercent(std::numeric_limits<double>::quiet_NaN());
                item->setTerrainCollision(false);
            } else {
                item->setTerrainPercent((terrain - _workingMinAMSL) / span);
                // Terrain of unknown height gives no collision; an item exactly at ground level
                // does not count as one either.
                item->setTerrainCollision(row.entryAltitude < terrain);
            }
        } else {
            item->setAltPercent(0);
            item->setTerrainPercent(std::numeric_limits<double>::quiet_NaN());
            item->setTerrainCollision(false);
        }
    }
}

void MissionController::_recalcMissionFlightStatus()
{
    // Cleared first, so a change signalled by the items during the pass can queue another.
    _recalcStatusQueued = false;
    if (!_visualItems || _visualItems->count() == 0 || !_settingsItem) {
        return;
    }
    qCDebug(MissionControllerLog) << "_recalcMissionFlightStatus";
    _computeFlightStatus(_workingFlightStatus);
    // Published in one step after the pass, so a getter called while items announce their new
    // values still sees the previous complete result and not a half-added one.
    _missionFlightStatus = _workingFlightStatus;
    _minAMSLAltitude = _workingMinAMSL;
    _maxAMSLAltitude = _workingMaxAMSL;
    _emitTotals();
    _updateTimer->start(kUpdateTimeoutMsecs);
    emit recalcTerrainProfile();
}

void MissionController::_emitTotals()
{
    // Sent after each pass without comparing old and new values; whoever listens has to be ready
    // for an unchanged number.
    emit missionMaxTelemetryChanged(missionMaxTelemetry());
    emit missionTotalDistanceChanged(missionTotalDistance());
    emit missionPlannedDistanceChanged(missionPlannedDistance());
    emit missionHoverDistanceChanged(missionHoverDistance());
    emit missionCruiseDistanceChanged(missionCruiseDistance());
    emit missionTimeChanged();
    emit missionHoverTimeChanged();
    emit missionCruiseTimeChanged();
    emit batteryChangePointChanged(batteryChangePoint());
    emit batteriesRequiredChanged(batteriesRequired());
    emit minAMSLAltitudeChanged(_minAMSLAltitude);
    emit maxAMSLAltitudeChanged(_maxAMSLAltitude);
}

void MissionController::_complexBoundingBoxChanged()
{
    _updateTimer->start(kUpdateTimeoutMsecs);
}

void MissionController::_updateTimeout()
{
    // Works out the box around the waypoints, landings and takeoffs and the point of departure. It
    // runs late by design, since these are not needed while an item is still being dragged.
    QGeoCoordinate firstCoordinate;
    QGeoCoordinate takeoffCoordinate;
    // Latitudes are shifted by 90 and longitudes by 180, giving 0 to 180 and 0 to 360, so each
    // limit can start at the opposite end of its range. Latitude 47.4 and longitude 8.5 are
    // handled as 137.4 and 188.5 and shifted back below.
    double north = 0;
    double south = 180;
    double east = 0;
    double west = 360;
    double minAlt = 1000000;
    double maxAlt = -1000000;
    bool any = false;
    for (int row = 1; row < _visualItems->count(); ++row) {
        auto *simple = _visualItems->value<SimpleMissionItem *>(row);
        if (!simple) {
            continue;
        }
        const int command = simple->command();
        if (command != MAV_CMD_NAV_WAYPOINT && command != MAV_CMD_NAV_LAND && command != MAV_CMD_NAV_TAKEOFF) {
            continue;
        }
        const double lat = simple->missionItem().param5();
        const double lon = simple->missionItem().param6();
        if (std::isnan(lat) || std::isnan(lon)) {
            continue;
        }
        const QVariant raw = simple->altitude()->rawValue();
        // An altitude that is not set counts as 0, so that NaN does not get into the limits.
        const double alt = raw.isValid() && !std::isnan(raw.toDouble()) ? raw.toDouble() : 0.0;
        if (command == MAV_CMD_NAV_TAKEOFF) {
            takeoffCoordinate = QGeoCoordinate(lat, lon, alt);
            minAlt = alt;
            maxAlt = alt;
        } else if (!firstCoordinate.isValid()) {
            firstCoordinate = QGeoCoordinate(lat, lon, alt);
        }
        north = std::max(north, lat + 90.0);
        south = std::min(south, lat + 90.0);
        east = std::max(east, lon + 180.0);
        west = std::min(west, lon + 180.0);
        minAlt = std::min(minAlt, alt);
        maxAlt = std::max(maxAlt, alt);
        any = true;
    }
    // The departure is the takeoff if it has a position, else the first waypoint or landing, else
    // the planned home, which may itself be unset.
    QGeoCoordinate departure = takeoffCoordinate;
    if (!departure.isValid()) {
        departure = firstCoordinate.isValid() ? firstCoordinate : plannedHomePosition();
    }
    OBKGeoBoundingCube cube;
    // Without a single usable point the starting limits mean nothing, so the cube keeps its
    // default corners.
    if (any) {
        cube.pointNW = QGeoCoordinate(north - 90.0, west - 180.0, minAlt);
        cube.pointSE = QGeoCoordinate(south - 90.0, east - 180.0, maxAlt);
    }
    // Announced only when a corner or the departure has really changed, since the timer is also
    // restarted by edits that move nothing.
    if (cube.pointNW != _travelBoundingCube.pointNW || cube.pointSE != _travelBoundingCube.pointSE
        || departure != _departureCoordinate) {
        _travelBoundingCube.pointNW = cube.pointNW;
        _travelBoundingCube.pointSE = cube.pointSE;
        _departureCoordinate = departure;
        emit missionBoundingCubeChanged();
        qCDebug(MissionControllerLog) << "Bounding cube:" << cube.pointNW << cube.pointSE;
    }
}
