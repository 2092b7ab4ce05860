#pragma once

#include <QtCore/QObject>

class PlanMasterController;

Q_MOC_INCLUDE("MissionManager/PlanMasterController.h")
class QJsonObject;

// What the mission, fence and rally parts of a plan share: their master, the fly-view flag and
// the operations the master drives them through.
class PlanElementController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlanMasterController *masterController READ masterController CONSTANT)
    Q_PROPERTY(bool supported READ supported NOTIFY supportedChanged)
    Q_PROPERTY(bool containsItems READ containsItems NOTIFY containsItemsChanged)
    Q_PROPERTY(bool syncInProgress READ syncInProgress NOTIFY syncInProgressChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    explicit PlanElementController(PlanMasterController *masterController, QObject *parent = nullptr);
    ~PlanElementController() override;

    PlanMasterController *masterController() const { return _masterController; }
    bool flyView() const { return _flyView; }

    virtual void start(bool flyView);
    virtual void save(QJsonObject &json) = 0;
    virtual bool load(const QJsonObject &json, QString &errorString) = 0;
    virtual void loadFromVehicle() = 0;
    virtual void removeAll() = 0;
    // True when the plan comes later (or not at all), false when it was shown at once.
    virtual bool showPlanFromManagerVehicle() = 0;
    virtual bool supported() const = 0;
    virtual bool containsItems() const = 0;
    virtual bool syncInProgress() const = 0;
    virtual bool dirty() const = 0;
    virtual void setDirty(bool dirty) = 0;
    virtual void sendToVehicle() = 0;
    virtual void removeAllFromVehicle() = 0;

signals:
    void supportedChanged(bool supported);
    void containsItemsChanged();
    void syncInProgressChanged(bool syncInProgress);
    void dirtyChanged(bool dirty);
    void sendComplete();
    void removeAllComplete();

protected:
    PlanMasterController *_masterController = nullptr;
    bool _flyView = false;
};
