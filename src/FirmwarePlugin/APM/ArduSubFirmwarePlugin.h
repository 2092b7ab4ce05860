#pragma once

#include "FirmwarePlugin/APM/APMFirmwarePlugin.h"

#include <QtCore/QHash>

class APMSubmarineFactGroup;

// ArduPilot underwater vehicles: joystick instead of radio, negative thrust,
// depth instead of altitude, and the submarine telemetry group "apmSubInfo",
// one per vehicle.
class ArduSubFirmwarePlugin : public APMFirmwarePlugin
{
    Q_OBJECT

public:
    explicit ArduSubFirmwarePlugin(QObject *parent = nullptr);
    ~ArduSubFirmwarePlugin() override;

    bool isCapable(const Vehicle *vehicle, FirmwareCapabilities capabilities) const override;
    QString motorDetectionFlightMode() const override;
    QString stabilizedFlightMode() const override;
    bool supportsNegativeThrust(Vehicle *vehicle) const override;
    bool supportsRadio() const override { return false; }
    bool supportsJSButton() const override { return true; }
    bool supportsMotorInterference() const override { return false; }
    bool adjustIncomingMavlinkMessage(Vehicle *vehicle, mavlink_message_t *message) override;
    const remapParamNameMajorVersionMap_t &paramNameRemapMajorVersionMap() const override;
    int paramNameRemapHighestMinorVersion(int majorVersionNumber) const override;
    QString offlineEditingParamFile(Vehicle *vehicle) const override;
    QString vehicleImageOpaque(const Vehicle *vehicle) const override;
    QString vehicleImageOutline(const Vehicle *vehicle) const override;
    QMap<QString, FactGroup *> *factGroups(Vehicle *vehicle) override;
    void adjustFactMetaData(int vehicleType, FactMetaData *metaData) const override;
    uint32_t _customModeForCommonMode(uint32_t modeNumber) const override;
    void initializeStreamRates(Vehicle *vehicle) override;

    // The vehicle's submarine telemetry, created with the vehicle's fact groups.
    APMSubmarineFactGroup *subInfo(Vehicle *vehicle);

    static const FlightModeList &modeTable();

private:
    // Custom modes the generic actions use.
    enum Mode : uint32_t {
        Stabilize = 0,
        MotorDetection = 20,
    };

    QString _modeName(uint32_t customMode) const;

    // Per vehicle: "apmSubInfo" -> its submarine group (children of the vehicles).
    QHash<const Vehicle *, QMap<QString, FactGroup *>> _nameToFactGroupMaps;
    QHash<QString, QString> _factRenameMap;
};
