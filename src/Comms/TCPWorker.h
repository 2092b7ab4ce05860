#pragma once

#include "Comms/LinkWorker.h"

#include <QtNetwork/QAbstractSocket>

#include <atomic>

class QTcpSocket;
class TCPConfiguration;

// Owns a TCP link's socket on the link's own thread: connects to the configured server with a
// bounded wait, reads whatever arrives and writes each chunk completely.
class TCPWorker : public LinkWorker
{
    Q_OBJECT

public:
    explicit TCPWorker(const TCPConfiguration *config, QObject *parent = nullptr);
    ~TCPWorker() override;

    bool isConnected() const override;

    static constexpr int connectTimeoutMs = 3000;
    static constexpr int disconnectTimeoutMs = 1000;

public slots:
    void setup() override;
    void connectLink() override;
    void disconnectLink() override;
    void writeData(const QByteArray &data) override;

private slots:
    void _onSocketConnected();
    void _onSocketDisconnected();
    void _onSocketReadyRead();
    void _onSocketBytesWritten(qint64 bytes);
    void _onSocketErrorOccurred(QAbstractSocket::SocketError socketError);

private:
    const TCPConfiguration *_config = nullptr;
    QTcpSocket *_socket = nullptr;
    std::atomic<bool> _errorEmitted{false};
    // Inside connectLink: the attempt reports its own failure, once.
    bool _connecting = false;
};
