/*
 * Declares the settings group for the Sarvo service, with constant Fact properties backed by
 * private pointers. QML can use the group it is given but cannot create one. The class keeps
 * preferences and has no signals or actions, so the code that acts on them has to read the facts
 * or listen to their changes.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

// The full types are needed only where a getter converts a SettingsFact to a Fact, which happens
// in the source file.
class Fact;
class SettingsFact;

// The Sarvo remote-operations service: server, sign-in name, session restore and
// what happens when a terminal is selected. The session token itself lives in the
// service's credential store, not here.
class SarvoSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *autostartVideo READ autostartVideo CONSTANT)
    Q_PROPERTY(Fact *videoTransport READ videoTransport CONSTANT)
    Q_PROPERTY(Fact *autoConnectMavlink READ autoConnectMavlink CONSTANT)
    Q_PROPERTY(Fact *showOfflineTerminals READ showOfflineTerminals CONSTANT)
    Q_PROPERTY(Fact *crsfTxRateHz READ crsfTxRateHz CONSTANT)
    Q_PROPERTY(Fact *serverAddress READ serverAddress CONSTANT)
    Q_PROPERTY(Fact *autoRestoreSession READ autoRestoreSession CONSTANT)
    Q_PROPERTY(Fact *spectatorClaimOnConnect READ spectatorClaimOnConnect CONSTANT)
    Q_PROPERTY(Fact *username READ username CONSTANT)

public:
    explicit SarvoSettings(QObject *parent = nullptr);
    ~SarvoSettings() override;

    Fact *autostartVideo();
    Fact *videoTransport();
    Fact *autoConnectMavlink();
    Fact *showOfflineTerminals();
    Fact *crsfTxRateHz();
    Fact *serverAddress();
    Fact *autoRestoreSession();
    Fact *spectatorClaimOnConnect();
    Fact *username();

private:
    // These pointers are plain caches without cleanup code in this class; its destructor is
    // defaulted and does not delete them.
    SettingsFact *_autostartVideoFact = nullptr;
    SettingsFact *_videoTransportFact = nullptr;
    SettingsFact *_autoConnectMavlinkFact = nullptr;
    SettingsFact *_showOfflineTerminalsFact = nullptr;
    SettingsFact *_crsfTxRateHzFact = nullptr;
    SettingsFact *_serverAddressFact = nullptr;
    SettingsFact *_autoRestoreSessionFact = nullptr;
    SettingsFact *_spectatorClaimOnConnectFact = nullptr;
    SettingsFact *_usernameFact = nullptr;
};
