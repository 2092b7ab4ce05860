/*
 * Declares the object a message page binds to: systems fill from the protocol's and the vehicle
 * manager's signals, and the page steers them through the two invokable methods. The slots are
 * public and can be called directly, except that _selectionChanged needs a signal's sender to act
 * on.
 */
#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

class LinkInterface;
class OBKMAVLinkSystem;
class OBKTimer;
class QmlObjectListModel;
class Vehicle;

// Every kind of message any system sends, per system, with counts, rates and the decoded fields
// of the selected message; the page asks the vehicle for other rates through it. One per page.
Q_MOC_INCLUDE("AnalyzeView/MAVLinkMessageView/OBKMAVLinkSystem.h")
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

class MAVLinkMessageViewController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *systems READ systems NOTIFY systemsChanged)
    Q_PROPERTY(OBKMAVLinkSystem *activeSystem READ activeSystem NOTIFY activeSystemChanged)
    Q_PROPERTY(QStringList timeScales READ timeScales NOTIFY timeScalesChanged)
    Q_PROPERTY(QStringList rangeList READ rangeList NOTIFY rangeListChanged)
    Q_PROPERTY(QStringList systemNames READ systemNames NOTIFY systemsChanged)

public:
    explicit MAVLinkMessageViewController(QObject *parent = nullptr);
    ~MAVLinkMessageViewController() override;

    QmlObjectListModel *systems() const { return _systems; }
    // Null when no system is active; the page has to allow for that.
    OBKMAVLinkSystem *activeSystem() const;
    // Not const, as the first call fills the cached list; the same goes for rangeList().
    QStringList timeScales();
    QStringList rangeList();
    QStringList systemNames() const;

    // Static, so a chart can look up the tables without an instance.
    static int timeScaleCount();
    static int timeScaleMsecs(int index);
    static int rangeCount();
    static double rangeValue(int index);

    // Takes the system id, not the position in systems.
    Q_INVOKABLE void setActiveSystem(int systemId);
    Q_INVOKABLE void setMessageInterval(int32_t rate);

signals:
    void activeSystemChanged();
    void rangeListChanged();
    void systemsChanged();
    void timeScalesChanged();

public slots:
    void _receiveMessage(LinkInterface *link, const mavlink_message_t &message);
    void _refreshFrequency();
    void _setActiveVehicle(Vehicle *vehicle);
    void _vehicleAdded(Vehicle *vehicle);
    void _showSelectedRate(OBKMAVLinkSystem *system);
    void _selectionChanged();
    void _vehicleRemoved(const Vehicle *vehicle);

private:
    OBKMAVLinkSystem *_findSystem(quint8 id) const;

    QmlObjectListModel *_systems = nullptr;
    // Guarded, because the system belongs to the list and can be deleted while it is active.
    QPointer<OBKMAVLinkSystem> _activeSystem;
    QStringList _timeScales;
    QStringList _rangeList;
    OBKTimer *_refreshTimer = nullptr;
};
