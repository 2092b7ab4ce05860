#pragma once

#include "SarvoApiResult.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The remote-operations service's REST requests (all but sign-in). At most one request is in
// flight: starting another aborts the older one without any outcome.
class SarvoApiClient : public QObject
{
    Q_OBJECT

public:
    enum Operation { Towers, MediaStreams, VideoToken, MavlinkPortReserve, MavlinkPortRelease, MavlinkStatus,
                     UserControl, Organization, Roles, Teams };
    Q_ENUM(Operation)
    enum MavlinkTunnelState { Open, Closed, Error };
    Q_ENUM(MavlinkTunnelState)
    enum Method { Get, Put, Delete };
    Q_ENUM(Method)

    explicit SarvoApiClient(const QUrl &baseUrl, QObject *parent = nullptr);
    ~SarvoApiClient() override;

    QUrl baseUrl() const { return _baseUrl; }
    QString token() const { return _token; }
    void setToken(const QString &token) { _token = token; }
    QNetworkAccessManager *networkAccessManager() const { return _manager; }
    // Shares the sign-in client's manager (one cookie jar); deletes the own one when it owns it.
    void setNetworkAccessManager(QNetworkAccessManager *manager);

    void fetchTowers();
    void fetchOrganization();
    void fetchTeams();
    void fetchMediaStreams(const QString &towerId);
    void fetchMavlinkStatus(const QString &towerId);
    void fetchVideoToken(const QString &mongoId);
    void reserveMavlinkPort(const QString &mongoId);
    void setUserControl(const QString &mongoId, const QString &controlKey, bool override, const QString &userId);
    void sendRequest(Operation operation, Method method, const QString &path, const QJsonValue &body = {});
    // A user-control request nobody waits for: it is not the pending request, so a later request
    // does not abort it, and its answer is only logged.
    void setUserControlDetached(const QString &mongoId, const QString &controlKey, bool override, const QString &userId);
    void abortCurrentRequest();

    static QString logName(int operation);
    // Every byte of the UTF-8 form except A-Z a-z 0-9 - . _ ~ percent-encoded ("/" too).
    static QString encodeSegment(const QString &text);

signals:
    void sessionInvalidated(const QString &errorType, const QString &message);
    void towersFetched(const SarvoApiResult &result);
    void mediaStreamsFetched(const SarvoApiResult &result);
    void videoTokenFetched(const SarvoApiResult &result, const QString &videoToken);
    void mavlinkPortReserved(const SarvoApiResult &result, int port);
    void mavlinkPortReleased(const SarvoApiResult &result);
    void mavlinkStatusFetched(SarvoApiClient::MavlinkTunnelState state, const SarvoApiResult &result);
    void userControlSet(const SarvoApiResult &result);
    void organizationFetched(const SarvoApiResult &result, const QJsonValue &record);
    void rolesFetched(const SarvoApiResult &result, const QJsonValue &records);
    void teamsFetched(const SarvoApiResult &result);

private:
    void _finished(QNetworkReply *reply);
    void _emitResult(int operation, const SarvoApiResult &result, const QByteArray &body);
    void _refuse(int operation);
    static QJsonObject _userControlBody(const QString &controlKey, bool override, const QString &userId);

    QUrl _baseUrl;
    QString _token;
    QNetworkAccessManager *_manager = nullptr;
    QPointer<QNetworkReply> _reply;
    int _operation = -1;
};

Q_DECLARE_METATYPE(SarvoApiClient::MavlinkTunnelState)
