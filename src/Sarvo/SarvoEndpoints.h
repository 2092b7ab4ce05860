#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

// The service's four addresses, derived from one server address (a base domain) unless the
// environment names one outright (OBK_SARVO_API_URL, OBK_SARVO_WS_URL, OBK_SARVO_RTSP_URL,
// OBK_SARVO_WHEP_URL; empty counts as unset).
struct SarvoEndpoints
{
    QUrl apiBaseUrl;
    QUrl websocketUrl;
    QUrl rtspBaseUrl;
    QUrl whepBaseUrl;

    static SarvoEndpoints fromServerAddress(const QString &serverAddress);
    bool operator==(const SarvoEndpoints &other) const = default;
};

// The URL with "/" added to its path unless it ends with one, so that relative REST paths
// resolve below it.
QUrl sarvoEnsureTrailingSlash(QUrl url);
