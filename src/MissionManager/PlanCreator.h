/*
 * Describes a plan template to QML through constant properties and leaves the building of the plan
 * to createPlan(), which each concrete template implements. The two controllers are there for that
 * step.
 */
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

class MissionController;
class PlanMasterController;

// A template that starts a new plan in one step, offered while Plan view shows an empty plan.
class PlanCreator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER _name CONSTANT)
    Q_PROPERTY(QString imageResource MEMBER _imageResource CONSTANT)
    Q_PROPERTY(bool blankPlan MEMBER _blankPlan CONSTANT)

public:
    PlanCreator(PlanMasterController *planMasterController, const QString &name, const QString &imageResource,
                const QList<int> &supportedVehicleClasses, bool blankPlan);
    ~PlanCreator() override;

    // Callable from QML. The coordinate is the place around which an implementation lays out its
    // items.
    Q_INVOKABLE virtual void createPlan(const QGeoCoordinate &mapCenterCoord) = 0;

    QString name() const { return _name; }
    QString imageResource() const { return _imageResource; }
    bool blankPlan() const { return _blankPlan; }
    // Returns a reference to the member, so it must not outlive the creator.
    const QList<int> &supportedVehicleClasses() const { return _supportedVehicleClasses; }

protected:
    PlanMasterController *_masterController = nullptr;
    // Fetched once at construction and not owned.
    MissionController *_missionController = nullptr;

private:
    QString _name;
    QString _imageResource;
    bool _blankPlan = false;
    QList<int> _supportedVehicleClasses;
};
