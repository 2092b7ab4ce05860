#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

// The media server's address of one stream: the base URL with one more path segment (the stream
// name, "/" included, percent-encoded) and the video token as the only "vt" query item.
namespace SarvoMediaUrl {

QUrl build(const QUrl &base, const QString &streamName, const QString &videoToken, const QString &suffix = {});

} // namespace SarvoMediaUrl
