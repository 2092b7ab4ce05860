#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class EventHandler;
class QmlObjectListModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

// Whether the vehicle can arm, take off and start a mission in its current flight mode, the checks
// that fail in that mode, and the state of its GPS, from the autopilot's health and arming-check events.
class HealthAndArmingCheckReport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool supported READ supported NOTIFY updated)
    Q_PROPERTY(bool canArm READ canArm NOTIFY updated)
    Q_PROPERTY(bool canTakeoff READ canTakeoff NOTIFY updated)
    Q_PROPERTY(bool canStartMission READ canStartMission NOTIFY updated)
    Q_PROPERTY(bool hasWarningsOrErrors READ hasWarningsOrErrors NOTIFY updated)
    Q_PROPERTY(QString gpsState READ gpsState NOTIFY updated)
    Q_PROPERTY(QmlObjectListModel *problemsForCurrentMode READ problemsForCurrentMode NOTIFY updated)

public:
    explicit HealthAndArmingCheckReport(QObject *parent = nullptr);
    ~HealthAndArmingCheckReport() override;

    bool supported() const { return _supported; }
    bool canArm() const { return _canArm; }
    bool canTakeoff() const { return _canTakeoff; }
    bool canStartMission() const { return _canStartMission; }
    bool hasWarningsOrErrors() const { return _hasWarningsOrErrors; }
    // "red", "yellow", "green", or empty while no GPS has been reported.
    QString gpsState() const { return _gpsState; }
    QmlObjectListModel *problemsForCurrentMode() const { return _problemsForCurrentMode; }
    int takeoffModeGroup() const { return _takeoffModeGroup; }
    int missionModeGroup() const { return _missionModeGroup; }

    void update(uint8_t componentId, const EventHandler &handler, int modeGroup);
    void setModeGroups(int takeoffModeGroup, int missionModeGroup);

signals:
    void updated();

private:
    bool _supported = false;
    bool _canArm = true;
    bool _canTakeoff = true;
    bool _canStartMission = true;
    bool _hasWarningsOrErrors = false;
    QString _gpsState;
    QmlObjectListModel *_problemsForCurrentMode = nullptr;
    int _takeoffModeGroup = -1;
    int _missionModeGroup = -1;
};
