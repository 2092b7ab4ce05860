#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// MAVLink settings, stored at the root of the settings file. Only the ground
// station's system id exists so far.
class MavlinkSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *gcsMavlinkSystemID READ gcsMavlinkSystemID CONSTANT)

public:
    explicit MavlinkSettings(QObject *parent = nullptr);
    ~MavlinkSettings() override;

    Fact *gcsMavlinkSystemID() const;

private:
    mutable SettingsFact *_gcsMavlinkSystemIDFact = nullptr;
};
