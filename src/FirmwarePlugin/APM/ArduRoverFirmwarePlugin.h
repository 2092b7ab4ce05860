/*
 * Declares where a rover departs from the ArduPilot base class: its own modes and parameter names,
 * a refusal of altitude changes, and thrust in both directions.
 */
#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

// ArduPilot ground rovers and boats.
class ArduRoverFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduRoverFirmwarePlugin(QObject *parent = nullptr);
    ~ArduRoverFirmwarePlugin() override;

    QString pauseFlightMode() const override;
    // Goes with the pair {21, 12} in _customModeForCommonMode(): announcing a smart return needs a
    // mode to map it to.
    bool supportsSmartRTL() const override { return true; }
    QString stabilizedFlightMode() const override;
    QString followFlightMode() const override;
    void guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle) override;
    bool supportsNegativeThrust(Vehicle *vehicle) const override;
    const remapParamNameMajorVersionMap_t &paramNameRemapMajorVersionMap() const override;
    int paramNameRemapHighestMinorVersion(int majorVersionNumber) const override;
    QString offlineEditingParamFile(Vehicle *vehicle) const override;
    uint32_t _customModeForCommonMode(uint32_t modeNumber) const override;

    static const FlightModeList &modeTable();

private:
    // Custom modes the generic actions use.
    enum Mode : uint32_t {
        // Must agree with the rows of modeTable(). The numbers are not those of the other
        // vehicles: 4 is Hold here but Guided on a copter, and Follow is 6 instead of 23.
        Manual = 0,
        Hold = 4,
        Follow = 6,
    };

    QString _modeName(uint32_t customMode) const;
};
