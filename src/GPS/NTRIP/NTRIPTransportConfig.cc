/*
 * Copies the NTRIP settings into a plain value, checks it and splits the whitelist. fromSettings()
 * does no checking, so validate() has to run before the value is used for a connection.
 */
#include "NTRIPTransportConfig.h"

#include "FactSystem/Fact.h"
#include "Settings/NTRIPSettings.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>

OBK_LOGGING_CATEGORY(NTRIPTransportConfigLog, "GPS.NTRIPTransportConfig")

NTRIPTransportConfig NTRIPTransportConfig::fromSettings(NTRIPSettings *settings)
{
    NTRIPTransportConfig config;
    // Without settings the caller gets the defaults, whose empty host validate() turns down.
    if (!settings) {
        return config;
    }
    // A missing fact keeps the field's default, while the flags below read as off.
    const auto text = [](Fact *fact, const QString &fallback) { return fact ? fact->rawValue().toString() : fallback; };
    config.host = text(settings->ntripServerHostAddress(), config.host);
    config.port = settings->ntripServerPort() ? settings->ntripServerPort()->rawValue().toInt() : config.port;
    config.username = text(settings->ntripUsername(), config.username);
    config.password = text(settings->ntripPassword(), config.password);
    config.mountpoint = text(settings->ntripMountpoint(), config.mountpoint);
    config.whitelist = text(settings->ntripWhitelist(), config.whitelist);
    config.useTls = settings->ntripUseTls() && settings->ntripUseTls()->rawValue().toBool();
    config.allowSelfSignedCerts = settings->ntripAllowSelfSignedCerts()
                                  && settings->ntripAllowSelfSignedCerts()->rawValue().toBool();
    config.udpForwardEnabled = settings->ntripUdpForwardEnabled()
                               && settings->ntripUdpForwardEnabled()->rawValue().toBool();
    config.udpTargetAddress = text(settings->ntripUdpTargetAddress(), config.udpTargetAddress);
    if (settings->ntripUdpTargetPort()) {
        config.udpTargetPort = quint16(settings->ntripUdpTargetPort()->rawValue().toUInt());
    }
    return config;
}

QString NTRIPTransportConfig::validate() const
{
    // The host and mountpoint become part of request text, where a CR LF would end the line and
    // begin another header.
    static const QRegularExpression control(QStringLiteral("[\\r\\n\\x00-\\x1f]"));
    if (host.isEmpty()) {
        return QCoreApplication::translate("NTRIPTransportConfig", "No host address");
    }
    if (port < 1 || port > 65535) {
        return QCoreApplication::translate("NTRIPTransportConfig", "Invalid port");
    }
    if (host.contains(control)) {
        return QCoreApplication::translate("NTRIPTransportConfig", "Invalid host (contains control characters)");
    }
    // An empty mountpoint passes, because fetching the source table needs none.
    if (!mountpoint.isEmpty() && mountpoint.contains(control)) {
        return QCoreApplication::translate("NTRIPTransportConfig",
                                           "Invalid mountpoint name (contains control characters)");
    }
    // Basic authorization joins name and password with a colon, so one inside the name would move
    // the split: "a:b" with "c" reads as user "a" with password "b:c".
    if (username.contains(QLatin1Char(':'))) {
        return QCoreApplication::translate("NTRIPTransportConfig", "Invalid username (must not contain ':')");
    }
    return {};
}

// Entries that are no positive number are dropped without an error: "1005, abc,0,1077" gives 1005
// and 1077. Empty text gives an empty list; order and duplicates are kept.
QList<int> NTRIPTransportConfig::parseWhitelist(const QString &text)
{
    QList<int> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok, 10);
        if (ok && id > 0) {
            ids.append(id);
        }
    }
    return ids;
}
