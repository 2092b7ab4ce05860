#pragma once

#include <QtCore/QString>

class QUrl;

// URLs reach the log only through these: user info, passwords, query strings
// and fragments may carry tokens or credentials.
namespace OBKLogRedaction {
QString redactedUrl(const QUrl &url);
QString redactedUrl(const QString &url);
}
