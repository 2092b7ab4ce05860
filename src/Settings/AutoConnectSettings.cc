#include "AutoConnectSettings.h"

#include "FactSystem/SettingsFact.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSettings>

AutoConnectSettings::AutoConnectSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("AutoConnect"), QStringLiteral("AutoConnect"), parent)
{
    _moveLinkManagerKeys();
}

void AutoConnectSettings::_moveLinkManagerKeys()
{
    const QString oldSection = QStringLiteral("LinkManager");
    QSettings settings;
    if (!settings.childGroups().contains(oldSection)) {
        return;
    }
    QList<QPair<QString, QVariant>> moved;
    settings.beginGroup(oldSection);
    for (const QString &key : settings.childKeys()) {
        moved.append({key, settings.value(key)});
    }
    settings.endGroup();
    settings.remove(oldSection);

    settings.beginGroup(_settingsGroup);
    for (const auto &[key, value] : moved) {
        settings.setValue(key, value);
    }
    settings.endGroup();
}

AutoConnectSettings::~AutoConnectSettings() = default;

Fact *AutoConnectSettings::autoConnectUDP()
{
    return _settingsFact(_autoConnectUDPFact, QStringLiteral("autoConnectUDP"));
}

Fact *AutoConnectSettings::autoConnectPixhawk()
{
    return _settingsFact(_autoConnectPixhawkFact, QStringLiteral("autoConnectPixhawk"));
}

Fact *AutoConnectSettings::autoConnectSiKRadio()
{
    return _settingsFact(_autoConnectSiKRadioFact, QStringLiteral("autoConnectSiKRadio"));
}

Fact *AutoConnectSettings::autoConnectRTKGPS()
{
    return _settingsFact(_autoConnectRTKGPSFact, QStringLiteral("autoConnectRTKGPS"));
}

Fact *AutoConnectSettings::autoConnectLibrePilot()
{
    return _settingsFact(_autoConnectLibrePilotFact, QStringLiteral("autoConnectLibrePilot"));
}

Fact *AutoConnectSettings::autoConnectNmeaPort()
{
    return _settingsFact(_autoConnectNmeaPortFact, QStringLiteral("autoConnectNmeaPort"));
}

Fact *AutoConnectSettings::autoConnectNmeaBaud()
{
    return _settingsFact(_autoConnectNmeaBaudFact, QStringLiteral("autoConnectNmeaBaud"));
}

Fact *AutoConnectSettings::udpListenPort()
{
    return _settingsFact(_udpListenPortFact, QStringLiteral("udpListenPort"));
}

Fact *AutoConnectSettings::udpTargetHostIP()
{
    return _settingsFact(_udpTargetHostIPFact, QStringLiteral("udpTargetHostIP"));
}

Fact *AutoConnectSettings::udpTargetHostPort()
{
    return _settingsFact(_udpTargetHostPortFact, QStringLiteral("udpTargetHostPort"));
}

Fact *AutoConnectSettings::nmeaUdpAllowedSender()
{
    return _settingsFact(_nmeaUdpAllowedSenderFact, QStringLiteral("nmeaUdpAllowedSender"));
}

Fact *AutoConnectSettings::nmeaUdpPort()
{
    return _settingsFact(_nmeaUdpPortFact, QStringLiteral("nmeaUdpPort"));
}
