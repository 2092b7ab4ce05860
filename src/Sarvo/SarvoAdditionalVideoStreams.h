#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

class SarvoSocketClient;

// One further video stream of a tower.
struct SarvoAdditionalVideoStream
{
    QString streamId;
    QString name;
    bool enabled = false;
    bool running = false;
    QUrl mediaUrl;
    QString errorMessage;
    QString videoToken;
};

// The connected tower's further video streams: seeded from its record, switched on and off by
// socket events, each with its RTSP address once it publishes with a video token.
class SarvoAdditionalVideoStreams : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { StreamIdRole = Qt::UserRole + 1, NameRole, EnabledRole, RunningRole, MediaUrlRole, ErrorMessageRole };

    SarvoAdditionalVideoStreams(SarvoSocketClient *socketClient, const QUrl &rtspBaseUrl, const QString &towerId,
                                QObject *parent = nullptr);

    void seed(const QJsonArray &streams);
    int indexOf(const QString &streamId) const;
    void setOperatePermitted(bool permitted) { _operatePermitted = permitted; }
    Q_INVOKABLE void startStream(const QString &streamId);
    Q_INVOKABLE void stopStream(const QString &streamId);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    bool _subscribe();
    void _command(const QString &event, const QString &streamId);
    void _failCommand(int row, const QString &text, const QString &reason);
    void _eventReceived(const QString &eventName, const QJsonArray &arguments);
    void _log(const QString &operation, bool success, const QString &streamId, const QString &errorType);

    QPointer<SarvoSocketClient> _socketClient;
    QUrl _rtspBaseUrl;
    QString _towerId;
    QList<SarvoAdditionalVideoStream> _streams;
    bool _operatePermitted = false;
};
