#pragma once

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginFactory.h"

#include <QtCore/QMap>

#include <functional>
#include <QtPositioning/QGeoCoordinate>

// The plug-in of MAV_AUTOPILOT_GENERIC vehicles in the process that registers it, with answers a
// test sets: no firmware's plug-in offers DO_SET_HOME, an auto-disarm parameter, speed limits or
// a mode table yet. Factories stay registered until the process ends; so does this one.
class TestFirmwarePlugin : public FirmwarePlugin
{
public:
    QList<MAV_CMD> missionCommands;
    QString autoDisarmParameterName;
    bool multirotorSpeedLimits = false;
    bool fixedWingSpeedLimits = false;
    // Mode names by custom mode (base mode with the custom-mode flag); empty: the generic answers.
    QMap<QString, uint32_t> modes;
    bool modesByCommand = false;
    int capabilities = 0;
    QList<QGeoCoordinate> gotoTargets;
    QList<FlightModeList> availableModeUpdates;
    // Called on the sending thread with each outgoing message, just before the link gets it.
    std::function<void(const mavlink_message_t &)> beforeSend;

    QList<MAV_CMD> supportedMissionCommands(OBKMAVLink::VehicleClass_t) const override { return missionCommands; }
    QString autoDisarmParameter(Vehicle *) const override { return autoDisarmParameterName; }
    bool multirotorSpeedLimitsAvailable(Vehicle *) const override { return multirotorSpeedLimits; }
    bool fixedWingAirSpeedLimitsAvailable(Vehicle *) const override { return fixedWingSpeedLimits; }
    bool isCapable(const Vehicle *, FirmwareCapabilities asked) const override { return (capabilities & asked) == asked; }
    bool setFlightModeByCommand() const override { return modesByCommand; }
    bool setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const override
    {
        if (!modes.contains(flightMode)) {
            return false;
        }
        *baseMode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
        *customMode = modes.value(flightMode);
        return true;
    }
    QString flightMode(uint8_t baseMode, uint32_t customMode) const override
    {
        const QString name = modes.key(customMode);
        return (baseMode & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED) && !name.isEmpty()
                   ? name
                   : FirmwarePlugin::flightMode(baseMode, customMode);
    }
    bool guidedModeGotoLocation(Vehicle *, const QGeoCoordinate &gotoCoord, double) override
    {
        gotoTargets.append(gotoCoord);
        return true;
    }
    void adjustOutgoingMavlinkMessageThreadSafe(Vehicle *vehicle, LinkInterface *link, mavlink_message_t *message) override
    {
        FirmwarePlugin::adjustOutgoingMavlinkMessageThreadSafe(vehicle, link, message);
        if (beforeSend) {
            beforeSend(*message);
        }
    }
    void updateAvailableFlightModes(FlightModeList &flightModeList) override
    {
        availableModeUpdates.append(flightModeList);
        FirmwarePlugin::updateAvailableFlightModes(flightModeList);
    }

    void reset()
    {
        missionCommands.clear();
        autoDisarmParameterName.clear();
        multirotorSpeedLimits = false;
        fixedWingSpeedLimits = false;
        modes.clear();
        modesByCommand = false;
        capabilities = 0;
        gotoTargets.clear();
        availableModeUpdates.clear();
        beforeSend = {};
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
