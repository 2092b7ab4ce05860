#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"

// The setup plug-in of a firmware without its own: the joystick page only.
class GenericAutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    GenericAutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);

    const QVariantList &vehicleComponents() override;
    QString prerequisiteSetup(VehicleComponent *component) const override;

private:
    QVariantList _components;
};
