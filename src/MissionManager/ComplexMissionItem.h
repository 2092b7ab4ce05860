#pragma once

#include "MissionManager/VisualMissionItem.h"

#include <QtCore/QStringList>

class QJsonObject;

// The base of items that fly a pattern of their own (and of the mission settings item): the inner
// legs they draw, their distance and altitude range, and presets. The pattern kinds themselves
// come later; complexDistance keeps a settable value for them until then.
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
    virtual QStringList presetNames() { return {}; }
    virtual QString presetsSettingsGroup() const { return {}; }
    // The pattern's use of the altitude of the item before it.
    virtual void inheritPreviousAltitude(int altitudeFrame, double altitude);

    bool presetsSupported() const { return !presetsSettingsGroup().isEmpty(); }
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

protected:
    bool _isIncomplete = true;

private:
    QmlObjectListModel *_flightPathSegments = nullptr;
    double _complexDistance = 0;
};
