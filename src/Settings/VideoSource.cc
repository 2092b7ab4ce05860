/*
 * Converts a video source to and from its stored map and decides whether its address and STUN
 * server fit its type. isValid sorts the types into presets, WHEP, local cameras, RTSP and plain
 * host-and-port streams, then hands network addresses to one of two URL checks. The helpers keep
 * no state, so a check depends on the spec alone.
 */
#include "VideoSource.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace VideoSourceSpecRules {

bool isPreset(const QString &type)
{
    static const QStringList presets{
        QStringLiteral("preset.3dr-solo"),        QStringLiteral("preset.parrot-discovery"),
        QStringLiteral("preset.yuneec-mantis-g"), QStringLiteral("preset.herelink-airunit"),
        QStringLiteral("preset.herelink-hotspot"),
    };
    return presets.contains(type);
}

bool isHostPortType(const QString &type)
{
    return type == QLatin1String("udp-h264") || type == QLatin1String("udp-h265") || type == QLatin1String("mpegts") ||
           type == QLatin1String("tcp-mpeg");
}

// A missing port passes, because a URL may leave it to the scheme's default; an explicit 0 is
// refused.
bool portInRange(const QUrl &url)
{
    const int port = url.port(-1);
    return port == -1 || (port >= 1 && port <= 65535);
}

bool isSchemeUrl(const QString &address, const QStringList &schemes)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    return url.isValid() && schemes.contains(url.scheme().toLower()) &&
           !url.host(QUrl::FullyDecoded).isEmpty() && portInRange(url);
}

bool isHostAndPort(const QString &type, const QString &address)
{
    const QString scheme = type == QLatin1String("tcp-mpeg") ? QStringLiteral("tcp://") : QStringLiteral("udp://");
    const QUrl url(scheme + address.trimmed(), QUrl::TolerantMode);
    const int port = url.port(-1);
    // Unlike in portInRange, the port is required here, and even a lone trailing slash counts as a
    // path and is refused.
    return url.isValid() && !url.host().isEmpty() && url.path().isEmpty() && url.userInfo().isEmpty() &&
           url.fragment().isEmpty() && port >= 1 && port <= 65535;
}

} // namespace VideoSourceSpecRules

QVariantMap VideoSourceSpec::toVariantMap() const
{
    return QVariantMap{
        {QStringLiteral("type"), type},
        {QStringLiteral("address"), address},
        {QStringLiteral("stunServer"), stunServer},
    };
}

VideoSourceSpec VideoSourceSpec::fromVariantMap(const QVariantMap &map)
{
    // Missing keys become empty strings, so an empty map gives an empty type, which isValid
    // refuses.
    return VideoSourceSpec{
        map.value(QStringLiteral("type")).toString(),
        map.value(QStringLiteral("address")).toString(),
        map.value(QStringLiteral("stunServer")).toString(),
    };
}

bool VideoSourceSpec::isValid() const
{
    using namespace VideoSourceSpecRules;
    if (isPreset(type)) {
        // A preset is complete by its type alone, so any leftover address or STUN server makes it
        // invalid.
        return address.isEmpty() && stunServer.isEmpty();
    }
    if (type == QLatin1String("whep")) {
        // This is the one type that may carry a STUN server, so that field does not affect the
        // result.
        return isSchemeUrl(address, {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("whep"),
                                     QStringLiteral("wheps")});
    }
    if (type == QLatin1String("uvc")) {
        return !address.isEmpty() && stunServer.isEmpty();
    }
    // Unknown types end here, which lets the last return assume a host-and-port type.
    if (type != QLatin1String("rtsp") && !isHostPortType(type)) {
        return false;
    }
    if (!stunServer.isEmpty()) {
        return false;
    }
    if (type == QLatin1String("rtsp")) {
        return isSchemeUrl(address, {QStringLiteral("rtsp"), QStringLiteral("rtspt"), QStringLiteral("rtsps"),
                                     QStringLiteral("rtspu"), QStringLiteral("rtsph"), QStringLiteral("rtspsu"),
                                     QStringLiteral("rtspsh")});
    }
    return isHostAndPort(type, address);
}
