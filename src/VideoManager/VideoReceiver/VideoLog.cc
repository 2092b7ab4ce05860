#include "VideoLog.h"

#include "Sarvo/SarvoLog.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace VideoLog {

QString loggableUri(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        return SarvoLog::redact(url.toDisplayString(QUrl::RemoveUserInfo));
    }
    // Not a URL one can parse (or a plain label), yet it may still carry "user:password@".
    static const QRegularExpression userInfo(QStringLiteral("^([^:/]*://)[^/]*@"));
    return SarvoLog::redact(QString(text).replace(userInfo, QStringLiteral("\\1")));
}

QString loggableText(const QString &text)
{
    // Up to the last "@" before the path: a password may hold an "@" of its own.
    static const QRegularExpression userInfo(QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.-]*://)[^\s/?#]*@)"));
    return SarvoLog::redact(QString(text).replace(userInfo, QStringLiteral("\\1")));
}

} // namespace VideoLog
