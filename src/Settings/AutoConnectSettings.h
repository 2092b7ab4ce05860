#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The links the program opens by itself when a device appears: UDP, USB boards,
// radios, RTK GPS and an NMEA position source. Moves the keys an older version
// kept in the section "LinkManager" at construction.
class AutoConnectSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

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
    Q_PROPERTY(Fact *nmeaUdpAllowedSender READ nmeaUdpAllowedSender CONSTANT)

public:
    explicit AutoConnectSettings(QObject *parent = nullptr);
    ~AutoConnectSettings() override;

    Fact *autoConnectUDP();
    Fact *autoConnectPixhawk();
    Fact *autoConnectSiKRadio();
    Fact *autoConnectRTKGPS();
    Fact *autoConnectLibrePilot();
    Fact *autoConnectNmeaPort();
    Fact *autoConnectNmeaBaud();
    Fact *udpListenPort();
    Fact *udpTargetHostIP();
    Fact *udpTargetHostPort();
    Fact *nmeaUdpPort();
    Fact *nmeaUdpAllowedSender();

private:
    void _moveLinkManagerKeys();

    SettingsFact *_autoConnectUDPFact = nullptr;
    SettingsFact *_autoConnectPixhawkFact = nullptr;
    SettingsFact *_autoConnectSiKRadioFact = nullptr;
    SettingsFact *_autoConnectRTKGPSFact = nullptr;
    SettingsFact *_autoConnectLibrePilotFact = nullptr;
    SettingsFact *_autoConnectNmeaPortFact = nullptr;
    SettingsFact *_autoConnectNmeaBaudFact = nullptr;
    SettingsFact *_udpListenPortFact = nullptr;
    SettingsFact *_udpTargetHostIPFact = nullptr;
    SettingsFact *_udpTargetHostPortFact = nullptr;
    SettingsFact *_nmeaUdpPortFact = nullptr;
    SettingsFact *_nmeaUdpAllowedSenderFact = nullptr;
};
