/*
 * Runs the client socket of a TCP link and reports to the link through signals. setup creates the
 * socket and must come before connectLink, which blocks its thread until the connection stands or
 * the attempt fails. Success is announced through the socket's own connected signal; a failure is
 * announced by connectLink itself, first as an error and then as disconnected. _connecting and
 * _errorEmitted keep one failure from being reported twice.
 */
#include "TCPWorker.h"

#include "Comms/TCPConfiguration.h"

#include <QtNetwork/QTcpSocket>

TCPWorker::TCPWorker(const TCPConfiguration *config, QObject *parent) : LinkWorker(parent), _config(config)
{
}

TCPWorker::~TCPWorker()
{
    // Done while this class's slots still exist, so that the link can hear disconnected; the
    // socket itself is deleted later, as a child.
    disconnectLink();
}

bool TCPWorker::isConnected() const
{
    return _socket && _socket->isOpen() && _socket->state() == QAbstractSocket::ConnectedState;
}

void TCPWorker::setup()
{
    // Created here so that the socket belongs to the thread that runs setup, not to the one that
    // built the worker.
    if (_socket == nullptr) {
        _socket = new QTcpSocket(this);
    }
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    _socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    _socket->setSocketOption(QAbstractSocket::TypeOfServiceOption, 32);

    (void)connect(_socket, &QAbstractSocket::connected, this, &TCPWorker::_onSocketConnected);
    (void)connect(_socket, &QAbstractSocket::disconnected, this, &TCPWorker::_onSocketDisconnected);
    (void)connect(_socket, &QIODevice::readyRead, this, &TCPWorker::_onSocketReadyRead);
    (void)connect(_socket, &QIODevice::bytesWritten, this, &TCPWorker::_onSocketBytesWritten);
    (void)connect(_socket, &QAbstractSocket::errorOccurred, this, &TCPWorker::_onSocketErrorOccurred);
    // Tested once: turning debug logging on after setup does not add these two connections.
    if (TCPLinkLog().isDebugEnabled()) {
        (void)connect(_socket, &QAbstractSocket::stateChanged, this,
                      [](QAbstractSocket::SocketState state) { qCDebug(TCPLinkLog) << "TCP State Changed:" << state; });
        (void)connect(_socket, &QAbstractSocket::hostFound, this, [this] {
            qCDebug(TCPLinkLog) << "TCP Host Found" << _socket->peerName() << _socket->peerAddress() << _socket->peerPort();
        });
    }
}

void TCPWorker::connectLink()
{
    const QString host = _config->host();
    const quint16 port = _config->port();
    if (isConnected()) {
        qCWarning(TCPLinkLog) << "Already connected to" << host << ":" << port;
        return;
    }
    if (host.isEmpty()) {
        emit errorOccurred(tr("Connection Failed: Host address is empty"));
        // A failed connect, like any other: the link hears disconnected.
        _onSocketDisconnected();
        return;
    }

    _errorEmitted = false;
    qCDebug(TCPLinkLog) << "Attempting to connect to host:" << host << "port:" << port;
    // Errors raised during the wait are only logged by _onSocketErrorOccurred while this is set;
    // the report comes from the failure path below.
    _connecting = true;
    _socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    // On success the connected signal is raised inside this call, so _onSocketConnected has
    // already told the link by the time ok is tested, and the branch below only logs.
    const bool ok = _socket->waitForConnected(connectTimeoutMs);
    _connecting = false;
    if (ok) {
        qCDebug(TCPLinkLog) << "Successfully connected to host:" << host << "port:" << port;
        return;
    }

    // Read before abort, because closing the device clears its error text.
    const QString socketError = _socket->errorString();
    qCWarning(TCPLinkLog) << "Connection to" << host << ":" << port << "failed:" << socketError;
    // A timed-out attempt must not complete later, after its failure was reported.
    _socket->abort();
    // exchange sets the flag and returns its old value in one step, so only the first report gets
    // through.
    if (!_errorEmitted.exchange(true)) {
        emit errorOccurred(tr("Connection Failed: %1").arg(socketError));
    }
    // A socket that did not get as far as connected emits no disconnected signal, so the slot is
    // called directly.
    _onSocketDisconnected();
}

void TCPWorker::disconnectLink()
{
    if (!isConnected()) {
        qCDebug(TCPLinkLog) << "Already disconnected from host:" << _config->host() << "port:" << _config->port();
        return;
    }
    qCDebug(TCPLinkLog) << "Attempting to disconnect from host:" << _config->host() << "port:" << _config->port();
    _socket->disconnectFromHost();
    // disconnectFromHost first lets pending data go out, so the socket may still be closing here.
    // The wait is bounded, and is skipped when the socket is already unconnected, a state in which
    // Qt does not allow it.
    if (_socket->state() != QAbstractSocket::UnconnectedState) {
        (void)_socket->waitForDisconnected(disconnectTimeoutMs);
    }
}

void TCPWorker::_onSocketConnected()
{
    qCDebug(TCPLinkLog) << "Socket connected:" << _config->host() << _config->port();
    // Lets the new connection report its own first error.
    _errorEmitted = false;
    emit connected();
}

void TCPWorker::_onSocketDisconnected()
{
    qCDebug(TCPLinkLog) << "Socket disconnected:" << _config->host() << _config->port();
    _errorEmitted = false;
    emit disconnected();
}

void TCPWorker::_onSocketReadyRead()
{
    // TCP is a byte stream: one block may hold part of a message or several.
    const QByteArray data = _socket->readAll();
    if (!data.isEmpty()) {
        emit dataReceived(data);
    }
}

void TCPWorker::writeData(const QByteArray &data)
{
    // As with an unconnected socket below, each refused write is reported, whatever _errorEmitted
    // holds.
    if (data.isEmpty()) {
        emit errorOccurred(tr("Data to Send is Empty"));
        return;
    }
    if (!isConnected()) {
        emit errorOccurred(tr("Socket is not connected"));
        return;
    }
    (void)_writeAll(_socket, data);
}

void TCPWorker::_onSocketBytesWritten(qint64 bytes)
{
    qCDebug(TCPLinkLog) << _config->host() << "Wrote" << bytes << "bytes";
}

void TCPWorker::_onSocketErrorOccurred(QAbstractSocket::SocketError socketError)
{
    qCWarning(TCPLinkLog) << "Socket error:" << socketError << _socket->errorString();
    if (_connecting) {
        return; // connectLink reports the failed attempt as "Connection Failed: ..."
    }
    // Later errors of the same connection are only logged, until the flag is cleared by a connect
    // or disconnect. When the server closes the connection, Qt raises an error before
    // disconnected, so the link hears them in that order.
    if (!_errorEmitted.exchange(true)) {
        emit errorOccurred(_socket->errorString());
    }
}
