/*
 * Declares the QML-facing controller that edits a mission's list of visual items and publishes
 * what is derived from it: path segments, direction arrows, a tree for the plan panel, and
 * distance, time and battery totals. Edits enter through the invokable insert, remove and
 * transform methods; the private recalculation slots then bring the derived data back in line with
 * the list. The totals are fields of one flight status record, which the public getters only read.
 * The tree is kept in step by slots that follow insertions, removals and resets in the item list
 * and in the rally points. Several properties share planViewStateChanged, so the selection and the
 * flags that depend on it must be consistent before that signal goes out.
 */
#pragma once

#include "MissionManager/MissionFlightStatusRecord.h"
#include "MissionManager/PlanElementController.h"
#include "QmlControls/OBKGeoBoundingCube.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>

#include <limits>
#include <vector>

// Forward declarations are enough here because these types appear only as pointers. A type held by
// value, such as OBKGeoBoundingCube or MissionFlightStatusRecord, needs its full header above.
class ComplexMissionItem;
class FlightPathSegment;
class MissionItem;
class MissionManager;
class MissionSettingsItem;
class OBKTimer;
class QmlObjectListModel;
class QmlObjectTreeModel;
class SimpleMissionItem;
class TakeoffMissionItem;
class VisualMissionItem;

// The generated meta-object code needs the complete types behind pointer properties, while this
// header only forward declares them. These lines put the includes into the generated source alone,
// so users of the header don't pull them in.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("QmlControls/QmlObjectTreeModel.h")
Q_MOC_INCLUDE("MissionManager/TakeoffMissionItem.h")
Q_MOC_INCLUDE("MissionManager/FlightPathSegment.h")
Q_MOC_INCLUDE("MissionManager/VisualMissionItem.h")

OBK_DECLARE_LOGGING_CATEGORY(MissionControllerLog)

// The mission of a plan: the ordered visual items behind Plan view (row 0 always the settings
// item with the planned home), their editing, numbering and selection, the flight path drawn
// between them with the flight status it implies, the plan file's mission object, and the
// exchange with the manager vehicle's mission manager.
class MissionController : public PlanElementController
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *visualItems READ visualItems NOTIFY visualItemsReset)
    Q_PROPERTY(QmlObjectTreeModel *visualItemsTree READ visualItemsTree CONSTANT)
    Q_PROPERTY(QPersistentModelIndex planFileGroupIndex MEMBER _planFileGroupIndex CONSTANT)
    Q_PROPERTY(QPersistentModelIndex defaultsGroupIndex MEMBER _defaultsGroupIndex CONSTANT)
    Q_PROPERTY(QPersistentModelIndex missionGroupIndex MEMBER _missionGroupIndex CONSTANT)
    Q_PROPERTY(QPersistentModelIndex fenceGroupIndex MEMBER _fenceGroupIndex CONSTANT)
    Q_PROPERTY(QPersistentModelIndex rallyGroupIndex MEMBER _rallyGroupIndex CONSTANT)
    Q_PROPERTY(QPersistentModelIndex transformGroupIndex MEMBER _transformGroupIndex CONSTANT)
    Q_PROPERTY(QmlObjectListModel *simpleFlightPathSegments READ simpleFlightPathSegments CONSTANT)
    Q_PROPERTY(QmlObjectListModel *directionArrows READ directionArrows CONSTANT)
    Q_PROPERTY(QVariantList complexMissionItems READ complexMissionItems NOTIFY complexMissionItemsChanged)
    Q_PROPERTY(QGeoCoordinate plannedHomePosition READ plannedHomePosition NOTIFY plannedHomePositionChanged)
    Q_PROPERTY(bool homePositionSet READ homePositionSet NOTIFY homePositionSetChanged)
    Q_PROPERTY(QGeoCoordinate previousCoordinate MEMBER _previousCoordinate NOTIFY planViewStateChanged)
    Q_PROPERTY(FlightPathSegment *splitSegment MEMBER _splitSegment NOTIFY splitSegmentChanged)
    Q_PROPERTY(double progressPct READ progressPct NOTIFY progressPctChanged)
    Q_PROPERTY(int currentMissionIndex READ currentMissionIndex NOTIFY currentMissionIndexChanged)
    Q_PROPERTY(int resumeMissionIndex READ resumeMissionIndex NOTIFY resumeMissionIndexChanged)
    Q_PROPERTY(int currentPlanViewSeqNum READ currentPlanViewSeqNum NOTIFY planViewStateChanged)
    Q_PROPERTY(int currentPlanViewVIIndex READ currentPlanViewVIIndex NOTIFY planViewStateChanged)
    Q_PROPERTY(VisualMissionItem *currentPlanViewItem READ currentPlanViewItem NOTIFY planViewStateChanged)
    Q_PROPERTY(TakeoffMissionItem *takeoffMissionItem READ takeoffMissionItem NOTIFY takeoffMissionItemChanged)
    Q_PROPERTY(bool isInsertTakeoffValid MEMBER _isInsertTakeoffValid NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isInsertLandValid MEMBER _isInsertLandValid NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isInsertROIValid MEMBER _isInsertROIValid NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isROIActive MEMBER _isROIActive NOTIFY planViewStateChanged)
    Q_PROPERTY(bool isROIBeginCurrentItem MEMBER _isROIBeginCurrentItem NOTIFY planViewStateChanged)
    Q_PROPERTY(bool flyThroughCommandsAllowed MEMBER _flyThroughCommandsAllowed NOTIFY planViewStateChanged)
    Q_PROPERTY(bool hasLandItem MEMBER _hasLandItem NOTIFY hasLandItemChanged)
    Q_PROPERTY(bool multipleLandPatternsAllowed READ multipleLandPatternsAllowed NOTIFY multipleLandPatternsAllowedChanged)
    Q_PROPERTY(int globalAltitudeFrame READ globalAltitudeFrame WRITE setGlobalAltitudeFrame NOTIFY globalAltitudeFrameChanged)
    Q_PROPERTY(int globalAltitudeFrameDefault READ globalAltitudeFrameDefault NOTIFY globalAltitudeFrameChanged)
    Q_PROPERTY(double missionTotalDistance READ missionTotalDistance NOTIFY missionTotalDistanceChanged)
    Q_PROPERTY(double missionPlannedDistance READ missionPlannedDistance NOTIFY missionPlannedDistanceChanged)
    Q_PROPERTY(double missionTime READ missionTime NOTIFY missionTimeChanged)
    Q_PROPERTY(double missionHoverDistance READ missionHoverDistance NOTIFY missionHoverDistanceChanged)
    Q_PROPERTY(double missionCruiseDistance READ missionCruiseDistance NOTIFY missionCruiseDistanceChanged)
    Q_PROPERTY(double missionHoverTime READ missionHoverTime NOTIFY missionHoverTimeChanged)
    Q_PROPERTY(double missionCruiseTime READ missionCruiseTime NOTIFY missionCruiseTimeChanged)
    Q_PROPERTY(double missionMaxTelemetry READ missionMaxTelemetry NOTIFY missionMaxTelemetryChanged)
    Q_PROPERTY(int batteryChangePoint READ batteryChangePoint NOTIFY batteryChangePointChanged)
    Q_PROPERTY(int batteriesRequired READ batteriesRequired NOTIFY batteriesRequiredChanged)
    Q_PROPERTY(OBKGeoBoundingCube *travelBoundingCube READ travelBoundingCube NOTIFY missionBoundingCubeChanged)
    Q_PROPERTY(double minAMSLAltitude READ minAMSLAltitude WRITE setMinAMSLAltitude NOTIFY minAMSLAltitudeChanged)
    Q_PROPERTY(double maxAMSLAltitude READ maxAMSLAltitude WRITE setMaxAMSLAltitude NOTIFY maxAMSLAltitudeChanged)

public:
    // The altitude frames of a mission (the values of the QML global's AltitudeFrame).
    static constexpr int AltitudeFrameMixed = 0;
    // Also the starting value of _globalAltitudeFrame and the fallback in
    // globalAltitudeFrameDefault, so it is the frame a fresh controller hands to new items.
    static constexpr int AltitudeFrameRelative = 1;
    static constexpr int AltitudeFrameAbsolute = 2;
    static constexpr int AltitudeFrameCalcAboveTerrain = 3;
    static constexpr int AltitudeFrameTerrain = 4;
    static constexpr int AltitudeFrameNone = 5;

    // Q_ENUM exposes these names and numbers to QML. Ok is zero, so a bare truth test in script is
    // false when the check passes; compare with the named value instead.
    enum SendToVehiclePreCheckState {
        SendToVehiclePreCheckStateOk = 0,
        SendToVehiclePreCheckStateNoActiveVehicle = 1,
        SendToVehiclePreCheckStateFirwmareVehicleMismatch = 2,
        SendToVehiclePreCheckStateActiveMission = 3,
    };
    Q_ENUM(SendToVehiclePreCheckState)

    explicit MissionController(PlanMasterController *masterController, QObject *parent = nullptr);
    // Members held by value are destroyed before the QObject base deletes its children. A child
    // object that still points at one of the embedded objects therefore outlives it briefly and
    // must not touch it while being destroyed.
    ~MissionController() override;

    // A visual item index of -1 appends.
    Q_INVOKABLE VisualMissionItem *insertSimpleMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex,
                                                           bool makeCurrentItem = false);
    // QML takes ownership of a QObject returned by an invokable method if it has no parent and no
    // explicit ownership. An inserted item therefore needs one or the other before it is returned,
    // or the script engine may delete it while the list still holds it.
    Q_INVOKABLE VisualMissionItem *insertTakeoffItem(const QGeoCoordinate &coordinate, int visualItemIndex,
                                                     bool makeCurrentItem = false);
    Q_INVOKABLE VisualMissionItem *insertLandItem(const QGeoCoordinate &coordinate, int visualItemIndex,
                                                  bool makeCurrentItem = false);
    Q_INVOKABLE VisualMissionItem *insertROIMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex,
                                                        bool makeCurrentItem = false);
    Q_INVOKABLE VisualMissionItem *insertCancelROIMissionItem(int visualItemIndex, bool makeCurrentItem = false);
    Q_INVOKABLE VisualMissionItem *insertComplexMissionItem(const QString &itemName,
                                                            const QGeoCoordinate &mapCenterCoordinate,
                                                            int visualItemIndex, bool makeCurrentItem = false);
    Q_INVOKABLE VisualMissionItem *insertComplexMissionItemFromKMLOrSHP(const QString &itemName, const QString &file,
                                                                        int visualItemIndex,
                                                                        bool makeCurrentItem = false);
    // Takes a row of the visual item list, which visualItemIndexForObject can supply, and not a
    // sequence number. The two drift apart when one visual item stands for several raw items: if
    // row 2 starts at number 2 and covers ten raw items, row 3 starts at number 12.
    Q_INVOKABLE void removeVisualItem(int viIndex);
    Q_INVOKABLE int visualItemIndexForObject(QObject *object) const;
    Q_INVOKABLE void setHomePosition(const QGeoCoordinate &coordinate);
    // Returns nothing, because the outcome is reported later: resumeMissionReady on success,
    // resumeMissionUploadFail when the upload fails. A caller has to be connected to both before
    // calling.
    Q_INVOKABLE void resumeMission(int resumeIndex);
    Q_INVOKABLE void applyDefaultMissionAltitude();
    // Selects by sequence number, whereas the insert and remove methods work with list rows.
    // Passing a row here can pick the wrong item as soon as an earlier item covers more than one
    // number.
    Q_INVOKABLE void setCurrentPlanViewSeqNum(int sequenceNumber, bool force);
    Q_INVOKABLE void repositionMission(const QGeoCoordinate &newHome, bool repositionTakeoffItems = true,
                                       bool repositionLandingItems = true);
    // The takeoff and landing flags default to false here and in rotateMission but to true in
    // repositionMission. A caller that gives only distances asks for the items in between to move,
    // so pass the flags explicitly to shift the whole mission.
    Q_INVOKABLE void offsetMission(double eastMeters, double northMeters, double upMeters = 0,
                                   bool offsetTakeoffItems = false, bool offsetLandingItems = false);
    Q_INVOKABLE void rotateMission(double degreesCW, bool rotateTakeoffItems = false, bool rotateLandingItems = false);
    // Const, so it only reports whether sending makes sense and starts no transfer. sendToVehicle
    // returns no status, which makes this the place to find a reason for holding back beforehand.
    Q_INVOKABLE SendToVehiclePreCheckState sendToVehiclePreCheck() const;

    void start(bool flyView) override;
    void save(QJsonObject &json) override;
    bool load(const QJsonObject &json, QString &errorString) override;
    void loadFromVehicle() override;
    void removeAll() override;
    bool showPlanFromManagerVehicle() override;
    bool supported() const override { return true; }
    bool containsItems() const override;
    bool syncInProgress() const override;
    bool dirty() const override;
    void setDirty(bool dirty) override;
    // The result is not known when this returns; success or failure comes back through
    // _managerSendComplete. The same holds for removeAllFromVehicle and _managerRemoveAllComplete.
    void sendToVehicle() override;
    void removeAllFromVehicle() override;

    // The list object itself can be replaced, which visualItemsReset announces. Fetch the pointer
    // again after that signal instead of storing it, or it may refer to a list that is no longer
    // the mission.
    QmlObjectListModel *visualItems() const { return _visualItems; }
    // The property is CONSTANT, so bindings read the pointer once. The tree has to be updated in
    // place and never exchanged for a new object, unlike the item list.
    QmlObjectTreeModel *visualItemsTree() const { return _visualItemsTree; }
    QPersistentModelIndex missionGroupIndex() const { return _missionGroupIndex; }
    QPersistentModelIndex rallyGroupIndex() const { return _rallyGroupIndex; }
    // As with the tree, CONSTANT means that the segment and arrow models must keep their identity:
    // a recalculation changes their contents, and views learn of it through the models' own
    // signals.
    QmlObjectListModel *simpleFlightPathSegments() const { return _simpleFlightPathSegments; }
    QmlObjectListModel *directionArrows() const { return _directionArrows; }
    QVariantList complexMissionItems() const;
    QGeoCoordinate plannedHomePosition() const;
    // Derived from the coordinate on each call, so there is no second flag to keep in step.
    // homePositionSetChanged still has to be emitted when the coordinate turns from invalid to
    // valid or back.
    bool homePositionSet() const { return plannedHomePosition().isValid(); }
    double progressPct() const { return _progressPct; }
    int currentMissionIndex() const;
    int resumeMissionIndex() const;
    int currentPlanViewSeqNum() const { return _currentPlanViewSeqNum; }
    int currentPlanViewVIIndex() const { return _currentPlanViewVIIndex; }
    VisualMissionItem *currentPlanViewItem() const { return _currentPlanViewItem; }
    TakeoffMissionItem *takeoffMissionItem() const;
    bool isInsertTakeoffValid() const { return _isInsertTakeoffValid; }
    bool isInsertLandValid() const { return _isInsertLandValid; }
    bool isInsertROIValid() const { return _isInsertROIValid; }
    bool isROIActive() const { return _isROIActive; }
    bool flyThroughCommandsAllowed() const { return _flyThroughCommandsAllowed; }
    bool hasLandItem() const { return _hasLandItem; }
    FlightPathSegment *splitSegment() const { return _splitSegment; }
    bool multipleLandPatternsAllowed() const;
    int globalAltitudeFrame() const { return _globalAltitudeFrame; }
    void setGlobalAltitudeFrame(int altitudeFrame);
    // The frame new items take: the mission's frame, Relative while the mission mixes frames.
    int globalAltitudeFrameDefault() const
    {
        // Never yields Mixed: Mixed (0) gives 1, while Terrain (4) gives 4. The result depends on
        // _globalAltitudeFrame alone, which is why its property can share
        // globalAltitudeFrameChanged.
        return _globalAltitudeFrame == AltitudeFrameMixed ? AltitudeFrameRelative : _globalAltitudeFrame;
    }

    // This and the following totals are plain reads of the published record and trigger no
    // calculation. Whoever replaces the record must emit the matching change signals, or bindings
    // keep showing the previous totals.
    double missionTotalDistance() const { return _missionFlightStatus.totalDistance; }
    double missionPlannedDistance() const { return _missionFlightStatus.plannedDistance; }
    double missionTime() const { return _missionFlightStatus.totalTime; }
    double missionHoverDistance() const { return _missionFlightStatus.hoverDistance; }
    double missionCruiseDistance() const { return _missionFlightStatus.cruiseDistance; }
    double missionHoverTime() const { return _missionFlightStatus.hoverTime; }
    double missionCruiseTime() const { return _missionFlightStatus.cruiseTime; }
    double missionMaxTelemetry() const { return _missionFlightStatus.maxTelemetry; }
    int batteryChangePoint() const { return _missionFlightStatus.batteryChangePoint; }
    int batteriesRequired() const { return _missionFlightStatus.batteriesRequired; }
    // A reference to the live member, whose values change with the next published pass. Copy the
    // record to compare states before and after an edit.
    const MissionFlightStatusRecord &missionFlightStatus() const { return _missionFlightStatus; }
    // Points at an embedded member, so the caller must not delete it and it is valid only as long
    // as the controller. The pointer never changes; missionBoundingCubeChanged has to announce new
    // contents.
    OBKGeoBoundingCube *travelBoundingCube() { return &_travelBoundingCube; }
    QGeoCoordinate departureCoordinate() const { return _departureCoordinate; }
    double minAMSLAltitude() const { return _minAMSLAltitude; }
    double maxAMSLAltitude() const { return _maxAMSLAltitude; }
    void setMinAMSLAltitude(double altitude);
    void setMaxAMSLAltitude(double altitude);
    // The flight path's segment from `from` to `to`; null when the path has none.
    FlightPathSegment *segmentFor(VisualMissionItem *from, VisualMissionItem *to) const;

    // Whether `item` is the first landing pattern of the mission.
    bool isFirstItemOfPatternClass(VisualMissionItem *item) const;

    // Fills `visualItems` from a plan file's mission object; false with a message on failure,
    // with nothing of the list's items left behind.
    bool _loadJsonMissionFileV2(const QJsonObject &json, QmlObjectListModel *visualItems, QString &errorString);
    // Installs a list read by one of the loaders, with its settings item at row 0.
    void _adoptLoadedItems(QmlObjectListModel *loadedItems);
    // A new settings item at row 0 of `visualItems`.
    MissionSettingsItem *_addMissionSettings(QmlObjectListModel *visualItems);
    // Static and given its list as an argument, so it can work on a freshly read list before that
    // list is installed as the mission.
    static void _scanForAdditionalSettings(QmlObjectListModel *visualItems, PlanMasterController *masterController);
    // Appends every item's raw items, children of `parent`; false always (no end item is added).
    static bool _convertToMissionItems(QmlObjectListModel *visualItems, QList<MissionItem *> &items, QObject *parent);

    // Views drawn from a prepared plan (terrain profile tests and benchmark): installs `visualItems`
    // as it is, and the distance, with no recalculation.
    void setVisualItems(QmlObjectListModel *visualItems);
    void setMissionTotalDistance(double distance);
    void setAMSLAltitudeRange(double minAltitude, double maxAltitude);

signals:
    void visualItemsReset();
    void splitSegmentChanged();
    void newItemsFromVehicle();
    void missionTotalDistanceChanged(double missionTotalDistance);
    void missionPlannedDistanceChanged(double missionPlannedDistance);
    void missionTimeChanged();
    void missionHoverDistanceChanged(double missionHoverDistance);
    void missionHoverTimeChanged();
    void missionCruiseDistanceChanged(double missionCruiseDistance);
    void missionCruiseTimeChanged();
    void missionMaxTelemetryChanged(double missionMaxTelemetry);
    void complexMissionItemsChanged();
    void resumeMissionIndexChanged();
    void resumeMissionReady();
    void resumeMissionUploadFail();
    void batteryChangePointChanged(int batteryChangePoint);
    void batteriesRequiredChanged(int batteriesRequired);
    void plannedHomePositionChanged(const QGeoCoordinate &plannedHomePosition);
    void homePositionSetChanged();
    void progressPctChanged(double progressPct);
    void currentMissionIndexChanged(int currentMissionIndex);
    void planViewStateChanged();
    void takeoffMissionItemChanged();
    void missionBoundingCubeChanged();
    void hasLandItemChanged();
    void multipleLandPatternsAllowedChanged();
    void minAMSLAltitudeChanged(double minAMSLAltitude);
    void maxAMSLAltitudeChanged(double maxAMSLAltitude);
    void recalcTerrainProfile();
    // Unlike most signals here, this one and the next are no property's notifier. They are
    // requests for a recalculation, named after the slots that do the work, and say nothing about
    // a value having changed.
    void _recalcMissionFlightStatusSignal();
    void _recalcFlightPathSegmentsSignal();
    void globalAltitudeFrameChanged();

private slots:
    void _newMissionItemsAvailableFromVehicle(bool removeAllRequested);
    void _itemCommandChanged();
    void _tellItemsHomeMoved();
    void _currentMissionIndexChanged(int currentIndex);
    void _recalcFlightPathSegments();
    void _recalcMissionFlightStatus();
    void _progressPctChanged(double progressPct);
    void _visualItemsDirtyChanged(bool dirty);
    void _updateTimeout();
    void _complexBoundingBoxChanged();
    void _recalcAll();
    void _recalcPlanViewState();
    // The arguments follow the item model convention: first and last are both included, so first 2
    // and last 4 mean three rows.
    void _syncTreeMissionItemsInserted(const QModelIndex &parent, int first, int last);
    // Runs while the rows are still in the source list, the last moment at which their objects can
    // be looked up by row. Work that needs the list's new count can't be done here.
    void _syncTreeMissionItemsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void _syncTreeMissionItemsReset();
    void _syncTreeRallyPointsInserted(const QModelIndex &parent, int first, int last);
    void _syncTreeRallyPointsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    // Runs once the rows are gone, so a count taken here is the new one. That complements the slot
    // above, which still sees the points about to leave.
    void _syncTreeRallyPointsRemoved(const QModelIndex &parent, int first, int last);
    void _syncTreeRallyPointsReset();
    void _takeManagerVehicleHome();

protected:
    void _managerVehicleChanged(Vehicle *managerVehicle) override;
    void _managerLoadComplete() override {}
    const QLoggingCategory &_log() const override;
    void _managerSendComplete(bool error) override;
    void _managerRemoveAllComplete(bool error) override;

private:
    void _buildPlanTree();
    void _appendRallyHeader();
    QmlObjectListModel *_rallyPoints() const;
    void _initAllVisualItems();
    void _initVisualItem(VisualMissionItem *item);
    void _swapVisualItemList(QmlObjectListModel *newItems);
    void _renumberItems();
    int _nextSequenceNumber() const;
    void _rebuildChildItems();
    void _recalcAllWithHint(const QGeoCoordinate &hint);
    bool _previousItemAltitude(int index, double &altitude, int &altitudeFrame) const;
    SimpleMissionItem *_insertSimpleItemAt(const QGeoCoordinate &coordinate, int command, int index, bool makeCurrent);
    void _insertComplexItemAt(const QGeoCoordinate &hint, ComplexMissionItem *item, int index, bool makeCurrent);
    void _insertItem(VisualMissionItem *item, int index);
    void _setTakeoffMissionItem(TakeoffMissionItem *takeoffItem);
    void _resetFlightStatus();
    // Const, like _accumulateLeg and _updateBatteryNeeds, so the results can go only into the
    // record passed in. _computeFlightStatus is not const, since a pass also refreshes state kept
    // in the controller, such as the leg memo.
    void _initFlightStatus(MissionFlightStatusRecord &record) const;
    void _computeFlightStatus(MissionFlightStatusRecord &record);
    void _accumulateLeg(MissionFlightStatusRecord &record, bool vtolInHover, double hoverTime, double cruiseTime,
                        double extraTime, double distance, int sequenceNumber) const;
    void _updateBatteryNeeds(MissionFlightStatusRecord &record, int sequenceNumber) const;
    FlightPathSegment *_buildSegment(VisualMissionItem *from, VisualMissionItem *to, bool terrainFrame);
    void _emitTotals();
    bool _transformEligible(VisualMissionItem *item, bool takeoffs, bool landings) const;
    int _vehicleClass() const;
    int _homeCorrection() const;
    bool _isSurveyLike(QObject *item) const;

    Vehicle *_controllerVehicle = nullptr;
    MissionManager *_missionManager = nullptr;
    QmlObjectListModel *_visualItems = nullptr;
    // A persistent index follows its row when others are inserted or removed around it, but turns
    // invalid if the row itself is removed. As the properties over these indexes are CONSTANT, the
    // group nodes must exist before QML first reads them and must stay in the tree.
    QPersistentModelIndex _planFileGroupIndex;
    QPersistentModelIndex _defaultsGroupIndex;
    QPersistentModelIndex _missionGroupIndex;
    QPersistentModelIndex _fenceGroupIndex;
    QPersistentModelIndex _rallyGroupIndex;
    QPersistentModelIndex _transformGroupIndex;
    // What the plan tree's fixed nodes show: the tree holds objects, never owns them.
    QObject _planFileGroup;
    // Held by value, so their addresses are fixed for the controller's life and can identify the
    // nodes. Nothing may delete them through the tree, because they were not allocated on their
    // own.
    QObject _defaultsGroup;
    QObject _missionGroup;
    QObject _fenceGroup;
    QObject _rallyGroup;
    QObject _transformGroup;
    QObject _planFileInfo;
    QObject _defaultsInfo;
    QObject _fenceEditor;
    QObject _rallyHeader;
    QObject _transformEditor;
    QmlObjectTreeModel *_visualItemsTree = nullptr;
    // A shortcut to row 0 of the current list. It must be set again whenever the list is swapped,
    // or it refers to an item of the old one.
    MissionSettingsItem *_settingsItem = nullptr;
    QmlObjectListModel *_simpleFlightPathSegments = nullptr;
    QmlObjectListModel *_directionArrows = nullptr;
    // The key is ordered, so the segment from A to B is not found when asked for from B to A. It
    // is built from raw addresses, and a new item may reuse the address of a deleted one; entries
    // naming an item must go before the item does.
    QHash<QPair<VisualMissionItem *, VisualMissionItem *>, FlightPathSegment *> _segmentsByItemPair;
    bool _vehicleLoadRequested = false;
    bool _renumbering = false;
    MissionFlightStatusRecord _missionFlightStatus;
    // No getter exposes this record, so values in it stay out of sight until they reach
    // _missionFlightStatus.
    MissionFlightStatusRecord _workingFlightStatus;
    // NaN stands for no altitude so far, which 0 could not do because 0 is a real altitude. An
    // ordinary comparison with NaN is false and would never accept the first value, whereas
    // std::fmin(NaN, 120) gives 120.
    double _workingMinAMSL = std::numeric_limits<double>::quiet_NaN();
    double _workingMaxAMSL = std::numeric_limits<double>::quiet_NaN();
    // Compares a pass from the kept legs with one that keeps nothing.
    friend class MissionFlightStatusTest;
    // Each row's leg as the last flight status pass worked it out, with the places it was worked
    // out from: a dragged waypoint changes two legs, and the pass runs on every step of the drag.
    struct LegMemo
    {
        // NaN compares unequal to everything, itself included, so an entry that was never filled
        // can't pass for a match. An invalid coordinate also reads as NaN, so a leg with such an
        // end is worked out again on every pass.
        double fromLatitude = std::numeric_limits<double>::quiet_NaN();
        double fromLongitude = std::numeric_limits<double>::quiet_NaN();
        double toLatitude = std::numeric_limits<double>::quiet_NaN();
        double toLongitude = std::numeric_limits<double>::quiet_NaN();
        // Meaningful only while the four values above match the leg's ends. They hold no altitude,
        // so distance and azimuth must not depend on altitude; otherwise a height change would
        // leave a stale result in use.
        double distance = 0;
        double azimuth = 0;
        // Home has its own key because it moves independently of the leg. After a home move the
        // distance and azimuth of an unchanged leg remain usable, and only homeDistance has to be
        // renewed.
        double homeLatitude = std::numeric_limits<double>::quiet_NaN();
        double homeLongitude = std::numeric_limits<double>::quiet_NaN();
        double homeDistance = 0;
    };
    // Indexed by row, yet each entry is tested by its places. After an insertion at row 2, the
    // later entries face different legs, fail to match and are refilled, so shifting rows needs no
    // special clearing.
    std::vector<LegMemo> _legMemo;
    double _progressPct = 0;
    // Sequence number, list row and item pointer describe one selection, with -1, -1 and null for
    // none. All three notify through planViewStateChanged, so update them together before emitting
    // it.
    int _currentPlanViewSeqNum = -1;
    int _currentPlanViewVIIndex = -1;
    VisualMissionItem *_currentPlanViewItem = nullptr;
    // Becomes null by itself when the item is destroyed. _currentPlanViewItem is a raw pointer
    // without that protection and has to be reset before its item is deleted.
    QPointer<TakeoffMissionItem> _takeoffMissionItem;
    OBKTimer *_updateTimer = nullptr;
    OBKGeoBoundingCube _travelBoundingCube;
    QGeoCoordinate _departureCoordinate;
    QGeoCoordinate _previousCoordinate;
    // Exposed through MEMBER, so a plain assignment in C++ emits nothing; splitSegmentChanged must
    // be emitted by hand. It must also be cleared before the segment it points to is deleted.
    FlightPathSegment *_splitSegment = nullptr;
    bool _splitSegmentPending = false;
    // These starting values fit an empty plan: a takeoff may be inserted, a landing or ROI not
    // yet. They too are MEMBER properties, so C++ code that changes them must emit
    // planViewStateChanged itself.
    bool _isInsertTakeoffValid = true;
    bool _isInsertLandValid = false;
    bool _isInsertROIValid = false;
    bool _hasLandItem = false;
    bool _isROIActive = false;
    bool _flyThroughCommandsAllowed = false;
    bool _isROIBeginCurrentItem = false;
    double _minAMSLAltitude = 0;
    double _maxAMSLAltitude = 0;
    bool _vtolTakeoffInMission = false;
    int _globalAltitudeFrame = AltitudeFrameRelative;
    // Each kind of recalculation has its own flag, so a waiting segment rebuild doesn't hide a
    // waiting status pass. A flag has to be cleared when its pass runs, or later requests would
    // look as if they were already queued.
    bool _recalcSegmentsQueued = false;
    bool _recalcStatusQueued = false;
};
