#pragma once

#include "PlanElementController.h"

#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"

#include <QtCore/QList>
#include <QtPositioning/QGeoCoordinate>

class GeoFenceManager;
class OBKFenceCircle;
class OBKFencePolygon;
class Vehicle;

Q_MOC_INCLUDE("QmlControls/OBKFenceCircle.h")
Q_MOC_INCLUDE("QmlControls/OBKFencePolygon.h")

// The fence part of a plan: polygon and circle fences, each an inclusion or an exclusion zone,
// and an optional breach return point whose altitude is edited in a fact of its own. It saves
// to and loads from the plan file's fence object and moves the fence through the manager
// vehicle's GeoFenceManager. It also publishes the radius of the circular fence a PX4 or
// ArduPilot vehicle defines in its parameters.
class GeoFenceController : public PlanElementController
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *polygons READ polygons CONSTANT)
    Q_PROPERTY(QmlObjectListModel *circles READ circles CONSTANT)
    Q_PROPERTY(QGeoCoordinate breachReturnPoint READ breachReturnPoint WRITE setBreachReturnPoint NOTIFY breachReturnPointChanged)
    Q_PROPERTY(Fact *breachReturnAltitude READ breachReturnAltitude CONSTANT)
    Q_PROPERTY(double paramCircularFence READ paramCircularFence NOTIFY paramCircularFenceChanged)

public:
    explicit GeoFenceController(PlanMasterController *masterController, QObject *parent = nullptr);
    ~GeoFenceController() override;

    Q_INVOKABLE void addInclusionPolygon(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight);
    Q_INVOKABLE void addInclusionCircle(const QGeoCoordinate &topLeft, const QGeoCoordinate &bottomRight);
    Q_INVOKABLE void deletePolygon(int index);
    Q_INVOKABLE void deleteCircle(int index);
    Q_INVOKABLE void clearAllInteractive();

    QmlObjectListModel *polygons() { return &_polygons; }
    QmlObjectListModel *circles() { return &_circles; }
    QGeoCoordinate breachReturnPoint() const { return _breachReturnPoint; }
    void setBreachReturnPoint(const QGeoCoordinate &breachReturnPoint);
    Fact *breachReturnAltitude() { return &_breachReturnAltitudeFact; }
    double paramCircularFence() const;

    void save(QJsonObject &json) override;
    bool load(const QJsonObject &json, QString &errorString) override;
    void removeAll() override;
    bool showPlanFromManagerVehicle() override;
    bool supported() const override;
    bool containsItems() const override;
    bool dirty() const override { return _dirty; }
    void setDirty(bool dirty) override;
    void sendToVehicle() override;
    void removeAllFromVehicle() override;

signals:
    void breachReturnPointChanged(QGeoCoordinate breachReturnPoint);
    void loadComplete();
    void paramCircularFenceChanged();

private slots:
    void _setDirty();
    void _setFenceFromManager(const QList<OBKFencePolygon> &polygons, const QList<OBKFenceCircle> &circles);
    void _setReturnPointFromManager(const QGeoCoordinate &breachReturnPoint);
    void _parametersReady();

private:
    const QLoggingCategory &_log() const override;
    void _managerVehicleChanged(Vehicle *managerVehicle) override;
    void _managerLoadComplete() override;
    bool _editorFenceEmpty() const;
    void _applyManagerFence();
    void _unbindParameterFacts();

    GeoFenceManager *_geoFenceManager = nullptr;
    bool _dirty = false;
    QmlObjectListModel _polygons;
    QmlObjectListModel _circles;
    QGeoCoordinate _breachReturnPoint;
    Fact _breachReturnAltitudeFact{0, QStringLiteral("Altitude"), FactMetaData::valueTypeDouble};
    double _breachReturnDefaultAltitude = 0;
    // Set while the shapes are cleaned: their own flags going down must not dirty the fence.
    bool _cleaning = false;
    bool _fillingFromVehicle = false;
    Fact *_px4ParamCircularFenceFact = nullptr;
    Fact *_apmParamCircularFenceRadiusFact = nullptr;
    Fact *_apmParamCircularFenceEnabledFact = nullptr;
    Fact *_apmParamCircularFenceTypeFact = nullptr;
};
