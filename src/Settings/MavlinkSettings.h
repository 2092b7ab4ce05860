#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

#include <atomic>

class Fact;
class SettingsFact;

// MAVLink on the ground station's side: telemetry logs, forwarding, the
// heartbeat and the system id. Its keys live at the root of the settings file;
// construction moves two keys of older versions to their current names.
class MavlinkSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *telemetrySave READ telemetrySave CONSTANT)
    Q_PROPERTY(Fact *telemetrySaveNotArmed READ telemetrySaveNotArmed CONSTANT)
    Q_PROPERTY(Fact *saveCsvTelemetry READ saveCsvTelemetry CONSTANT)
    Q_PROPERTY(Fact *forwardMavlink READ forwardMavlink CONSTANT)
    Q_PROPERTY(Fact *forwardMavlinkHostName READ forwardMavlinkHostName CONSTANT)
    Q_PROPERTY(Fact *forwardMavlinkAPMSupportHostName READ forwardMavlinkAPMSupportHostName CONSTANT)
    Q_PROPERTY(Fact *sendGCSHeartbeat READ sendGCSHeartbeat CONSTANT)
    Q_PROPERTY(Fact *gcsMavlinkSystemID READ gcsMavlinkSystemID CONSTANT)
    Q_PROPERTY(Fact *noInitialDownloadWhenFlying READ noInitialDownloadWhenFlying CONSTANT)
    Q_PROPERTY(Fact *apmStartMavlinkStreams READ apmStartMavlinkStreams CONSTANT)

public:
    explicit MavlinkSettings(QObject *parent = nullptr);
    ~MavlinkSettings() override;

    Fact *telemetrySave();
    Fact *telemetrySaveNotArmed();
    Fact *saveCsvTelemetry();
    Fact *forwardMavlink();
    Fact *forwardMavlinkHostName();
    Fact *forwardMavlinkAPMSupportHostName();
    Fact *sendGCSHeartbeat();
    Fact *gcsMavlinkSystemID();
    // The value of gcsMavlinkSystemID, safe to read from any thread.
    int gcsSystemId() const { return _gcsSystemId.load(); }
    Fact *noInitialDownloadWhenFlying();
    Fact *apmStartMavlinkStreams();

private:
    void _moveOldKeys();

    SettingsFact *_telemetrySaveFact = nullptr;
    SettingsFact *_telemetrySaveNotArmedFact = nullptr;
    SettingsFact *_saveCsvTelemetryFact = nullptr;
    SettingsFact *_forwardMavlinkFact = nullptr;
    SettingsFact *_forwardMavlinkHostNameFact = nullptr;
    SettingsFact *_forwardMavlinkAPMSupportHostNameFact = nullptr;
    SettingsFact *_sendGCSHeartbeatFact = nullptr;
    SettingsFact *_gcsMavlinkSystemIDFact = nullptr;
    SettingsFact *_noInitialDownloadWhenFlyingFact = nullptr;
    SettingsFact *_apmStartMavlinkStreamsFact = nullptr;
    std::atomic<int> _gcsSystemId{255};
};
