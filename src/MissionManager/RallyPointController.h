#pragma once

#include "PlanElementController.h"

#include "QmlControls/QmlObjectListModel.h"

#include <QtCore/QList>
#include <QtPositioning/QGeoCoordinate>

class RallyPoint;
class RallyPointManager;
class Vehicle;

// The rally part of a plan: the rally points the plan editor places, the one selected for
// editing, the plan file's "rallyPoints" object and the exchange with the manager vehicle
// through its RallyPointManager.
class RallyPointController : public PlanElementController
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *points READ points CONSTANT)
    Q_PROPERTY(QString editorQml READ editorQml CONSTANT)
    Q_PROPERTY(QObject *currentRallyPoint READ currentRallyPoint WRITE setCurrentRallyPoint NOTIFY currentRallyPointChanged)

public:
    explicit RallyPointController(PlanMasterController *masterController, QObject *parent = nullptr);
    ~RallyPointController() override;

    Q_INVOKABLE void addPoint(const QGeoCoordinate &point);
    Q_INVOKABLE void removePoint(QObject *rallyPoint);

    QmlObjectListModel *points() { return &_points; }
    QString editorQml() const;
    QObject *currentRallyPoint() const { return _currentRallyPoint; }
    void setCurrentRallyPoint(QObject *rallyPoint);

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
    void currentRallyPointChanged(QObject *rallyPoint);
    void loadComplete();

private slots:
    void _setFirstPointCurrent();

private:
    const QLoggingCategory &_log() const override;
    void _managerVehicleChanged(Vehicle *managerVehicle) override;
    void _managerLoadComplete() override;
    void _replacePoints(const QList<QGeoCoordinate> &coordinates);
    // A point moved on the map or edited in its fields is an edit of the plan.
    void _watchPoint(RallyPoint *rallyPoint);

    RallyPointManager *_rallyPointManager = nullptr;
    bool _dirty = false;
    QmlObjectListModel _points;
    QObject *_currentRallyPoint = nullptr;
};
