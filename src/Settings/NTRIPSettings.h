/*
 * Declares a settings group that offers the NTRIP, UDP forwarding and RTCM input options to C++
 * and QML as Fact pointers. A getter belongs to one private pointer that starts out null, so other
 * code goes through the getter and does not rely on the field being set. The properties are
 * CONSTANT because the pointer stays the same; a changed value is announced by the rawValueChanged
 * signal of the Fact itself.
 */
#pragma once

#include "SettingsGroup.h"

// A forward declaration is enough for the pointers below. The code generated by moc needs the full
// type and gets it through Q_MOC_INCLUDE, so includers of this header do not have to pull it in.
class Fact;
class SettingsFact;

// The NTRIP client, the UDP forwarding of its corrections and the UDP input of
// RTCM data. The caster password is kept in the system's credential store, not in
// the settings file.
class NTRIPSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *ntripServerConnectEnabled READ ntripServerConnectEnabled CONSTANT)
    Q_PROPERTY(Fact *ntripServerHostAddress READ ntripServerHostAddress CONSTANT)
    Q_PROPERTY(Fact *ntripServerPort READ ntripServerPort CONSTANT)
    Q_PROPERTY(Fact *ntripUsername READ ntripUsername CONSTANT)
    Q_PROPERTY(Fact *ntripPassword READ ntripPassword CONSTANT)
    Q_PROPERTY(Fact *ntripMountpoint READ ntripMountpoint CONSTANT)
    Q_PROPERTY(Fact *ntripWhitelist READ ntripWhitelist CONSTANT)
    Q_PROPERTY(Fact *ntripUseTls READ ntripUseTls CONSTANT)
    Q_PROPERTY(Fact *ntripAllowSelfSignedCerts READ ntripAllowSelfSignedCerts CONSTANT)
    Q_PROPERTY(Fact *ntripGgaPositionSource READ ntripGgaPositionSource CONSTANT)
    Q_PROPERTY(Fact *ntripGgaIntervalSec READ ntripGgaIntervalSec CONSTANT)
    Q_PROPERTY(Fact *ntripUdpForwardEnabled READ ntripUdpForwardEnabled CONSTANT)
    Q_PROPERTY(Fact *ntripUdpTargetAddress READ ntripUdpTargetAddress CONSTANT)
    Q_PROPERTY(Fact *ntripUdpTargetPort READ ntripUdpTargetPort CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpInputEnabled READ rtcmUdpInputEnabled CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpInputPort READ rtcmUdpInputPort CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpValidate READ rtcmUdpValidate CONSTANT)
    Q_PROPERTY(Fact *rtcmUdpAllowedSender READ rtcmUdpAllowedSender CONSTANT)

public:
    explicit NTRIPSettings(QObject *parent = nullptr);
    ~NTRIPSettings() override;

    // The getters are not const, which leaves them free to fill their field. CONSTANT obliges them
    // to return the same pointer on every call, because a QML binding does not watch for another
    // one.
    Fact *ntripServerConnectEnabled();
    Fact *ntripServerHostAddress();
    Fact *ntripServerPort();
    Fact *ntripUsername();
    Fact *ntripPassword();
    Fact *ntripMountpoint();
    Fact *ntripWhitelist();
    Fact *ntripUseTls();
    Fact *ntripAllowSelfSignedCerts();
    Fact *ntripGgaPositionSource();
    Fact *ntripGgaIntervalSec();
    Fact *ntripUdpForwardEnabled();
    Fact *ntripUdpTargetAddress();
    Fact *ntripUdpTargetPort();
    Fact *rtcmUdpInputEnabled();
    Fact *rtcmUdpInputPort();
    Fact *rtcmUdpValidate();
    Fact *rtcmUdpAllowedSender();

private:
    // The fields hold SettingsFact while the getters return Fact, so the source file that converts
    // between them needs the full SettingsFact definition.
    SettingsFact *_ntripServerConnectEnabledFact = nullptr;
    SettingsFact *_ntripServerHostAddressFact = nullptr;
    SettingsFact *_ntripServerPortFact = nullptr;
    SettingsFact *_ntripUsernameFact = nullptr;
    SettingsFact *_ntripPasswordFact = nullptr;
    SettingsFact *_ntripMountpointFact = nullptr;
    SettingsFact *_ntripWhitelistFact = nullptr;
    SettingsFact *_ntripUseTlsFact = nullptr;
    SettingsFact *_ntripAllowSelfSignedCertsFact = nullptr;
    SettingsFact *_ntripGgaPositionSourceFact = nullptr;
    SettingsFact *_ntripGgaIntervalSecFact = nullptr;
    SettingsFact *_ntripUdpForwardEnabledFact = nullptr;
    SettingsFact *_ntripUdpTargetAddressFact = nullptr;
    SettingsFact *_ntripUdpTargetPortFact = nullptr;
    SettingsFact *_rtcmUdpInputEnabledFact = nullptr;
    SettingsFact *_rtcmUdpInputPortFact = nullptr;
    SettingsFact *_rtcmUdpValidateFact = nullptr;
    SettingsFact *_rtcmUdpAllowedSenderFact = nullptr;
};
