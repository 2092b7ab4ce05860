/*
 * Declares what a copter does differently from the ArduPilot base class, mostly as mode names and
 * parameter tables. The mode getters go through _modeName(), which needs the numbers in Mode to
 * agree with the rows of modeTable().
 */
#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

// ArduPilot multicopters and helicopters.
class ArduCopterFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduCopterFirmwarePlugin(QObject *parent = nullptr);
    ~ArduCopterFirmwarePlugin() override;

    QString pauseFlightMode() const override;
    bool supportsSmartRTL() const override { return true; }
    QString landFlightMode() const override;
    // A copter takes off by a command given in Guided, so it needs no mode of its own for this,
    // unlike the plane.
    QString takeoffFlightMode() const override { return guidedFlightMode(); }
    QString stabilizedFlightMode() const override;
    QString takeControlFlightMode() const override;
    QString followFlightMode() const override;
    void guidedModeLand(Vehicle *vehicle) override;
    const remapParamNameMajorVersionMap_t &paramNameRemapMajorVersionMap() const override;
    int paramNameRemapHighestMinorVersion(int majorVersionNumber) const override;
    bool coaxialMotors(Vehicle *vehicle) const override;
    bool xConfigMotors(Vehicle *vehicle) const override;
    QString offlineEditingParamFile(Vehicle *vehicle) const override;
    QString autoDisarmParameter(Vehicle *vehicle) const override;
    uint32_t _customModeForCommonMode(uint32_t modeNumber) const override;

    // The copter's own mode table, translated on first use.
    static const FlightModeList &modeTable();

private:
    // Custom modes the generic actions use.
    enum Mode : uint32_t {
        // Each value is the first number of a row in modeTable(): Land = 9 belongs to {9, "Land"}.
        // Change both together, or a getter returns another mode's name.
        Stabilize = 0,
        Loiter = 5,
        Land = 9,
        Brake = 17,
        Follow = 23,
    };

    QString _modeName(uint32_t customMode) const;
};
