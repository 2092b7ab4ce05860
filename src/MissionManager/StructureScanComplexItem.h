/*
 * Declares a mission item that is edited through Facts and an outline polygon and reports derived
 * figures back to QML. The Facts and both polygons are handed out as constant pointers, so QML
 * follows changes inside those objects, while altitudes, shot count and shot interval are
 * read-only values with their own change signals. Distance and shot count are plain getters over
 * stored members, so they are only as fresh as the last recalculation. Entry and exit both resolve
 * to the same coordinate and altitude, which lets the rest of the mission treat the scan as ending
 * where it began.
 */
#pragma once

#include "MissionManager/CameraCalc.h"
#include "MissionManager/ComplexMissionItem.h"
#include "QmlControls/OBKMapPolygon.h"

#include <limits>

class SettingsFact;

// Lets the generated meta-object code see the full Fact type, which the Fact pointer properties
// need, without making each user of this header include it.
Q_MOC_INCLUDE("FactSystem/Fact.h")

// Photographs the sides of a structure: closed loops around its outline at the camera's distance,
// one per layer, from the top down or the bottom up, the gimbal turned towards the structure and
// the camera triggering by distance.
class StructureScanComplexItem : public ComplexMissionItem
{
    Q_OBJECT
    Q_PROPERTY(CameraCalc *cameraCalc READ cameraCalc CONSTANT)
    Q_PROPERTY(Fact *entranceAlt READ entranceAlt CONSTANT)
    Q_PROPERTY(Fact *structureHeight READ structureHeight CONSTANT)
    Q_PROPERTY(Fact *scanBottomAlt READ scanBottomAlt CONSTANT)
    Q_PROPERTY(Fact *layers READ layers CONSTANT)
    Q_PROPERTY(Fact *gimbalPitch READ gimbalPitch CONSTANT)
    Q_PROPERTY(Fact *startFromTop READ startFromTop CONSTANT)
    Q_PROPERTY(double bottomFlightAlt READ bottomFlightAlt NOTIFY bottomFlightAltChanged)
    Q_PROPERTY(double topFlightAlt READ topFlightAlt NOTIFY topFlightAltChanged)
    Q_PROPERTY(int cameraShots READ cameraShots NOTIFY cameraShotsChanged)
    Q_PROPERTY(double timeBetweenShots READ timeBetweenShots NOTIFY timeBetweenShotsChanged)
    Q_PROPERTY(OBKMapPolygon *structurePolygon READ structurePolygon CONSTANT)
    Q_PROPERTY(OBKMapPolygon *flightPolygon READ flightPolygon CONSTANT)

public:
    // Doubles as the pattern name that StructureScanPlanCreator passes on when it builds a plan,
    // so the untranslated text works as an identifier too. Translation happens only in the getters
    // that call tr().
    static constexpr const char *name = "Structure Scan";
    static constexpr const char *jsonComplexItemTypeValue = "StructureScan";
    static constexpr const char *settingsGroup = "StructureScan";

    StructureScanComplexItem(PlanMasterController *masterController, bool flyView,
                             const QString &kmlOrShpFile = QString());
    ~StructureScanComplexItem() override;

    // Points at a member held by value, so it is not null and stays valid exactly as long as the
    // item does. Callers must not delete it.
    CameraCalc *cameraCalc() { return &_cameraCalc; }
    // The Fact getters are defined out of line because SettingsFact is only forward declared here,
    // and converting its pointer to a Fact pointer needs the complete class.
    Fact *entranceAlt() const;
    Fact *structureHeight() const;
    Fact *scanBottomAlt() const;
    Fact *layers() const;
    Fact *gimbalPitch() const;
    Fact *startFromTop() const;
    double bottomFlightAlt() const;
    double topFlightAlt() const;
    int cameraShots() const { return _cameraShots; }
    double timeBetweenShots() const;
    OBKMapPolygon *structurePolygon() { return &_structurePolygon; }
    OBKMapPolygon *flightPolygon() { return &_flightPolygon; }
    int entryVertex() const { return _entryVertex; }

    Q_INVOKABLE void rotateEntryPoint();

    bool specifiesCoordinate() const override { return true; }
    QString commandDescription() const override { return tr(name); }
    QString commandName() const override { return tr(name); }
    QString abbreviation() const override { return QStringLiteral("S"); }
    QGeoCoordinate coordinate() const override;
    // Both ends go through coordinate(), so whatever moves that point moves entry and exit
    // together. This has to stay in step with exitCoordinateSameAsEntry() returning true.
    QGeoCoordinate entryCoordinate() const override { return coordinate(); }
    QGeoCoordinate exitCoordinate() const override { return coordinate(); }
    double adjustableAltitude() const override;
    double amslEntryAlt() const override;
    double amslExitAlt() const override { return amslEntryAlt(); }
    void setMissionFlightStatus(const MissionFlightStatusRecord &status) override;
    bool exitCoordinateSameAsEntry() const override { return true; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    ReadyForSaveState readyForSaveState() const override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("StructureScanMapVisual.qml"); }
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    double additionalTimeDelay() const override { return 0; }
    QString patternName() const override { return tr(name); }
    double minAMSLAltitude() const override;
    double maxAMSLAltitude() const override;
    // Returns the stored distance without computing anything; it reads 0 until a recalculation has
    // written it.
    double complexDistance() const override { return _scanDistance; }
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    bool isSingleItem() const override { return false; }
    double greatestDistanceTo(const QGeoCoordinate &other) const override;

signals:
    void cameraShotsChanged(int cameraShots);
    void timeBetweenShotsChanged();
    void bottomFlightAltChanged();
    void topFlightAltChanged();
    void _updateFlightPathSegmentsSignal();

private slots:
    void _segmentTerrainCollisionChanged(bool terrainCollision) override;
    void _setDirty();
    void _polygonDirtyChanged(bool dirty);
    void _clearInternal();
    void _flightPathChanged();
    void _updateCoordinateAltitudes();
    void _rebuildFlightPolygon();
    void _recalcCameraShots();
    void _recalcLayerInfo();
    void _updateLastSequenceNumber();
    void _updateGimbalPitch();
    void _signalTopBottomAltChanged();
    void _recalcScanDistance();
    void _updateWizardMode();
    void _updateFlightPathSegmentsDontCallDirectly();

private:
    double _layerSpacing() const;
    double _layerAltitude(int layer) const;
    double _perimeter() const;
    double _homeAltitude() const;

    // Members are initialised in the order of declaration, so this map is ready before the ones
    // below it are constructed.
    QMap<QString, FactMetaData *> _metaDataMap;
    OBKMapPolygon _structurePolygon;
    OBKMapPolygon _flightPolygon;
    int _entryVertex = 0;
    double _scanDistance = 0;
    int _cameraShots = 0;
    // NaN until the mission's flight status gives the item a speed.
    double _vehicleSpeed = std::numeric_limits<double>::quiet_NaN();
    CameraCalc _cameraCalc;
    // The Facts start as null pointers, unlike the polygons and the camera calculation, which
    // exist as soon as the item is being constructed.
    SettingsFact *_entranceAlt = nullptr;
    SettingsFact *_scanBottomAlt = nullptr;
    SettingsFact *_layers = nullptr;
    SettingsFact *_structureHeight = nullptr;
    SettingsFact *_startFromTop = nullptr;
    SettingsFact *_gimbalPitch = nullptr;
};
