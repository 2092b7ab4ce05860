/*
 * Declares the setup entry for choosing an airframe, with the short answers given inline.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// PX4's airframe page: finished once SYS_AUTOSTART names an airframe.
class AirframeComponent : public VehicleComponent
{
    Q_OBJECT

public:
    AirframeComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    // The name is empty until this is called.
    void setName(const QString &name) { _name = name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/AirframeComponentIcon.png"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    // Has to list the same parameter that setupComplete reads, or a change to it would not prompt
    // a fresh look.
    QStringList setupCompleteTriggerParams() const override { return {QStringLiteral("SYS_AUTOSTART")}; }

private:
    QString _name;
};
