#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// A PX4 page of settings that may change at any time, armed or flying: nothing to finish, named by
// the plug-in, no summary.
class PX4InFlightComponent : public VehicleComponent
{
    Q_OBJECT

public:
    PX4InFlightComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    void setName(const QString &name) { _name = name; }
    QString iconResource() const override { return QStringLiteral("/qmlimages/TuningComponentIcon.svg"); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

private:
    QString _name;
};
