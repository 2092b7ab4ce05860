#pragma once

#include "AutoPilotPlugins/AutoPilotPlugin.h"

// Stand-in: the setup plug-in of a firmware without its own.
class GenericAutoPilotPlugin : public AutoPilotPlugin
{
    Q_OBJECT

public:
    GenericAutoPilotPlugin(Vehicle *vehicle, QObject *parent = nullptr);
};
