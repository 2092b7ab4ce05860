#include "OBKLogRedaction.h"

#include <QtCore/QUrl>

QString OBKLogRedaction::redactedUrl(const QUrl &url)
{
    if (!url.isValid()) {
        return QStringLiteral("<invalid url>");
    }

    // "user:password@host/path" without a scheme parses as the scheme "user"
    // with the password in the path: read it again with an authority.
    if (url.host().isEmpty()) {
        const QString text = url.toString(QUrl::FullyEncoded);
        if (text.contains(QLatin1Char('@')) && !text.contains(QLatin1String("//"))) {
            const QUrl withAuthority(QStringLiteral("//") + text, QUrl::TolerantMode);
            if (withAuthority.isValid() && !withAuthority.host().isEmpty()) {
                return redactedUrl(withAuthority).mid(2);
            }
        }
    }

    QUrl clean(url);
    clean.setUserInfo(QString());
    const bool hadQuery = clean.hasQuery();
    clean.setQuery(QString());
    clean.setFragment(QString());
    // Fully encoded: no blanks, line breaks or control characters reach the log line.
    QString text = clean.toString(QUrl::FullyEncoded);
    if (hadQuery) {
        text += QStringLiteral("?<redacted>");
    }
    return text;
}

QString OBKLogRedaction::redactedUrl(const QString &url)
{
    return redactedUrl(QUrl(url, QUrl::TolerantMode));
}
