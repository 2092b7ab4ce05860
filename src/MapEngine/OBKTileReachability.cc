/*
 * Answers whether a tile server is worth trying: a local host passes on its URL alone, and the
 * others depend on the internet check. That check can be swapped at run time, so its slot is
 * reached under a mutex.
 */
#include "OBKTileReachability.h"

#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>

#include <utility>

namespace OBKTileReachability {

namespace {

QMutex &checkMutex()
{
    static QMutex mutex;
    return mutex;
}

InternetCheck &installedCheck()
{
    static InternetCheck check;
    return check;
}

bool isPrivateAddress(const QHostAddress &address)
{
    if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast()) {
        return true;
    }
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok) {
        return false;
    }
    // The middle test compares the top 12 bits with 172 * 16 + 1 = 2753, which leaves the second
    // octet free from 16 to 31.
    return (v4 >> 24) == 10 || (v4 >> 20) == ((172u << 4) | 1u) || (v4 >> 16) == ((192u << 8) | 168u);
}

} // namespace

bool isLocalHost(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host.isEmpty()) {
        return false;
    }
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) {
        return true;
    }
    // A name that is no numeric address gives a null address; nothing is looked up.
    const QHostAddress address(host);
    return !address.isNull() && isPrivateAddress(address);
}

bool isInternetAvailable()
{
    // Copied out so that the check runs unlocked: one that calls setInternetCheck would otherwise
    // deadlock.
    InternetCheck check;
    {
        QMutexLocker lock(&checkMutex());
        check = installedCheck();
    }
    return check ? check() : OBKNetworkHelper::isInternetAvailable();
}

bool isReachable(const QUrl &url)
{
    return isLocalHost(url) || isInternetAvailable();
}

InternetCheck setInternetCheck(InternetCheck check)
{
    QMutexLocker lock(&checkMutex());
    return std::exchange(installedCheck(), std::move(check));
}

} // namespace OBKTileReachability
