/*
 * Declares a settings group whose three facts QML can read but not replace, since the properties
 * are CONSTANT and have no setter; edits go through the fact itself.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// Where ADS-B traffic comes from: an SBS-1 server reached over TCP.
class ADSBVehicleManagerSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *adsbServerConnectEnabled READ adsbServerConnectEnabled CONSTANT)
    Q_PROPERTY(Fact *adsbServerHostAddress READ adsbServerHostAddress CONSTANT)
    Q_PROPERTY(Fact *adsbServerPort READ adsbServerPort CONSTANT)

public:
    explicit ADSBVehicleManagerSettings(QObject *parent = nullptr);
    ~ADSBVehicleManagerSettings() override;

    Fact *adsbServerConnectEnabled();
    Fact *adsbServerHostAddress();
    Fact *adsbServerPort();

private:
    // Null until the matching getter first runs, which is why the getters cannot be const.
    SettingsFact *_adsbServerConnectEnabledFact = nullptr;
    SettingsFact *_adsbServerHostAddressFact = nullptr;
    SettingsFact *_adsbServerPortFact = nullptr;
};
