#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// MAVLink settings, stored at the root of the settings file: the ground
// station's system id, telemetry logs and forwarding.
class MavlinkSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *gcsMavlinkSystemID READ gcsMavlinkSystemID CONSTANT)
    Q_PROPERTY(Fact *telemetrySave READ telemetrySave CONSTANT)
    Q_PROPERTY(Fact *telemetrySaveNotArmed READ telemetrySaveNotArmed CONSTANT)
    Q_PROPERTY(Fact *forwardMavlink READ forwardMavlink CONSTANT)
    Q_PROPERTY(Fact *forwardMavlinkHostName READ forwardMavlinkHostName CONSTANT)
    Q_PROPERTY(Fact *forwardMavlinkAPMSupportHostName READ forwardMavlinkAPMSupportHostName CONSTANT)

public:
    explicit MavlinkSettings(QObject *parent = nullptr);
    ~MavlinkSettings() override;

    Fact *gcsMavlinkSystemID() const;
    Fact *telemetrySave() const;
    Fact *telemetrySaveNotArmed() const;
    Fact *forwardMavlink() const;
    Fact *forwardMavlinkHostName() const;
    Fact *forwardMavlinkAPMSupportHostName() const;

private:
    SettingsFact *_fact(SettingsFact *&cache, const char *name) const;

    mutable SettingsFact *_gcsMavlinkSystemIDFact = nullptr;
    mutable SettingsFact *_telemetrySaveFact = nullptr;
    mutable SettingsFact *_telemetrySaveNotArmedFact = nullptr;
    mutable SettingsFact *_forwardMavlinkFact = nullptr;
    mutable SettingsFact *_forwardMavlinkHostNameFact = nullptr;
    mutable SettingsFact *_forwardMavlinkAPMSupportHostNameFact = nullptr;
};
