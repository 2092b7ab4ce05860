#pragma once

#include "MissionManager/FlightPathSegment.h"
#include "MissionManager/VisualMissionItem.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <limits>

class KMLPlanDocument;

// The base of items that fly a pattern of their own (and of the mission settings item): the inner
// legs they draw and whether any of them meets the terrain, their distance and altitude range,
// and presets kept in the settings file. Patterns still without geometry of their own keep a
// settable complexDistance.
class ComplexMissionItem : public VisualMissionItem
{
    Q_OBJECT
    Q_PROPERTY(QString patternName READ patternName CONSTANT)
    Q_PROPERTY(double complexDistance READ complexDistance NOTIFY complexDistanceChanged)
    Q_PROPERTY(bool presetsSupported READ presetsSupported CONSTANT)
    Q_PROPERTY(QStringList presetNames READ presetNames NOTIFY presetNamesChanged)
    Q_PROPERTY(bool isIncomplete READ isIncomplete NOTIFY isIncompleteChanged)
    Q_PROPERTY(double minAMSLAltitude READ minAMSLAltitude NOTIFY minAMSLAltitudeChanged)
    Q_PROPERTY(double maxAMSLAltitude READ maxAMSLAltitude NOTIFY maxAMSLAltitudeChanged)
    Q_PROPERTY(bool isSingleItem READ isSingleItem CONSTANT)
    Q_PROPERTY(QmlObjectListModel *flightPathSegments READ flightPathSegments CONSTANT)

public:
    ComplexMissionItem(PlanMasterController *masterController, bool flyView);
    ~ComplexMissionItem() override;

    // What every pattern shares: never a simple or standalone item, never altitude only, and
    // no speed or gimbal angle of its own.
    bool dirty() const override { return _dirty; }
    bool isSimpleItem() const override { return false; }
    bool isStandaloneCoordinate() const override { return false; }
    bool specifiesAltitudeOnly() const override { return false; }
    int sequenceNumber() const override { return _sequenceNumber; }
    double specifiedFlightSpeed() const override { return std::numeric_limits<double>::quiet_NaN(); }
    double specifiedGimbalYaw() const override { return std::numeric_limits<double>::quiet_NaN(); }
    double specifiedGimbalPitch() const override { return std::numeric_limits<double>::quiet_NaN(); }

    virtual QString patternName() const = 0;
    virtual double minAMSLAltitude() const = 0;
    virtual double maxAMSLAltitude() const = 0;
    virtual double complexDistance() const { return _complexDistance; }
    // Reads the item's object of a plan file; false with a message on failure.
    virtual bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) = 0;
    virtual bool isSingleItem() const = 0;
    Q_INVOKABLE virtual void loadPreset(const QString &name);
    Q_INVOKABLE virtual void savePreset(const QString &name);
    Q_INVOKABLE void deletePreset(const QString &name);
    // The greatest distance from the coordinate to the pattern.
    virtual double greatestDistanceTo(const QGeoCoordinate &other) const = 0;
    virtual QStringList presetNames();
    // The settings group of the pattern's presets; empty without presets.
    virtual QString presetGroupName() const { return {}; }
    // Adds the pattern's own placemarks to a plan's KML export.
    virtual void appendKmlVisuals(KMLPlanDocument &document);
    // The altitude mode and altitude of the item before a newly inserted pattern.
    virtual void setInheritedAltitude(int altitudeMode, double altitude);

    bool presetsSupported() const { return !presetGroupName().isEmpty(); }
    bool isIncomplete() const { return _isIncomplete; }
    void setIsIncomplete(bool isIncomplete);

    // The inner legs, start to end; the item owns the model.
    QmlObjectListModel *flightPathSegments() const { return _flightPathSegments; }
    void setComplexDistance(double distance);

signals:
    void complexDistanceChanged();
    void greatestDistanceToChanged();
    void minAMSLAltitudeChanged();
    void maxAMSLAltitudeChanged();
    void isIncompleteChanged();
    void presetNamesChanged();

protected slots:
    // Counts colliding segments; the item's terrainCollision is whether any collides.
    virtual void _segmentTerrainCollisionChanged(bool terrainCollision);

protected:
    void storePresetObject(const QString &name, const QJsonObject &presetObject);
    QJsonObject fetchPresetObject(const QString &name) const;
    // Altitudes are metres AMSL.
    void addFlightPathSegment(FlightPathSegment::SegmentType segmentType, const QGeoCoordinate &coord1,
                              double coord1AMSLAlt, const QGeoCoordinate &coord2, double coord2AMSLAlt);
    // The first steps of a rebuild of the segment list; returns with the model in a reset.
    void _beginFlightPathSegmentRebuild();
    // The last steps; the pattern then updates its own polygon's colour.
    void _endFlightPathSegmentRebuild();

    bool _isIncomplete = true;
    int _cCollisionSegments = 0;
    int _sequenceNumber = 0;
    bool _dirty = false;

private:
    QmlObjectListModel *_flightPathSegments = nullptr;
    double _complexDistance = 0;
};
