/*
 * Declares a mission item that is complex by type but stands for a single place, so its entry,
 * exit and own coordinate are one value, and its lowest and highest altitude are equal. The
 * altitude is also held in a fact for editing, whose changes are copied into the coordinate.
 * Flight speed and gimbal angles are not stored here but read from the two sections, whose item
 * counts also decide the last sequence number.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/SpeedSection.h"

// Item 0 of every mission: the planned home position with its altitude, and the camera and speed
// settings that apply from the start. It uploads as a waypoint at home followed by its sections'
// items; in the fly view it follows the home position the vehicle reports.
class MissionSettingsItem : public ComplexMissionItem
{
    Q_OBJECT
    Q_PROPERTY(Fact *plannedHomePositionAltitude READ plannedHomePositionAltitude CONSTANT)
    Q_PROPERTY(QObject *cameraSection READ cameraSection CONSTANT)
    Q_PROPERTY(QObject *speedSection READ speedSection CONSTANT)

public:
    MissionSettingsItem(PlanMasterController *masterController, bool flyView);
    ~MissionSettingsItem() override;

    // These three return pointers to members: the item owns them, callers must not delete them,
    // and they are valid only as long as the item lives.
    Fact *plannedHomePositionAltitude() { return &_plannedHomePositionAltitudeFact; }
    CameraSection *cameraSection() { return &_cameraSection; }
    SpeedSection *speedSection() { return &_speedSection; }

    // Lets the sections absorb their items behind this one in a freshly loaded list.
    bool scanForMissionSettings(QmlObjectListModel *visualItems, int scanIndex);

    bool specifiesCoordinate() const override { return true; }
    QString commandDescription() const override { return tr("Initial Camera Settings"); }
    QString commandName() const override { return tr("Initial Camera Settings"); }
    QString abbreviation() const override;
    QGeoCoordinate coordinate() const override { return _plannedHomePositionCoordinate; }
    QGeoCoordinate entryCoordinate() const override { return _plannedHomePositionCoordinate; }
    QGeoCoordinate exitCoordinate() const override { return _plannedHomePositionCoordinate; }
    double adjustableAltitude() const override;
    // Read from the coordinate, whereas adjustableAltitude() reads the fact. An edit of the fact
    // shows here once _updateAltitudeInCoordinate has run.
    double amslEntryAlt() const override { return _plannedHomePositionCoordinate.altitude(); }
    double amslExitAlt() const override { return amslEntryAlt(); }
    double specifiedFlightSpeed() const override;
    double specifiedGimbalYaw() const override;
    double specifiedGimbalPitch() const override;
    bool exitCoordinateSameAsEntry() const override { return true; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("HomePositionMapVisual.qml"); }
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    // Deliberately empty: a new altitude applied through this call leaves the home altitude as it
    // is.
    void applyNewAltitude(double) override {}
    double additionalTimeDelay() const override { return 0; }

    QString patternName() const override { return {}; }
    double minAMSLAltitude() const override { return amslEntryAlt(); }
    double maxAMSLAltitude() const override { return amslEntryAlt(); }
    double complexDistance() const override { return 0; }
    // Reads nothing from the object and reports success. The section settings come in through
    // scanForMissionSettings() instead.
    bool load(const QJsonObject &, int, QString &) override { return true; }
    bool isSingleItem() const override { return true; }
    double greatestDistanceTo(const QGeoCoordinate &) const override { return 0; }

private slots:
    void _setDirtyAndUpdateLastSequenceNumber();
    void _setDirty();
    void _sectionDirtyChanged(bool dirty);
    void _updateAltitudeInCoordinate(const QVariant &value);
    void _setHomeAltFromTerrain(double terrainAltitude);
    void _updateFlyViewHomePosition(const QGeoCoordinate &homePosition);

private:
    // Null when the item is built without a master controller or without a manager vehicle; home
    // then follows no vehicle.
    Vehicle *_managerVehicle = nullptr;
    QGeoCoordinate _plannedHomePositionCoordinate;
    // The altitude that is uploaded with the home waypoint. Its changes must reach the coordinate
    // above, which feeds the AMSL altitudes.
    Fact _plannedHomePositionAltitudeFact;
    CameraSection _cameraSection;
    SpeedSection _speedSection;
};
