#include "UDPWorker.h"

#include "Comms/UDPConfiguration.h"
#include "Comms/UDPDirectSender.h"
#include "Comms/UDPLearnedTargets.h"

#include <QtCore/QElapsedTimer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QUdpSocket>

namespace UDPWorkerDetail {
constexpr int receiveBufferBytes = 1024 * 1024;

// Joined on connect so that vehicles announcing themselves by multicast are heard.
const QHostAddress &multicastGroup()
{
    static const QHostAddress group(QStringLiteral("224.0.0.1"));
    return group;
}
} // namespace UDPWorkerDetail

UDPWorker::UDPWorker(const UDPConfiguration *config, std::shared_ptr<UDPDirectSender> directSender, QObject *parent)
    : LinkWorker(parent),
      _config(config),
      _learnedTargets(std::make_unique<UDPLearnedTargets>()),
      _directSender(std::move(directSender))
{
}

UDPWorker::~UDPWorker()
{
    disconnectLink();
    if (_directSender) {
        _directSender->withdraw();
    }
}

bool UDPWorker::isConnected() const
{
    return _socket && _socket->isValid() && _connected;
}

void UDPWorker::setup()
{
    if (_socket == nullptr) {
        _socket = new QUdpSocket(this);
    }
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    _localAddresses = QSet<QHostAddress>(addresses.cbegin(), addresses.cend());
    _socket->setProxy(QNetworkProxy::NoProxy);

    (void)connect(_socket, &QAbstractSocket::connected, this, &UDPWorker::_onSocketConnected);
    (void)connect(_socket, &QAbstractSocket::disconnected, this, &UDPWorker::_onSocketDisconnected);
    (void)connect(_socket, &QIODevice::readyRead, this, &UDPWorker::_onSocketReadyRead);
    (void)connect(_socket, &QIODevice::bytesWritten, this, &UDPWorker::_onSocketBytesWritten);
    (void)connect(_socket, &QAbstractSocket::errorOccurred, this, &UDPWorker::_onSocketErrorOccurred);
    (void)connect(_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        qCDebug(UDPLinkLog) << "UDP State Changed:" << state;
        switch (state) {
        case QAbstractSocket::UnconnectedState:
        case QAbstractSocket::ClosingState:
            _onSocketDisconnected();
            break;
        case QAbstractSocket::BoundState:
            _onSocketConnected();
            break;
        default:
            break;
        }
    });
    // A target added or removed while connected reaches the sends of other threads at once.
    (void)connect(_config, &UDPConfiguration::hostListChanged, this, &UDPWorker::_publishTargets);
    if (UDPLinkLog().isDebugEnabled()) {
        (void)connect(_socket, &QAbstractSocket::hostFound, this, [] { qCDebug(UDPLinkLog) << "UDP Host Found"; });
    }
}

void UDPWorker::connectLink()
{
    if (isConnected()) {
        qCWarning(UDPLinkLog) << "Already connected to" << _config->localPort();
        return;
    }
    _errorEmitted = false;
    _config->resolveHosts();

    const quint16 port = _config->localPort();
    // A configured port is shared, so that other programs can listen on it too. A port the
    // system chooses is held alone: asked for with address reuse, the system may hand out a port
    // another reusing socket still holds, and one of the two then receives the other's datagrams
    // (a vehicle's file transfer answered by another vehicle's server).
    const QAbstractSocket::BindMode mode = port == 0
        ? QAbstractSocket::BindMode(QAbstractSocket::DontShareAddress)
        : QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    if (_socket->bind(QHostAddress::AnyIPv4, port, mode)) {
        // A vehicle's parameter list arrives as a burst of small datagrams; the system's default
        // buffer holds only a couple of hundred of them.
        _socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, UDPWorkerDetail::receiveBufferBytes);
        if (!_socket->joinMulticastGroup(UDPWorkerDetail::multicastGroup())) {
            qCWarning(UDPLinkLog) << "Failed to join multicast group" << UDPWorkerDetail::multicastGroup();
        }
        return; // the bound state reports the connection
    }
    qCWarning(UDPLinkLog) << "Failed to bind UDP socket to port" << port;
    _emitErrorOnce(tr("Failed to bind UDP socket to port"));
    // A bind that never succeeded is a failed connect: the link hears of it, so that whoever
    // holds it can drop it.
    emit disconnected();
}

void UDPWorker::disconnectLink()
{
    if (!isConnected()) {
        qCDebug(UDPLinkLog) << "Already disconnected";
        return;
    }
    qCDebug(UDPLinkLog) << "Disconnecting UDP link";
    if (_directSender) {
        _directSender->withdraw();
    }
    (void)_socket->leaveMulticastGroup(UDPWorkerDetail::multicastGroup());
    _socket->close();
    _learnedTargets->clear();
}

void UDPWorker::_onSocketConnected()
{
    qCDebug(UDPLinkLog) << "UDP connected to" << _config->localPort();
    _connected = true;
    _errorEmitted = false;
    _publishTargets();
    emit connected();
}

void UDPWorker::_onSocketDisconnected()
{
    qCDebug(UDPLinkLog) << "UDP disconnected from" << _config->localPort();
    _connected = false;
    _errorEmitted = false;
    if (_directSender) {
        _directSender->withdraw();
    }
    emit disconnected();
}

bool UDPWorker::_isConfiguredTarget(const QHostAddress &sender, quint16 port) const
{
    for (const UDPClient &target : _config->targetHosts()) {
        QHostAddress address = target.address;
        if (address.isLoopback() || _localAddresses.contains(address)) {
            address = QHostAddress(QHostAddress::LocalHost);
        }
        if (target.port == port && !address.isNull() && address.isEqual(sender, QHostAddress::TolerantConversion)) {
            return true;
        }
    }
    return false;
}

void UDPWorker::_onSocketReadyRead()
{
    if (!isConnected()) {
        emit errorOccurred(tr("Could Not Read Data - Link is Disconnected!"));
        return;
    }
    if (_socket->pendingDatagramSize() <= 0) {
        emit errorOccurred(tr("Could Not Read Data - No Data Available!"));
        return;
    }

    QByteArray buffer;
    buffer.reserve(receiveChunkBytes);
    QElapsedTimer chunkTimer;
    chunkTimer.start();
    bool chunkEmitted = false;
    while (_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket->receiveDatagram();
        if (datagram.isNull() || datagram.data().isEmpty()) {
            continue;
        }
        // Learned before its bytes go up: an answer to them, sent on any thread, reaches it.
        QHostAddress sender = datagram.senderAddress();
        // Traffic from this machine is answered on the loopback address.
        if (sender.isLoopback() || _localAddresses.contains(sender)) {
            sender = QHostAddress(QHostAddress::LocalHost);
        }
        const quint16 senderPort = static_cast<quint16>(datagram.senderPort());
        if (_config->acceptOnlyTargets() && !_isConfiguredTarget(sender, senderPort)) {
            continue;
        }
        if (_learnedTargets->learn(sender, senderPort, datagram.data())) {
            qCDebug(UDPLinkLog) << "UDP Adding target:" << sender << senderPort;
            _publishTargets();
        }

        buffer.append(datagram.data());
        if (buffer.size() > receiveChunkBytes || chunkTimer.elapsed() > receiveChunkMs) {
            emit dataReceived(buffer);
            buffer.clear();
            chunkTimer.restart();
            chunkEmitted = true;
        }
    }

    if (chunkEmitted || !buffer.isEmpty()) {
        emit dataReceived(buffer);
    } else {
        qCWarning(UDPLinkLog) << "No Data Available to Read!";
    }
}

void UDPWorker::writeData(const QByteArray &data)
{
    _writeData(data);
    if (_directSender) {
        // Peers may have fallen silent since the last snapshot: the sends of other threads
        // wait for this one when theirs has passed its horizon.
        _publishTargets();
        _directSender->workerWrote();
    }
}

void UDPWorker::_writeData(const QByteArray &data)
{
    if (!isConnected()) {
        emit errorOccurred(tr("Could Not Send Data - Link is Disconnected!"));
        return;
    }

    // The signing set-up carries the key: it goes only to the peer the vehicle's own frames
    // come from, never to every target.
    if (const std::optional<uint8_t> signingTarget = UDPLearnedTargets::setupSigningTarget(data)) {
        if (const auto peer = _learnedTargets->peerForSystem(*signingTarget)) {
            _sendTo(data, peer->address, peer->port);
        } else {
            qCWarning(UDPLinkLog) << "Signing set-up not sent: no peer has sent frames of system" << *signingTarget;
        }
        emit dataSent(data);
        return;
    }

    const QList<UDPLearnedTargets::Peer> learned = _learnedTargets->peers();
    for (const UDPClient &target : _config->targetHosts()) {
        if (target.address.isNull()) {
            continue; // unresolved: a later connect may resolve it
        }
        if (learned.contains(UDPLearnedTargets::Peer{target.address, target.port})) {
            continue; // gets its copy below, once
        }
        _sendTo(data, target.address, target.port);
    }
    for (const UDPLearnedTargets::Peer &peer : learned) {
        _sendTo(data, peer.address, peer.port);
    }
    emit dataSent(data);
}

void UDPWorker::_publishTargets()
{
    if (!_directSender || !isConnected()) {
        return;
    }
    // The same targets, in the same order, as a write here goes to.
    const QList<UDPLearnedTargets::Peer> learned = _learnedTargets->peers();
    QList<UDPDirectSender::Target> targets;
    for (const UDPClient &target : _config->targetHosts()) {
        if (!target.address.isNull() && !learned.contains(UDPLearnedTargets::Peer{target.address, target.port})) {
            targets.append(UDPDirectSender::Target{target.address, target.port});
        }
    }
    for (const UDPLearnedTargets::Peer &peer : learned) {
        targets.append(UDPDirectSender::Target{peer.address, peer.port});
    }
    _directSender->publish(_socket->socketDescriptor(), targets, _learnedTargets->nextExpiryMs());
}

void UDPWorker::_sendTo(const QByteArray &data, const QHostAddress &address, quint16 port)
{
    if (_socket->writeDatagram(data, address, port) < 0) {
        qCWarning(UDPLinkLog) << "Could Not Send Data - Write Failed!";
    }
}

void UDPWorker::_onSocketBytesWritten(qint64 bytes)
{
    qCDebug(UDPLinkLog) << "Wrote" << bytes << "bytes";
}

void UDPWorker::_onSocketErrorOccurred(QAbstractSocket::SocketError socketError)
{
    qCWarning(UDPLinkLog) << "UDP Link error:" << socketError << _socket->errorString();
    _emitErrorOnce(_socket->errorString());
}

void UDPWorker::_emitErrorOnce(const QString &errorString)
{
    if (!_errorEmitted) {
        _errorEmitted = true;
        emit errorOccurred(errorString);
    }
}
