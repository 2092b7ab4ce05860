#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

class NTRIPSettings;

// One caster connection's settings, copied into each transport.
struct NTRIPTransportConfig
{
    QString host;
    int port = 2101;
    QString username;
    QString password;
    QString mountpoint;
    QString whitelist;
    bool useTls = false;
    bool allowSelfSignedCerts = false;
    bool udpForwardEnabled = false;
    QString udpTargetAddress;
    quint16 udpTargetPort = 0;

    static NTRIPTransportConfig fromSettings(NTRIPSettings *settings);
    // Empty when usable, else one translated reason.
    QString validate() const;
    static QList<int> parseWhitelist(const QString &text);
};
