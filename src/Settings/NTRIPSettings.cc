/*
 * Supplies the facts for the NTRIP connection, its position reports, UDP forwarding and RTCM input
 * over UDP, all stored in the "NTRIP" section. The accessors only hand out facts; connecting and
 * forwarding are left to the code that reads them. The password takes a different path from the
 * rest, passing through SecretSettingsStore before the caller gets it.
 */
#include "NTRIPSettings.h"

#include "FactSystem/SettingsFact.h"
#include "SecretSettingsStore.h"

NTRIPSettings::NTRIPSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("NTRIP"), QStringLiteral("NTRIP"), parent)
{
}

NTRIPSettings::~NTRIPSettings() = default;

Fact *NTRIPSettings::ntripServerConnectEnabled()
{
    return _settingsFact(_ntripServerConnectEnabledFact, QStringLiteral("ntripServerConnectEnabled"));
}

Fact *NTRIPSettings::ntripServerHostAddress()
{
    return _settingsFact(_ntripServerHostAddressFact, QStringLiteral("ntripServerHostAddress"));
}

Fact *NTRIPSettings::ntripServerPort()
{
    return _settingsFact(_ntripServerPortFact, QStringLiteral("ntripServerPort"));
}

Fact *NTRIPSettings::ntripUsername()
{
    return _settingsFact(_ntripUsernameFact, QStringLiteral("ntripUsername"));
}

Fact *NTRIPSettings::ntripPassword()
{
    // The bind runs on every call, not just the first, so it has to accept a fact it has already
    // been given. Code in this class should use this accessor and not the pointer member, which
    // would bypass the store.
    return SecretSettingsStore::instance()->bind(_settingsFact(_ntripPasswordFact, QStringLiteral("ntripPassword")));
}

Fact *NTRIPSettings::ntripMountpoint()
{
    return _settingsFact(_ntripMountpointFact, QStringLiteral("ntripMountpoint"));
}

Fact *NTRIPSettings::ntripWhitelist()
{
    return _settingsFact(_ntripWhitelistFact, QStringLiteral("ntripWhitelist"));
}

Fact *NTRIPSettings::ntripUseTls()
{
    return _settingsFact(_ntripUseTlsFact, QStringLiteral("ntripUseTls"));
}

Fact *NTRIPSettings::ntripAllowSelfSignedCerts()
{
    return _settingsFact(_ntripAllowSelfSignedCertsFact, QStringLiteral("ntripAllowSelfSignedCerts"));
}

Fact *NTRIPSettings::ntripGgaPositionSource()
{
    return _settingsFact(_ntripGgaPositionSourceFact, QStringLiteral("ntripGgaPositionSource"));
}

Fact *NTRIPSettings::ntripGgaIntervalSec()
{
    return _settingsFact(_ntripGgaIntervalSecFact, QStringLiteral("ntripGgaIntervalSec"));
}

// The switch, the target address and the target port are separate facts that change one at a time,
// so a listener to one may still see earlier values in the others.
Fact *NTRIPSettings::ntripUdpForwardEnabled()
{
    return _settingsFact(_ntripUdpForwardEnabledFact, QStringLiteral("ntripUdpForwardEnabled"));
}

Fact *NTRIPSettings::ntripUdpTargetAddress()
{
    return _settingsFact(_ntripUdpTargetAddressFact, QStringLiteral("ntripUdpTargetAddress"));
}

Fact *NTRIPSettings::ntripUdpTargetPort()
{
    return _settingsFact(_ntripUdpTargetPortFact, QStringLiteral("ntripUdpTargetPort"));
}

// The input settings have their own switch and port, independent of the forwarding ones above.
Fact *NTRIPSettings::rtcmUdpInputEnabled()
{
    return _settingsFact(_rtcmUdpInputEnabledFact, QStringLiteral("rtcmUdpInputEnabled"));
}

Fact *NTRIPSettings::rtcmUdpInputPort()
{
    return _settingsFact(_rtcmUdpInputPortFact, QStringLiteral("rtcmUdpInputPort"));
}

Fact *NTRIPSettings::rtcmUdpValidate()
{
    return _settingsFact(_rtcmUdpValidateFact, QStringLiteral("rtcmUdpValidate"));
}

Fact *NTRIPSettings::rtcmUdpAllowedSender()
{
    return _settingsFact(_rtcmUdpAllowedSenderFact, QStringLiteral("rtcmUdpAllowedSender"));
}
