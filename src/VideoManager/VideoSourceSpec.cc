/*
 * Decides whether a video source's type, address and STUN server fit together, and converts the
 * three to and from a variant map. isValid() sorts the type into a family and applies that
 * family's rule: presets carry no address, URL types need a known scheme and a host, and
 * host-and-port types need both parts. The check is purely textual; no device or server is
 * contacted.
 */
#include "VideoSourceSpec.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace VideoSourceSpecRules {

const QStringList &presetTypes()
{
    static const QStringList types = {
        QStringLiteral("preset.3dr-solo"),      QStringLiteral("preset.parrot-discovery"),
        QStringLiteral("preset.yuneec-mantis-g"), QStringLiteral("preset.herelink-airunit"),
        QStringLiteral("preset.herelink-hotspot"),
    };
    return types;
}

const QStringList &hostPortTypes()
{
    static const QStringList types = {
        QStringLiteral("udp-h264"),
        QStringLiteral("udp-h265"),
        QStringLiteral("mpegts"),
        QStringLiteral("tcp-mpeg"),
    };
    return types;
}

bool portAcceptable(const QUrl &url, bool required)
{
    // -1 stands for a port left out, which passes unless a port is required; an explicit 0 is
    // refused.
    const int port = url.port(-1);
    if (port == -1) {
        return !required;
    }
    return port >= 1 && port <= 65535;
}

bool urlAcceptable(const QString &address, const QStringList &schemes)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    return url.isValid() && schemes.contains(url.scheme().toLower())
           && !url.host(QUrl::FullyDecoded).isEmpty() && portAcceptable(url, false);
}

} // namespace VideoSourceSpecRules

QVariantMap VideoSourceSpec::toVariantMap() const
{
    return {
        {QStringLiteral("type"), type},
        {QStringLiteral("address"), address},
        {QStringLiteral("stunServer"), stunServer},
    };
}

VideoSourceSpec VideoSourceSpec::fromVariantMap(const QVariantMap &map)
{
    VideoSourceSpec spec;
    spec.type = map.value(QStringLiteral("type")).toString();
    spec.address = map.value(QStringLiteral("address")).toString();
    spec.stunServer = map.value(QStringLiteral("stunServer")).toString();
    return spec;
}

bool VideoSourceSpec::isValid() const
{
    using namespace VideoSourceSpecRules;

    if (presetTypes().contains(type)) {
        return address.isEmpty() && stunServer.isEmpty();
    }
    // The one family that may carry a STUN server; the other branches refuse a spec where it is
    // set.
    if (type == QLatin1String("whep")) {
        return urlAcceptable(address, {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("whep"),
                                       QStringLiteral("wheps")});
    }
    if (type == QLatin1String("uvc")) {
        return !address.isEmpty() && stunServer.isEmpty();
    }
    const bool rtsp = type == QLatin1String("rtsp");
    if (!rtsp && !hostPortTypes().contains(type)) {
        return false;
    }
    if (!stunServer.isEmpty()) {
        return false;
    }
    if (rtsp) {
        return urlAcceptable(address, {QStringLiteral("rtsp"), QStringLiteral("rtspt"), QStringLiteral("rtsps"),
                                       QStringLiteral("rtspu"), QStringLiteral("rtsph"), QStringLiteral("rtspsu"),
                                       QStringLiteral("rtspsh")});
    }
    const QString scheme = type == QLatin1String("tcp-mpeg") ? QStringLiteral("tcp://") : QStringLiteral("udp://");
    const QUrl url(scheme + address.trimmed(), QUrl::TolerantMode);
    return url.isValid() && !url.host().isEmpty() && url.path().isEmpty() && url.userInfo().isEmpty()
           && url.fragment().isEmpty() && portAcceptable(url, true);
}
