#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The links the program opens by itself when a device appears: UDP, USB boards,
// radios, RTK GPS and an NMEA position source. Stored in the section "AutoConnect".
class AutoConnectSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *autoConnectUDP READ autoConnectUDP CONSTANT)
    Q_PROPERTY(Fact *autoConnectPixhawk READ autoConnectPixhawk CONSTANT)
    Q_PROPERTY(Fact *autoConnectSiKRadio READ autoConnectSiKRadio CONSTANT)
    Q_PROPERTY(Fact *autoConnectRTKGPS READ autoConnectRTKGPS CONSTANT)
    Q_PROPERTY(Fact *autoConnectLibrePilot READ autoConnectLibrePilot CONSTANT)
    Q_PROPERTY(Fact *autoConnectNmeaPort READ autoConnectNmeaPort CONSTANT)
    Q_PROPERTY(Fact *autoConnectNmeaBaud READ autoConnectNmeaBaud CONSTANT)
    Q_PROPERTY(Fact *udpListenPort READ udpListenPort CONSTANT)
    Q_PROPERTY(Fact *udpTargetHostIP READ udpTargetHostIP CONSTANT)
    Q_PROPERTY(Fact *udpTargetHostPort READ udpTargetHostPort CONSTANT)
    Q_PROPERTY(Fact *nmeaUdpPort READ nmeaUdpPort CONSTANT)

public:
    explicit AutoConnectSettings(QObject *parent = nullptr);
    ~AutoConnectSettings() override;

    Fact *autoConnectUDP() const;
    Fact *autoConnectPixhawk() const;
    Fact *autoConnectSiKRadio() const;
    Fact *autoConnectRTKGPS() const;
    Fact *autoConnectLibrePilot() const;
    Fact *autoConnectNmeaPort() const;
    Fact *autoConnectNmeaBaud() const;
    Fact *udpListenPort() const;
    Fact *udpTargetHostIP() const;
    Fact *udpTargetHostPort() const;
    Fact *nmeaUdpPort() const;

private:
    SettingsFact *_fact(SettingsFact *&cache, const char *name) const;

    mutable SettingsFact *_autoConnectUDPFact = nullptr;
    mutable SettingsFact *_autoConnectPixhawkFact = nullptr;
    mutable SettingsFact *_autoConnectSiKRadioFact = nullptr;
    mutable SettingsFact *_autoConnectRTKGPSFact = nullptr;
    mutable SettingsFact *_autoConnectLibrePilotFact = nullptr;
    mutable SettingsFact *_autoConnectNmeaPortFact = nullptr;
    mutable SettingsFact *_autoConnectNmeaBaudFact = nullptr;
    mutable SettingsFact *_udpListenPortFact = nullptr;
    mutable SettingsFact *_udpTargetHostIPFact = nullptr;
    mutable SettingsFact *_udpTargetHostPortFact = nullptr;
    mutable SettingsFact *_nmeaUdpPortFact = nullptr;
};
