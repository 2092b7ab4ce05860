#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginFactory.h"

// The plug-in of MAV_AUTOPILOT_GENERIC vehicles in the process that registers it, with answers a
// test sets: no firmware's plug-in offers DO_SET_HOME, an auto-disarm parameter or speed limits
// yet. Factories stay registered until the process ends; so does this one.
class TestFirmwarePlugin : public FirmwarePlugin
{
public:
    QList<MAV_CMD> missionCommands;
    QString autoDisarmParameterName;
    bool multirotorSpeedLimits = false;
    bool fixedWingSpeedLimits = false;

    QList<MAV_CMD> supportedMissionCommands(OBKMAVLink::VehicleClass_t) const override { return missionCommands; }
    QString autoDisarmParameter(Vehicle *) const override { return autoDisarmParameterName; }
    bool multirotorSpeedLimitsAvailable(Vehicle *) const override { return multirotorSpeedLimits; }
    bool fixedWingAirSpeedLimitsAvailable(Vehicle *) const override { return fixedWingSpeedLimits; }

    void reset()
    {
        missionCommands.clear();
        autoDisarmParameterName.clear();
        multirotorSpeedLimits = false;
        fixedWingSpeedLimits = false;
    }

    // Registered on first use, answering as a plain generic plug-in until a test sets it.
    static TestFirmwarePlugin *instance();
};

class TestFirmwarePluginFactory : public FirmwarePluginFactory
{
public:
    TestFirmwarePlugin plugin;

    FirmwarePlugin *firmwarePluginForAutopilot(int, int) override { return &plugin; }
    QList<int> supportedFirmwareClasses() const override { return {MAV_AUTOPILOT_GENERIC}; }
};

inline TestFirmwarePlugin *TestFirmwarePlugin::instance()
{
    static TestFirmwarePluginFactory *factory = new TestFirmwarePluginFactory;
    return &factory->plugin;
}
