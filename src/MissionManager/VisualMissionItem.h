/*
 * Defines what the mission controller and QML can ask of a mission entry without knowing its kind.
 * Subclasses answer the pure virtual questions and keep the data behind them, while values worked
 * out for the mission as a whole are stored here through plain setters. QML reads both sorts
 * through properties and follows later changes through the NOTIFY signals, so whoever changes an
 * answer must also emit its signal. Terrain height takes a path of its own: an announced move asks
 * for a lookup, a timer and a query carry it out, and the reply updates the stored height.
 */
#pragma once

#include "QmlControls/OBKGeoBoundingCube.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>

#include <limits>

// These types appear below only as pointers or references, so names are enough here and files that
// include this header do not depend on their definitions.
class FlightPathSegment;
class MissionController;
class MissionItem;
class OBKTimer;
class PlanMasterController;
class QJsonArray;
class QmlObjectListModel;
class TerrainAtCoordinateQuery;
class Vehicle;
struct MissionFlightStatusRecord;

// The three classes are pointer types of properties, and Qt 6 needs them complete to register
// those types. This macro puts the includes into the moc output only, which keeps the forward
// declarations above sufficient for everybody else.
Q_MOC_INCLUDE("MissionManager/FlightPathSegment.h")
Q_MOC_INCLUDE("MissionManager/PlanMasterController.h")
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

// The abstract base of every entry of a mission as the plan view shows it: the settings item,
// simple command items and pattern items. It holds what the mission controller computes for
// display, the grouping of coordinate-less items under their coordinate item, and the terrain
// height at the item's coordinate, which each item queries for itself.
class VisualMissionItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool homePosition READ homePosition CONSTANT)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(double amslEntryAlt READ amslEntryAlt NOTIFY amslEntryAltChanged)
    Q_PROPERTY(double terrainAltitude READ terrainAltitude NOTIFY terrainAltitudeChanged)
    Q_PROPERTY(bool terrainQueryFailed READ terrainQueryFailed NOTIFY terrainQueryFailedChanged)
    Q_PROPERTY(QGeoCoordinate entryCoordinate READ entryCoordinate NOTIFY entryCoordinateChanged)
    Q_PROPERTY(QGeoCoordinate exitCoordinate READ exitCoordinate NOTIFY exitCoordinateChanged)
    Q_PROPERTY(double amslExitAlt READ amslExitAlt NOTIFY amslExitAltChanged)
    Q_PROPERTY(bool exitCoordinateSameAsEntry READ exitCoordinateSameAsEntry NOTIFY exitCoordinateSameAsEntryChanged)
    Q_PROPERTY(QString commandDescription READ commandDescription NOTIFY commandDescriptionChanged)
    Q_PROPERTY(QString commandName READ commandName NOTIFY commandNameChanged)
    Q_PROPERTY(QString abbreviation READ abbreviation NOTIFY abbreviationChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool isCurrentItem READ isCurrentItem WRITE setIsCurrentItem NOTIFY isCurrentItemChanged)
    Q_PROPERTY(bool hasCurrentChildItem READ hasCurrentChildItem WRITE setHasCurrentChildItem NOTIFY hasCurrentChildItemChanged)
    Q_PROPERTY(int sequenceNumber READ sequenceNumber WRITE setSequenceNumber NOTIFY sequenceNumberChanged)
    Q_PROPERTY(int lastSequenceNumber READ lastSequenceNumber NOTIFY lastSequenceNumberChanged)
    Q_PROPERTY(bool specifiesCoordinate READ specifiesCoordinate NOTIFY specifiesCoordinateChanged)
    Q_PROPERTY(bool isStandaloneCoordinate READ isStandaloneCoordinate NOTIFY isStandaloneCoordinateChanged)
    Q_PROPERTY(bool specifiesAltitudeOnly READ specifiesAltitudeOnly NOTIFY specifiesAltitudeOnlyChanged)
    Q_PROPERTY(bool isSimpleItem READ isSimpleItem NOTIFY isSimpleItemChanged)
    Q_PROPERTY(bool isTakeoffItem READ isTakeoffItem NOTIFY isTakeoffItemChanged)
    Q_PROPERTY(bool isLandCommand READ isLandCommand NOTIFY isLandCommandChanged)
    Q_PROPERTY(bool isSurveyItem READ isSurveyItem CONSTANT)
    Q_PROPERTY(QString editorQml MEMBER _editorQml CONSTANT)
    Q_PROPERTY(QString mapVisualQML READ mapVisualQML CONSTANT)
    Q_PROPERTY(double specifiedFlightSpeed READ specifiedFlightSpeed NOTIFY specifiedFlightSpeedChanged)
    Q_PROPERTY(double specifiedGimbalYaw READ specifiedGimbalYaw NOTIFY specifiedGimbalYawChanged)
    Q_PROPERTY(double specifiedGimbalPitch READ specifiedGimbalPitch NOTIFY specifiedGimbalPitchChanged)
    Q_PROPERTY(double specifiedVehicleYaw READ specifiedVehicleYaw NOTIFY specifiedVehicleYawChanged)
    Q_PROPERTY(double missionGimbalYaw READ missionGimbalYaw NOTIFY missionGimbalYawChanged)
    Q_PROPERTY(double missionVehicleYaw READ missionVehicleYaw NOTIFY missionVehicleYawChanged)
    Q_PROPERTY(bool flyView READ flyView CONSTANT)
    Q_PROPERTY(bool wizardMode READ wizardMode WRITE setWizardMode NOTIFY wizardModeChanged)
    Q_PROPERTY(int previousVTOLMode READ previousVTOLMode WRITE setPreviousVTOLMode NOTIFY previousVTOLModeChanged)
    Q_PROPERTY(PlanMasterController *masterController READ masterController CONSTANT)
    Q_PROPERTY(ReadyForSaveState readyForSaveState READ readyForSaveState NOTIFY readyForSaveStateChanged)
    Q_PROPERTY(VisualMissionItem *parentItem READ parentItem WRITE setParentItem NOTIFY parentItemChanged)
    Q_PROPERTY(QmlObjectListModel *childItems READ childItems CONSTANT)
    Q_PROPERTY(OBKGeoBoundingCube *boundingCube READ boundingCube NOTIFY boundingCubeChanged)
    Q_PROPERTY(double altDifference READ altDifference WRITE setAltDifference NOTIFY altDifferenceChanged)
    Q_PROPERTY(double altPercent READ altPercent WRITE setAltPercent NOTIFY altPercentChanged)
    Q_PROPERTY(double terrainPercent READ terrainPercent WRITE setTerrainPercent NOTIFY terrainPercentChanged)
    Q_PROPERTY(bool terrainCollision READ terrainCollision WRITE setTerrainCollision NOTIFY terrainCollisionChanged)
    Q_PROPERTY(double azimuth READ azimuth WRITE setAzimuth NOTIFY azimuthChanged)
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double distanceFromStart READ distanceFromStart WRITE setDistanceFromStart NOTIFY distanceFromStartChanged)
    Q_PROPERTY(FlightPathSegment *nextLegSegment READ nextLegSegment NOTIFY nextLegSegmentChanged)

public:
    // The two refusals are separate values, so a caller can tell a wait for terrain from data that
    // is not ready. Compare with ReadyForSave by name: it has the value 0, so a plain truth test
    // would read it as false.
    enum ReadyForSaveState {
        ReadyForSave,
        NotReadyForSaveTerrain,
        NotReadyForSaveData,
    };
    // Registers the names with the meta-object system, which lets QML compare the property with
    // the enumerators. It has to follow the enum's declaration.
    Q_ENUM(ReadyForSaveState)

    VisualMissionItem(PlanMasterController *masterController, bool flyView);
    ~VisualMissionItem() override;

    // The base has no dirty flag. A subclass keeps its own and emits dirtyChanged when the answer
    // changes.
    virtual bool dirty() const = 0;
    virtual bool isSimpleItem() const = 0;
    // The default spares other kinds an override. The property has a NOTIFY signal, so an item
    // whose answer changes during its life must emit isTakeoffItemChanged.
    virtual bool isTakeoffItem() const { return false; }
    virtual bool isLandCommand() const { return false; }
    // Declared CONSTANT as a property, unlike the two answers above: QML will not look again, so
    // an override must give the same answer for the item's whole life.
    virtual bool isSurveyItem() const { return false; }
    virtual bool isStandaloneCoordinate() const = 0;
    virtual bool specifiesCoordinate() const = 0;
    virtual bool specifiesAltitudeOnly() const = 0;
    virtual QString commandDescription() const = 0;
    virtual QString commandName() const = 0;
    virtual QString abbreviation() const = 0;
    // The position lives in the subclass. With the public constructor the terrain lookup follows
    // coordinateChanged, so a move that is not announced leaves terrainAltitude describing the old
    // place.
    virtual QGeoCoordinate coordinate() const = 0;
    virtual QGeoCoordinate entryCoordinate() const = 0;
    virtual QGeoCoordinate exitCoordinate() const = 0;
    // NaN when the item has no altitude that a whole-mission offset could move.
    virtual double adjustableAltitude() const = 0;
    virtual double amslEntryAlt() const = 0;
    virtual double amslExitAlt() const = 0;
    virtual int sequenceNumber() const = 0;
    virtual double specifiedFlightSpeed() const = 0;
    virtual double specifiedGimbalYaw() const = 0;
    virtual double specifiedGimbalPitch() const = 0;
    // NaN means that the item asks for no yaw. Test it with a NaN check, since NaN compares
    // unequal even to itself, and 0 is a usable heading.
    virtual double specifiedVehicleYaw() const { return std::numeric_limits<double>::quiet_NaN(); }
    // Hands out the address of a member: the caller must not delete it or keep it beyond the
    // item's life. A change made through the pointer does not pass through setBoundingCube.
    virtual OBKGeoBoundingCube *boundingCube() { return &_boundingCube; }
    // Virtual but not pure, so an override replaces the base handling unless it calls this version
    // as well.
    virtual void setMissionFlightStatus(const MissionFlightStatusRecord &status);
    virtual bool exitCoordinateSameAsEntry() const = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual void setCoordinate(const QGeoCoordinate &coordinate) = 0;
    virtual void setSequenceNumber(int sequenceNumber) = 0;
    // Separate from sequenceNumber because one item may append several raw items and so take up a
    // range of numbers. Each end has its own change signal.
    virtual int lastSequenceNumber() const = 0;
    // An item with nothing to wait for can keep this default. One that overrides it must emit
    // readyForSaveStateChanged when the answer changes, or QML goes on showing the earlier state.
    virtual ReadyForSaveState readyForSaveState() const { return ReadyForSave; }
    // Appends the item's objects to the mission's "items" array.
    virtual void save(QJsonArray &missionItems) = 0;
    virtual QString mapVisualQML() const = 0;
    // Appends the item's raw items, created with `missionItemParent`, for upload.
    virtual void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) = 0;
    // Takes the altitude itself and not an offset, so a caller that shifts a mission adds the
    // offset first: 50 raised by 20 is passed as 70.
    virtual void applyNewAltitude(double newAltitude) = 0;
    // Seconds the item holds the vehicle.
    virtual double additionalTimeDelay() const = 0;

    // There is no setter, and the property is CONSTANT. A subclass that turns the flag on must do
    // so before QML first reads it, in practice while it is being constructed.
    bool homePosition() const { return _homePositionSpecialCase; }
    double terrainAltitude() const { return _terrainAltitude; }
    // Separates a failed lookup from one that has not been answered: a new item has a NaN height
    // with this flag still false.
    bool terrainQueryFailed() const { return _terrainQueryFailed; }
    bool isCurrentItem() const { return _isCurrentItem; }
    bool hasCurrentChildItem() const { return _hasCurrentChildItem; }
    double missionGimbalYaw() const { return _missionGimbalYaw; }
    double missionVehicleYaw() const { return _missionVehicleYaw; }
    bool flyView() const { return _flyView; }
    bool wizardMode() const { return _wizardMode; }
    int previousVTOLMode() const { return _previousVTOLMode; }
    PlanMasterController *masterController() const { return _masterController; }
    MissionController *missionController() const { return _missionController; }
    Vehicle *controllerVehicle() const { return _controllerVehicle; }
    // This is the grouping link between items, stored apart from QObject's own parent, which
    // governs deletion.
    VisualMissionItem *parentItem() const { return _parentItem; }
    // Made on first use: only items with commands under them have children.
    QmlObjectListModel *childItems() const;
    // Empties the children without making the list.
    void clearChildItems();
    double altDifference() const { return _altDifference; }
    double altPercent() const { return _altPercent; }
    double terrainPercent() const { return _terrainPercent; }
    bool terrainCollision() const { return _terrainCollision; }
    double azimuth() const { return _azimuth; }
    double distance() const { return _distance; }
    double distanceFromStart() const { return _distanceFromStart; }
    QString editorQml() const { return _editorQml; }

    void setIsCurrentItem(bool isCurrentItem);
    void setHasCurrentChildItem(bool hasCurrentChildItem);
    void setWizardMode(bool wizardMode);
    void setPreviousVTOLMode(int previousVTOLMode);
    void setParentItem(VisualMissionItem *parentItem);
    void setAltDifference(double altDifference);
    void setAltPercent(double altPercent);
    void setTerrainPercent(double terrainPercent);
    void setTerrainCollision(bool terrainCollision);
    void setAzimuth(double azimuth);
    void setDistance(double distance);
    void setDistanceFromStart(double distanceFromStart);
    // The property has no WRITE, so QML can read this value but only C++ can set it.
    void setMissionVehicleYaw(double missionVehicleYaw);
    void setBoundingCube(const OBKGeoBoundingCube &cube);

    // The leg from this item to the next one, for the terrain profile; null when none follows.
    FlightPathSegment *nextLegSegment() const { return _nextLegSegment; }
    void setNextLegSegment(FlightPathSegment *segment);

signals:
    void altDifferenceChanged(double altDifference);
    void altPercentChanged(double altPercent);
    void terrainPercentChanged(double terrainPercent);
    void terrainCollisionChanged(bool terrainCollision);
    void azimuthChanged(double azimuth);
    void commandDescriptionChanged();
    void commandNameChanged();
    void abbreviationChanged();
    void coordinateChanged(const QGeoCoordinate &coordinate);
    void entryCoordinateChanged(const QGeoCoordinate &entryCoordinate);
    void exitCoordinateChanged(const QGeoCoordinate &exitCoordinate);
    void dirtyChanged(bool dirty);
    void distanceChanged(double distance);
    void distanceFromStartChanged(double distanceFromStart);
    void isCurrentItemChanged(bool isCurrentItem);
    void hasCurrentChildItemChanged(bool hasCurrentChildItem);
    void sequenceNumberChanged(int sequenceNumber);
    void isSimpleItemChanged(bool isSimpleItem);
    void isTakeoffItemChanged(bool isTakeoffItem);
    void isLandCommandChanged();
    void specifiesCoordinateChanged();
    void isStandaloneCoordinateChanged();
    void specifiesAltitudeOnlyChanged();
    void specifiedFlightSpeedChanged();
    void specifiedGimbalYawChanged();
    void specifiedGimbalPitchChanged();
    void specifiedVehicleYawChanged();
    void lastSequenceNumberChanged(int sequenceNumber);
    void missionGimbalYawChanged(double missionGimbalYaw);
    void missionVehicleYawChanged(double missionVehicleYaw);
    void terrainAltitudeChanged(double terrainAltitude);
    void terrainQueryFailedChanged(bool terrainQueryFailed);
    // additionalTimeDelay is not a property, so no binding follows this by itself; code that
    // depends on the delay has to connect to it.
    void additionalTimeDelayChanged();
    void boundingCubeChanged();
    void readyForSaveStateChanged();
    void wizardModeChanged(bool wizardMode);
    void parentItemChanged(VisualMissionItem *parentItem);
    void amslEntryAltChanged(double alt);
    void amslExitAltChanged(double alt);
    void previousVTOLModeChanged();
    void currentVTOLModeChanged();
    void exitCoordinateSameAsEntryChanged(bool exitCoordinateSameAsEntry);
    void nextLegSegmentChanged();

protected slots:
    // These two slots take no arguments, so signals of differing signatures can be connected to
    // them, while the public signals of similar name carry the altitude.
    void _amslEntryAltChanged();
    void _amslExitAltChanged();

protected:
    // For an item that starts its terrain query itself wherever it announces a move, instead of
    // following its own coordinateChanged: a plan holds thousands of such items.
    struct OwnTerrainUpdates {};
    // The empty last parameter carries no data and only selects this overload. A subclass that
    // uses it must call _updateTerrainAltitude itself after each move, or its terrain height stays
    // at the old place.
    VisualMissionItem(PlanMasterController *masterController, bool flyView, OwnTerrainUpdates);
    // Whether the item follows the terrain under it (boats and submarines do not).
    bool _followsTerrain() const;
    // Asks for a lookup and does not deliver one: the height is not current when this returns.
    // Code that needs it should use _terrainAltitudeUpdated or terrainAltitudeChanged.
    void _updateTerrainAltitude();
    // Called just before terrainAltitudeChanged is emitted, for what the item derives from it.
    virtual void _terrainAltitudeUpdated() {}

private slots:
    void _reallyUpdateTerrainAltitude();
    // The reply arrives as a list even though the item asks about a single coordinate. The success
    // flag has to be looked at before the heights.
    void _terrainDataReceived(bool success, const QList<double> &heights);

protected:
    bool _flyView = false;
    bool _isCurrentItem = false;
    bool _hasCurrentChildItem = false;
    bool _homePositionSpecialCase = false;
    bool _wizardMode = false;
    // NaN stands for a height not yet known, because 0 is a real terrain height. Sums made with it
    // turn into NaN too, so an unknown height does not pass for a number.
    double _terrainAltitude = std::numeric_limits<double>::quiet_NaN();
    bool _terrainQueryFailed = false;
    double _altDifference = 0;
    double _altPercent = 0;
    // Starts as NaN, unlike _altPercent, so that a missing terrain value differs from terrain at 0
    // percent.
    double _terrainPercent = std::numeric_limits<double>::quiet_NaN();
    bool _terrainCollision = false;
    double _azimuth = 0;
    double _distance = 0;
    double _distanceFromStart = 0;
    // Exposed as a CONSTANT property straight from this field. A subclass must fill it before QML
    // reads it, as a later assignment notifies nobody.
    QString _editorQml;
    double _missionGimbalYaw = std::numeric_limits<double>::quiet_NaN();
    double _missionVehicleYaw = std::numeric_limits<double>::quiet_NaN();
    int _previousVTOLMode = 0;
    PlanMasterController *_masterController = nullptr;
    MissionController *_missionController = nullptr;
    Vehicle *_controllerVehicle = nullptr;
    VisualMissionItem *_parentItem = nullptr;
    // Held by value, which is why its header is included in full above. The address given out by
    // boundingCube() stays the same for the item's life.
    OBKGeoBoundingCube _boundingCube;
    // Mutable because childItems() is const and still creates the list on first use. Null
    // therefore means no list has been made yet, so code that uses the field directly must check
    // it.
    mutable QmlObjectListModel *_childItems = nullptr;

private:
    // Made by the first move that asks for terrain; boats and submarines never make it.
    OBKTimer *_updateTerrainTimer = nullptr;
    // There is room for one query only, so a newer lookup has to take the place of the one
    // remembered here.
    TerrainAtCoordinateQuery *_currentTerrainAtCoordinateQuery = nullptr;
    double _lastLatTerrainQuery = 0;
    double _lastLonTerrainQuery = 0;
    // A raw pointer that does not clear itself when the segment is deleted, so it must be reset
    // through setNextLegSegment before the segment goes.
    FlightPathSegment *_nextLegSegment = nullptr;
};
