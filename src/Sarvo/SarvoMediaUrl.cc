/*
 * Builds a stream's URL from a copy of the base, so the host and the other query items stay as
 * they are.
 */
#include "SarvoMediaUrl.h"

#include <QtCore/QUrlQuery>

namespace SarvoMediaUrl {

QUrl build(const QUrl &base, const QString &streamName, const QString &videoToken, const QString &suffix)
{
    const auto encode = [](const QString &text) {
        return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(), QByteArray()));
    };
    QUrl url = base;
    QString path = base.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    // A name like "cam/1" becomes the single segment "cam%2F1"; the suffix is appended unencoded.
    path += encode(streamName) + suffix;
    // Tolerant: the escapes just made stay escapes.
    url.setPath(path, QUrl::TolerantMode);
    QUrlQuery query(base);
    // Removed first, since adding alone would leave a second token beside an old one.
    query.removeAllQueryItems(QStringLiteral("vt"));
    query.addQueryItem(QStringLiteral("vt"), encode(videoToken));
    url.setQuery(query);
    return url;
}

} // namespace SarvoMediaUrl
