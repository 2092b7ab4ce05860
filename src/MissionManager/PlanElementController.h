#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>

class PlanManager;
class PlanMasterController;
class QLoggingCategory;
class Vehicle;

Q_MOC_INCLUDE("MissionManager/PlanMasterController.h")
class QJsonObject;

// What the mission, fence and rally parts of a plan share: their master, the fly-view flag, the
// manager vehicle they exchange the plan with, and the operations the master drives them through.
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

    // Binds the manager vehicle and follows the master's changes of it.
    virtual void start(bool flyView);
    virtual void save(QJsonObject &json) = 0;
    virtual bool load(const QJsonObject &json, QString &errorString) = 0;
    virtual void loadFromVehicle();
    virtual void removeAll() = 0;
    // True when the plan comes later (or not at all), false when it was shown at once.
    virtual bool showPlanFromManagerVehicle() = 0;
    virtual bool supported() const = 0;
    virtual bool containsItems() const = 0;
    virtual bool syncInProgress() const;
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
    // The element's own logging category: the lines the shared steps write for it go there.
    virtual const QLoggingCategory &_log() const;
    // The critical line "<class>::<operation> called while <state>" in the element's category.
    void _logCalledWhile(const char *operation, const char *state) const;
    // Drops the bindings of the previous manager vehicle (`_managerVehicleConnections`) and keeps
    // the new one, whose capability changes then tell `supported` again. An override warns of a
    // null vehicle in its own words. An override unbinds its
    // own first and binds the new vehicle after calling this, when `_managerVehicle` is set.
    virtual void _managerVehicleChanged(Vehicle *managerVehicle);
    // No vehicle to exchange the plan with: the plan is edited offline.
    bool _offline() const;
    // Follows the transfers of the manager vehicle's engine for this element (an override of
    // _managerVehicleChanged calls it with the new one).
    void _bindPlanManager(PlanManager *planManager);
    // Whether `operation` may start a transfer now; says why not.
    bool _canTransfer(const char *operation) const;
    // The vehicle's plan is in the engine: shown, unless it would replace an edit in the plan view.
    virtual void _managerLoadComplete() = 0;
    virtual void _managerSendComplete(bool error);
    virtual void _managerRemoveAllComplete(bool error);

    PlanMasterController *_masterController = nullptr;
    Vehicle *_managerVehicle = nullptr;
    QList<QMetaObject::Connection> _managerVehicleConnections;
    PlanManager *_planManager = nullptr;
    bool _flyView = false;
    // The vehicle's plan was asked for: it replaces what the editor holds.
    bool _itemsRequested = false;
};
