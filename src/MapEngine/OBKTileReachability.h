#pragma once

#include <functional>

class QUrl;

// Whether a tile server can be reached. The system's reachability only
// speaks for the internet: on a field network without a default route it
// reports offline, so servers on this machine or the local network are
// always tried.
namespace OBKTileReachability {

using InternetCheck = std::function<bool()>;

// Local: loopback, private (RFC 1918, unique local), link-local, "localhost".
bool isLocalHost(const QUrl &url);
bool isInternetAvailable();
bool isReachable(const QUrl &url);

// Replaces the internet check (tests force it off); an empty one restores
// OBKNetworkHelper::isInternetAvailable. Returns the one it replaces.
InternetCheck setInternetCheck(InternetCheck check);

} // namespace OBKTileReachability
