#include "OBKLogRedaction.h"

#include <QtCore/QUrl>

QString OBKLogRedaction::redactedUrl(const QUrl &url)
{
    if (!url.isValid()) {
        return QStringLiteral("<invalid url>");
    }
    QUrl clean(url);
    clean.setUserInfo(QString());
    const bool hadQuery = clean.hasQuery();
    clean.setQuery(QString());
    clean.setFragment(QString());
    QString text = clean.toString(QUrl::FullyEncoded);
    if (hadQuery) {
        text += QStringLiteral("?<redacted>");
    }
    return text;
}

QString OBKLogRedaction::redactedUrl(const QString &url)
{
    return redactedUrl(QUrl(url));
}
