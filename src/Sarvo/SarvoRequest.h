#pragma once

#include <QtCore/QString>
#include <QtNetwork/QNetworkRequest>

class QUrl;

// What the REST and sign-in requests share: one set of request settings, and the rule that
// credentials travel in clear only to this computer.
namespace SarvoRequest {

// The request with the service's settings; "app-token" only when a token is given.
QNetworkRequest build(const QUrl &url, const QString &token, bool withTokenHeader = true);

// https/wss anywhere; plain http/ws only to a loopback host, so that a mistyped or overridden
// address never sends the password or the session token in clear.
bool transportAllowed(const QUrl &url);
QString transportRefusedText();

} // namespace SarvoRequest
