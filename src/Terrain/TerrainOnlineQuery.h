#pragma once

#include "TerrainQueryInterface.h"

#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslError>

class QNetworkAccessManager;

// Base of the queries that ask the elevation service directly over HTTP.
class TerrainOnlineQuery : public TerrainQueryInterface
{
    Q_OBJECT

public:
    explicit TerrainOnlineQuery(QObject *parent = nullptr);
    ~TerrainOnlineQuery() override;

protected slots:
    // Checks the reply and hands a successful answer's body to _replyArrived.
    void _requestFinished();
    virtual void _requestError(QNetworkReply::NetworkError code);
    virtual void _sslErrors(const QList<QSslError> &errors);

protected:
    virtual void _replyArrived(const QByteArray &body);
    // "error:url:data" with the reply's error name, its URL (redacted) and its body.
    static void _warnReplyError(QNetworkReply *reply);

    QNetworkAccessManager *_networkManager = nullptr;
};
