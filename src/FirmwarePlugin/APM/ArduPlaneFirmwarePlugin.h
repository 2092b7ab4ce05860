/*
 * Declares the plane's answers to the generic questions of the ArduPilot base class: mode names,
 * parameter names and resource files.
 */
#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

// ArduPilot fixed-wing aircraft and VTOL aircraft (QuadPlane).
class ArduPlaneFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduPlaneFirmwarePlugin(QObject *parent = nullptr);
    ~ArduPlaneFirmwarePlugin() override;

    QString pauseFlightMode() const override;
    QString takeoffFlightMode() const override;
    QString stabilizedFlightMode() const override;
    const remapParamNameMajorVersionMap_t &paramNameRemapMajorVersionMap() const override;
    int paramNameRemapHighestMinorVersion(int majorVersionNumber) const override;
    QString offlineEditingParamFile(Vehicle *vehicle) const override;
    QString autoDisarmParameter(Vehicle *vehicle) const override;
    uint32_t _customModeForCommonMode(uint32_t modeNumber) const override;

    static const FlightModeList &modeTable();

private:
    // Custom modes the generic actions use.
    enum Mode : uint32_t {
        // These numbers belong to the plane alone and must match modeTable(): Loiter is 12 here
        // but 5 on a copter, and Stabilize is 2 instead of 0.
        Stabilize = 2,
        Loiter = 12,
        Takeoff = 13,
    };

    QString _modeName(uint32_t customMode) const;
};
