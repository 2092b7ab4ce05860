#pragma once

#include "Comms/LinkWorker.h"

#include <QtCore/QSet>
#include <QtNetwork/QAbstractSocket>
#include <QtNetwork/QHostAddress>

#include <memory>

class QUdpSocket;
class UDPConfiguration;
class UDPDirectSender;
class UDPLearnedTargets;

// Owns a UDP link's socket on the link's own thread. Binds every IPv4 address on the local
// port, receives from anyone, learns senders as targets and sends each chunk to every
// configured and learned target. The link reaches it only by queued calls, apart from the
// sends the worker publishes for other threads (UDPDirectSender).
class UDPWorker : public LinkWorker
{
    Q_OBJECT

public:
    // directSender, when given, receives the socket and targets for sends from other threads.
    explicit UDPWorker(const UDPConfiguration *config, std::shared_ptr<UDPDirectSender> directSender = {},
                       QObject *parent = nullptr);
    ~UDPWorker() override;

    bool isConnected() const override;

    // Received datagrams go up in chunks: one when the gathered bytes pass this size or the
    // read has taken longer than the chunk time, the rest when the read ends.
    static constexpr qsizetype receiveChunkBytes = 10240;
    static constexpr qint64 receiveChunkMs = 50;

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
    void _publishTargets();

private:
    void _emitErrorOnce(const QString &errorString);
    bool _isConfiguredTarget(const QHostAddress &sender, quint16 port) const;
    void _sendTo(const QByteArray &data, const QHostAddress &address, quint16 port);
    void _writeData(const QByteArray &data);

    const UDPConfiguration *_config = nullptr;
    QUdpSocket *_socket = nullptr;
    std::unique_ptr<UDPLearnedTargets> _learnedTargets;
    std::shared_ptr<UDPDirectSender> _directSender;
    bool _connected = false;
    bool _errorEmitted = false;
    QSet<QHostAddress> _localAddresses;
};
