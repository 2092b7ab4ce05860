#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// PX4's radio page: needs setup unless the vehicle takes no radio input, finished once the four
// stick functions are mapped to channels.
class PX4RadioComponent : public VehicleComponent
{
    Q_OBJECT

public:
    PX4RadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    void setName(const QString &name) { _name = name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/RadioComponentIcon.png"); }
    bool requiresSetup() const override;
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList setupCompleteTriggerParams() const override { return {QStringLiteral("COM_RC_IN_MODE"), QStringLiteral("RC_MAP_ROLL"), QStringLiteral("RC_MAP_PITCH"), QStringLiteral("RC_MAP_YAW"), QStringLiteral("RC_MAP_THROTTLE")}; }

private:
    int _intParam(const QString &name) const;

    QString _name;
};
