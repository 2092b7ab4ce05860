/*
 * Lets a pattern answer every question about position, altitude and numbering from one coordinate
 * and one sequence number. Entry, exit, lowest and highest point are therefore equal, and first
 * and last number too. A derived class must supply the plan file kind, and may change the flown
 * command through _command(). If it flies more than one item, the overrides that rest on the
 * single place have to change together.
 */
#pragma once

#include "MissionManager/ComplexMissionItem.h"

// The thin common part of the pattern items until their patterns are built: a pattern is one
// place (its centre) that flies as one waypoint, and its plan file object names its kind and
// that place.
class PatternComplexItem : public ComplexMissionItem
{
    Q_OBJECT

public:
    PatternComplexItem(PlanMasterController *masterController, bool flyView);
    ~PatternComplexItem() override;

    // The "complexItemType" of the pattern's plan file object.
    virtual QString jsonComplexItemType() const = 0;

    bool dirty() const override { return _dirty; }
    bool isSimpleItem() const override { return false; }
    bool isStandaloneCoordinate() const override { return false; }
    bool specifiesCoordinate() const override { return true; }
    bool specifiesAltitudeOnly() const override { return false; }
    // Description, name and abbreviation all derive from patternName(), so a derived class names
    // itself in one place. A pattern named "Survey" gets the abbreviation "S"; an empty name gives
    // an empty one.
    QString commandDescription() const override { return patternName(); }
    QString commandName() const override { return patternName(); }
    QString abbreviation() const override { return patternName().left(1); }
    QGeoCoordinate coordinate() const override { return _coordinate; }
    QGeoCoordinate entryCoordinate() const override { return _coordinate; }
    QGeoCoordinate exitCoordinate() const override { return _coordinate; }
    double adjustableAltitude() const override { return _coordinate.altitude(); }
    double amslEntryAlt() const override { return _coordinate.altitude(); }
    double amslExitAlt() const override { return _coordinate.altitude(); }
    int sequenceNumber() const override { return _sequenceNumber; }
    // NaN here and in the two gimbal getters means the pattern sets no value of its own.
    double specifiedFlightSpeed() const override { return std::numeric_limits<double>::quiet_NaN(); }
    double specifiedGimbalYaw() const override { return std::numeric_limits<double>::quiet_NaN(); }
    double specifiedGimbalPitch() const override { return std::numeric_limits<double>::quiet_NaN(); }
    bool exitCoordinateSameAsEntry() const override { return true; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    // Must match the number of items that appendMissionItems() adds, which is one.
    int lastSequenceNumber() const override { return _sequenceNumber; }
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return {}; }
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    double additionalTimeDelay() const override { return 0; }
    double minAMSLAltitude() const override { return _coordinate.altitude(); }
    double maxAMSLAltitude() const override { return _coordinate.altitude(); }
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    bool isSingleItem() const override { return true; }
    double greatestDistanceTo(const QGeoCoordinate &other) const override;

protected:
    // The command the pattern's one item flies.
    virtual int _command() const;

private:
    // Not valid until the first setCoordinate() or load().
    QGeoCoordinate _coordinate;
    int _sequenceNumber = 0;
    // Set by a change of place or altitude, but not by renumbering, which follows from edits
    // elsewhere in the plan.
    bool _dirty = false;
};
