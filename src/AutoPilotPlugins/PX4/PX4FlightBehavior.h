#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// PX4's responsiveness and velocity limits; multi-rotors only (other types hide the entry).
class PX4FlightBehavior : public VehicleComponent
{
    Q_OBJECT

public:
    PX4FlightBehavior(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    void setName(const QString &name) { _name = name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/TuningComponentIcon.png"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override { return QUrl(); }
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }
    QStringList setupCompleteTriggerParams() const override { return {}; }

private:
    QString _name;
};
