/*
 * Serves the options of the Sarvo service as facts. A getter names its setting and passes its
 * pointer field to the base class, which fills it; reading a getter connects nothing and starts no
 * video or session.
 */
#include "SarvoSettings.h"

#include "FactSystem/SettingsFact.h"

SarvoSettings::SarvoSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Sarvo"), QStringLiteral("Sarvo"), parent)
{
}

SarvoSettings::~SarvoSettings() = default;

Fact *SarvoSettings::autostartVideo()
{
    return _settingsFact(_autostartVideoFact, QStringLiteral("autostartVideo"));
}

Fact *SarvoSettings::videoTransport()
{
    return _settingsFact(_videoTransportFact, QStringLiteral("videoTransport"));
}

Fact *SarvoSettings::autoConnectMavlink()
{
    return _settingsFact(_autoConnectMavlinkFact, QStringLiteral("autoConnectMavlink"));
}

Fact *SarvoSettings::showOfflineTerminals()
{
    return _settingsFact(_showOfflineTerminalsFact, QStringLiteral("showOfflineTerminals"));
}

// The value is handed out as stored. No limit is applied here, so a caller that derives an
// interval from the rate has to deal with zero itself.
Fact *SarvoSettings::crsfTxRateHz()
{
    return _settingsFact(_crsfTxRateHzFact, QStringLiteral("crsfTxRateHz"));
}

Fact *SarvoSettings::serverAddress()
{
    return _settingsFact(_serverAddressFact, QStringLiteral("serverAddress"));
}

Fact *SarvoSettings::autoRestoreSession()
{
    return _settingsFact(_autoRestoreSessionFact, QStringLiteral("autoRestoreSession"));
}

Fact *SarvoSettings::spectatorClaimOnConnect()
{
    return _settingsFact(_spectatorClaimOnConnectFact, QStringLiteral("spectatorClaimOnConnect"));
}

// Holds the sign-in name as an ordinary setting, without the special storage path that
// SecretSettingsStore gives to bound facts.
Fact *SarvoSettings::username()
{
    return _settingsFact(_usernameFact, QStringLiteral("username"));
}
