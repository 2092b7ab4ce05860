#include "AutoConnectSettings.h"

#include "FactSystem/SettingsFact.h"

AutoConnectSettings::AutoConnectSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("AutoConnect"), QStringLiteral("AutoConnect"), parent)
{
}

AutoConnectSettings::~AutoConnectSettings() = default;

SettingsFact *AutoConnectSettings::_fact(SettingsFact *&cache, const char *name) const
{
    // Facts are made on first use; the getters stay callable on a const group.
    if (!cache) {
        cache = const_cast<AutoConnectSettings *>(this)->_createSettingsFact(QString::fromLatin1(name));
    }
    return cache;
}

Fact *AutoConnectSettings::autoConnectUDP() const
{
    return _fact(_autoConnectUDPFact, "autoConnectUDP");
}

Fact *AutoConnectSettings::autoConnectPixhawk() const
{
    return _fact(_autoConnectPixhawkFact, "autoConnectPixhawk");
}

Fact *AutoConnectSettings::autoConnectSiKRadio() const
{
    return _fact(_autoConnectSiKRadioFact, "autoConnectSiKRadio");
}

Fact *AutoConnectSettings::autoConnectRTKGPS() const
{
    return _fact(_autoConnectRTKGPSFact, "autoConnectRTKGPS");
}

Fact *AutoConnectSettings::autoConnectLibrePilot() const
{
    return _fact(_autoConnectLibrePilotFact, "autoConnectLibrePilot");
}

Fact *AutoConnectSettings::autoConnectNmeaPort() const
{
    return _fact(_autoConnectNmeaPortFact, "autoConnectNmeaPort");
}

Fact *AutoConnectSettings::autoConnectNmeaBaud() const
{
    return _fact(_autoConnectNmeaBaudFact, "autoConnectNmeaBaud");
}

Fact *AutoConnectSettings::udpListenPort() const
{
    return _fact(_udpListenPortFact, "udpListenPort");
}

Fact *AutoConnectSettings::udpTargetHostIP() const
{
    return _fact(_udpTargetHostIPFact, "udpTargetHostIP");
}

Fact *AutoConnectSettings::udpTargetHostPort() const
{
    return _fact(_udpTargetHostPortFact, "udpTargetHostPort");
}

Fact *AutoConnectSettings::nmeaUdpPort() const
{
    return _fact(_nmeaUdpPortFact, "nmeaUdpPort");
}
