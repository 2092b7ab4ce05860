#pragma once

#include "NTRIPTransportConfig.h"

#include <QtCore/QObject>
#include <QtNetwork/QSslError>
#include <QtPositioning/QGeoCoordinate>

class NTRIPSourceTableModel;
class OBKTimer;
class QAbstractListModel;
class QTcpSocket;

// Fetches a caster's source table, keeps it for a minute and lists its streams by distance.
// The table is read over a plain TCP or TLS socket like the stream itself: casters answer
// "SOURCETABLE 200 OK", which is no HTTP status line.
class NTRIPSourceTableController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FetchStatus fetchStatus READ fetchStatus NOTIFY fetchStatusChanged)
    Q_PROPERTY(QString fetchError READ fetchError NOTIFY fetchErrorChanged)
    Q_PROPERTY(QAbstractListModel *mountpointModel READ mountpointModel NOTIFY mountpointModelChanged)

public:
    enum FetchStatus { Idle = 0, InProgress, Success, Error };
    Q_ENUM(FetchStatus)

    explicit NTRIPSourceTableController(QObject *parent = nullptr);
    ~NTRIPSourceTableController() override;

    static constexpr qint64 kCacheMsecs = 60000;
    static constexpr int kTimeoutMsecs = 10000;
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    FetchStatus fetchStatus() const { return _status; }
    QString fetchError() const { return _error; }
    QAbstractListModel *mountpointModel() const;
    NTRIPSourceTableModel *model() const { return _model; }

    void fetch(const NTRIPTransportConfig &config, const QGeoCoordinate &userCoordinate);
    Q_INVOKABLE void selectMountpoint(const QString &mountpoint) { emit mountpointSelected(mountpoint); }

signals:
    void fetchStatusChanged();
    void fetchErrorChanged();
    void mountpointModelChanged();
    void mountpointSelected(const QString &mountpoint);

private:
    void _onReady();
    void _onReadyRead();
    void _finish();
    void _onSslErrors(const QList<QSslError> &errors);
    void _handleSourceTable(const QString &text);
    void _setError(const QString &error);
    void _cancelReply();

    NTRIPSourceTableModel *_model = nullptr;
    QTcpSocket *_socket = nullptr;
    OBKTimer *_timeout = nullptr;
    QByteArray _received;
    NTRIPTransportConfig _config;
    QGeoCoordinate _userCoordinate;
    FetchStatus _status = Idle;
    QString _error;
    qint64 _lastFetchMsecs = 0;
    QString _cacheKey;
};
