#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// The onboard Lua scripts of an ArduPilot vehicle, kept over MAVLink FTP.
class ScriptingComponent : public VehicleComponent
{
    Q_OBJECT

public:
    ScriptingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/InstrumentValueIcons/folder-outline.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

    // A script name as the vehicle lists it is used as a file name here and on the vehicle only
    // when it is plain: not empty, not "." or "..", no separators or control characters.
    Q_INVOKABLE static bool plainScriptName(const QString &name);

private:
    const QString _name;
};
