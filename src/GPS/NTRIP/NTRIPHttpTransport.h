#pragma once

#include "GPS/RTCM/RTCMFrameParser.h"
#include "NTRIPTransport.h"
#include "NTRIPTransportConfig.h"

#include <QtNetwork/QSslError>

class OBKTimer;
class QTcpSocket;

// The client side of one NTRIP connection over TCP or TLS: an HTTP/1.1 request with NTRIP 2.0
// headers, an HTTP or ICY reply, then RTCM 3 frames cut from the stream. Every failure is one
// error() signal; reconnecting is the manager's business.
class NTRIPHttpTransport : public NTRIPTransport
{
    Q_OBJECT

public:
    NTRIPHttpTransport(const NTRIPTransportConfig &config, QObject *parent = nullptr);
    ~NTRIPHttpTransport() override;

    static constexpr int kConnectTimeoutMsecs = 10000;
    static constexpr int kDataWatchdogSecs = 30;
    static constexpr int kMaxHeaderBytes = 32768;

    const NTRIPTransportConfig &config() const { return _config; }
    QByteArray buildHttpRequest(bool *plaintextCredentials = nullptr) const;

    // The status code and reason of a status line; code -1 when the line is none.
    static int parseStatusLine(const QString &line, QString *reason = nullptr, QString *word = nullptr);
    // The sentence as it goes to the caster: checksum put right, CR LF at the end.
    static QByteArray normalizeNmea(const QByteArray &sentence);

public slots:
    void start() override;
    void stop() override;
    void sendNMEA(const QByteArray &sentence) override;
    void setWhitelist(const QList<int> &ids) override;

private:
    void _onReady();
    void _sendHttpRequest();
    void _onReadyRead();
    void _handleHttpResponse();
    // Judges a whole reply header; `trailing` are the bytes after it.
    void _judgeHeader(const QByteArray &header, const QByteArray &trailing);
    void _accept(const QByteArray &trailing);
    void _handleRtcmData();
    void _parseRtcm(const QByteArray &bytes);
    void _onSslErrors(const QList<QSslError> &errors);
    void _abortWithSslError(const QString &detail);
    void _onSocketError();
    void _onDisconnected();
    void _releaseSocket();

    NTRIPTransportConfig _config;
    QTcpSocket *_socket = nullptr;
    OBKTimer *_connectTimer = nullptr;
    OBKTimer *_dataWatchdog = nullptr;
    RTCMFrameParser _parser;
    bool _handshakeDone = false;
    bool _stopped = false;
    qint64 _replyTimeMsecs = 0;
    QByteArray _headerBuffer;
};
