#pragma once

#include <QtCore/QString>

class QUrl;

// URLs reach the log only through these: user info (names and passwords),
// query strings and fragments may carry tokens or credentials. Query strings
// become "?<redacted>"; user info and fragments are dropped.
namespace OBKLogRedaction {
QString redactedUrl(const QUrl &url);
QString redactedUrl(const QString &url);
}
