#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"

// Stand-in: the setup plug-in of PX4 vehicles, until their setup pages exist.
class PX4AutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    PX4AutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);

    const QVariantList &vehicleComponents() override { return _components; }
    QString prerequisiteSetup(VehicleComponent *component) const override;

private:
    QVariantList _components;
};
