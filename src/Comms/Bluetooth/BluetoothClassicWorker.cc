/*
 * Connects a classic Bluetooth link over one RFCOMM socket and passes bytes between that socket
 * and the base worker's signals. An attempt starts in onConnectLink with a fresh socket and the
 * serial-port UUID; if the socket reports a service-related error, a service discovery runs and
 * its chosen record is used for a second connect. Success goes to _reportConnected, while a lost
 * or failed connection goes to _connectionEnded. The flags _connected and _disconnectRequested
 * decide which of these paths an error takes, so their order of change matters.
 */
#include "BluetoothClassicWorker.h"

#include "Comms/Bluetooth/BluetoothBackend.h"
#include "Comms/Bluetooth/BluetoothRfcommSocketPort.h"
#include "Comms/Bluetooth/BluetoothServiceDiscoveryPort.h"
#include "Utilities/Time/OBKTimer.h"

OBK_LOGGING_CATEGORY(BluetoothClassicWorkerLog, "Comms.Bluetooth.BluetoothClassicWorker")
OBK_LOGGING_CATEGORY(BluetoothClassicWorkerVerboseLog, "Comms.Bluetooth.BluetoothClassicWorker.Verbose")

BluetoothClassicWorker::BluetoothClassicWorker(const BluetoothConfiguration *config, QObject *parent)
    : BluetoothWorker(config, parent)
{
}

BluetoothClassicWorker::~BluetoothClassicWorker()
{
    // Set before the link is taken down, so that a service-related socket error raised meanwhile
    // does not start a fallback discovery.
    _disconnectRequested = true;
    // Called here rather than left to the base destructor: while this destructor runs, virtual
    // calls still reach this class's overrides.
    disconnectLink();
    if (_socket) {
        (void)QObject::disconnect(_socket, nullptr, this, nullptr);
        // The signals are cut first, so closing the socket cannot call back into an object that is
        // being destroyed.
        if (_socket->state() == QBluetoothSocket::SocketState::ConnectedState) {
            _socket->disconnectFromService();
        }
        _socket->deleteLater();
    }
}

void BluetoothClassicWorker::setupConnection()
{
    _setupClassicSocket();
}

// Does nothing while a socket exists, so whoever wants a fresh one must clear _socket first, as
// onConnectLink does. If the backend returns no socket, _socket stays null and the caller has to
// test it.
void BluetoothClassicWorker::_setupClassicSocket()
{
    if (_socket) {
        return;
    }
    _socket = BluetoothBackend::current()->createRfcommSocket(this);
    if (!_socket) {
        return;
    }
    (void)connect(_socket, &BluetoothRfcommSocketPort::connected, this, &BluetoothClassicWorker::_onSocketConnected);
    (void)connect(_socket, &BluetoothRfcommSocketPort::disconnected, this, &BluetoothClassicWorker::_onSocketDisconnected);
    (void)connect(_socket, &BluetoothRfcommSocketPort::readyRead, this, &BluetoothClassicWorker::_onSocketReadyRead);
    (void)connect(_socket, &BluetoothRfcommSocketPort::errorOccurred, this, &BluetoothClassicWorker::_onSocketErrorOccurred);
    // Decided once, when the socket is created: switching the debug category on later has no
    // effect on a socket that already exists.
    if (BluetoothClassicWorkerLog().isDebugEnabled()) {
        (void)connect(_socket, &BluetoothRfcommSocketPort::bytesWritten, this, [this](qint64 bytes) {
            qCDebug(BluetoothClassicWorkerVerboseLog) << _device.name() << "Wrote" << bytes << "bytes";
        });
        (void)connect(_socket, &BluetoothRfcommSocketPort::stateChanged, this, [](QBluetoothSocket::SocketState state) {
            qCDebug(BluetoothClassicWorkerLog) << "Bluetooth Socket State Changed:" << state;
        });
    }
}

void BluetoothClassicWorker::onConnectLink()
{
    qCDebug(BluetoothClassicWorkerLog) << "Attempting to connect to" << _device.name() << "Mode: Classic";
    if (_socket) {
        // Late signals of the old socket must not reach this attempt.
        (void)QObject::disconnect(_socket, nullptr, this, nullptr);
        _socket->deleteLater();
        // deleteLater leaves the old object alive until the event loop runs, so the pointer is
        // still set here. Without this line _setupClassicSocket would return early and keep the
        // old, now unconnected-to-us socket.
        _socket = nullptr;
    }
    _setupClassicSocket();
    if (_socket) {
        // Connects by profile UUID, not by channel number. If the device's service cannot be found
        // this way, the error handler turns to the discovery.
        _socket->connectToService(_device.address(), serialPortProfile());
    } else {
        emit errorOccurred(tr("Socket not available"));
    }
}

void BluetoothClassicWorker::onDisconnectLink()
{
    // If the stop is answered with canceled, _onClassicServiceDiscoveryCanceled ends the attempt.
    if (_serviceDiscoveryAgent && _serviceDiscoveryAgent->isActive()) {
        _serviceDiscoveryAgent->stop();
    }
    if (_socket) {
        _socket->disconnectFromService();
    }
}

void BluetoothClassicWorker::onServiceDiscoveryTimeout()
{
    if (_serviceDiscoveryAgent && _serviceDiscoveryAgent->isActive()) {
        _serviceDiscoveryAgent->stop();
    }
}

void BluetoothClassicWorker::_onSocketConnected()
{
    qCDebug(BluetoothClassicWorkerLog) << "=== Classic Bluetooth Connection Established ===" << _device.name()
                                       << "  Address:" << _device.address().toString() << "  Protocol: RFCOMM (SPP)";
    _reportConnected();
}

void BluetoothClassicWorker::_onSocketDisconnected()
{
    qCDebug(BluetoothClassicWorkerLog) << "Socket disconnected from device:" << _device.name();
    // An established socket that closes passes true, whereas a failed attempt passes whether a
    // reconnect series is running.
    _connectionEnded(true);
}

void BluetoothClassicWorker::_onSocketReadyRead()
{
    if (!_socket) {
        return;
    }
    const QByteArray data = _socket->readAll();
    if (!data.isEmpty()) {
        qCDebug(BluetoothClassicWorkerVerboseLog) << _device.name() << "Received" << data.size() << "bytes";
        emit dataReceived(data);
    }
}

// Sends the whole array or reports an error. dataSent comes after the last byte is accepted, so a
// failure halfway gives errorOccurred and no dataSent, although earlier bytes have already gone to
// the socket. An empty array skips the loop and is reported as sent.
void BluetoothClassicWorker::onWriteData(const QByteArray &data)
{
    if (!_socket || !_socket->isWritable()) {
        emit errorOccurred(tr("Socket is not writable"));
        return;
    }
    qint64 offset = 0;
    while (offset < data.size()) {
        // The socket may take less than it is offered. With 300 bytes of which 200 are taken,
        // offset becomes 200 and the next round offers the remaining 100.
        const qint64 written = _socket->write(data.constData() + offset, data.size() - offset);
        if (written < 0) {
            emit errorOccurred(tr("Write failed: %1").arg(_socket->errorString()));
            return;
        }
        // Zero progress counts as an error, because the loop would otherwise repeat the same call
        // without end.
        if (written == 0) {
            emit errorOccurred(tr("Write returned 0 bytes"));
            return;
        }
        offset += written;
    }
    emit dataSent(data);
}

// Counts each error as a failure, then either falls back to discovery or ends the attempt. If the
// link was connected and the error is not service-related, nothing more happens here: the socket's
// disconnected signal reports the loss.
void BluetoothClassicWorker::_onSocketErrorOccurred(QBluetoothSocket::SocketError socketError)
{
    const QString text = _socket ? _socket->errorString() : tr("Socket error: Null Socket");
    qCWarning(BluetoothClassicWorkerLog) << "Socket error:" << socketError << text;
    emit errorOccurred(text);
    ++_consecutiveFailures;

    const bool serviceRelated = socketError == QBluetoothSocket::SocketError::ServiceNotFoundError
                                || socketError == QBluetoothSocket::SocketError::UnsupportedProtocolError;
    if (serviceRelated && !_disconnectRequested) {
        qCDebug(BluetoothClassicWorkerLog) << "Service-related error, attempting fallback discovery";
        // The attempt goes on through the discovery: the link hears of a loss only if it fails.
        _connected = false;
        // A discovery already under way is left to finish, since restarting it would throw away
        // the records found so far.
        if (!(_serviceDiscoveryAgent && _serviceDiscoveryAgent->isActive())) {
            _startClassicServiceDiscovery();
        }
        return;
    }
    if (!_connected) {
        qCDebug(BluetoothClassicWorkerLog) << "Connection attempt failed, emitting disconnected signal";
        _connectionEnded(_reconnectSeriesRunning());
    }
}

// The discovery object is made on first use and kept for later attempts, so its signals are
// connected once. Without one the attempt ends at once.
void BluetoothClassicWorker::_startClassicServiceDiscovery()
{
    if (!_serviceDiscoveryAgent) {
        _serviceDiscoveryAgent = BluetoothBackend::current()->createServiceDiscovery(_device.address(), this);
        if (!_serviceDiscoveryAgent) {
            _discoveryEndedWithoutConnection();
            return;
        }
        (void)connect(_serviceDiscoveryAgent, &BluetoothServiceDiscoveryPort::serviceDiscovered, this,
                      &BluetoothClassicWorker::_onClassicServiceDiscovered);
        (void)connect(_serviceDiscoveryAgent, &BluetoothServiceDiscoveryPort::finished, this,
                      &BluetoothClassicWorker::_onClassicServiceDiscoveryFinished);
        (void)connect(_serviceDiscoveryAgent, &BluetoothServiceDiscoveryPort::canceled, this,
                      &BluetoothClassicWorker::_onClassicServiceDiscoveryCanceled);
        (void)connect(_serviceDiscoveryAgent, &BluetoothServiceDiscoveryPort::errorOccurred, this,
                      &BluetoothClassicWorker::_onClassicServiceDiscoveryError);
    }
    qCDebug(BluetoothClassicWorkerLog) << "Starting classic service discovery on" << _device.name();
    // Cleared before each run, so that a record from an earlier discovery cannot be taken for a
    // result of this one.
    _serviceInfo = QBluetoothServiceInfo();
    _serviceDiscoveryAgent->start();
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
        _serviceDiscoveryTimer->start();
    }
}

void BluetoothClassicWorker::_onClassicServiceDiscovered(const QBluetoothServiceInfo &serviceInfo)
{
    qCDebug(BluetoothClassicWorkerLog) << "Classic service discovered: UUIDs=" << serviceInfo.serviceClassUuids()
                                       << "RFCOMM channel=" << serviceInfo.serverChannel()
                                       << "L2CAP PSM=" << serviceInfo.protocolServiceMultiplexer();
    // A record with the serial-port profile replaces whatever was stored; another record with an
    // RFCOMM channel is kept just while nothing valid is stored. For channel 3, channel 5, then a
    // serial-port record, the first is stored, the second ignored and the third wins.
    if (serviceInfo.serviceClassUuids().contains(serialPortProfile())) {
        _serviceInfo = serviceInfo;
    } else if (serviceInfo.serverChannel() > 0 && !_serviceInfo.isValid()) {
        _serviceInfo = serviceInfo;
    }
}

void BluetoothClassicWorker::_onClassicServiceDiscoveryFinished()
{
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
    if (!_serviceInfo.isValid()) {
        qCWarning(BluetoothClassicWorkerLog) << "No suitable classic service found";
        _discoveryEndedWithoutConnection();
        return;
    }
    // Keeps the socket of the failed attempt, with its signals connected, and creates one if there
    // is none.
    _setupClassicSocket();
    if (_socket) {
        qCDebug(BluetoothClassicWorkerLog) << "Connecting using discovered service";
        _socket->connectToService(_serviceInfo);
    }
}

void BluetoothClassicWorker::_onClassicServiceDiscoveryCanceled()
{
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
    qCDebug(BluetoothClassicWorkerLog) << "Classic service discovery canceled";
    _discoveryEndedWithoutConnection();
}

void BluetoothClassicWorker::_onClassicServiceDiscoveryError(QBluetoothServiceDiscoveryAgent::Error error)
{
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
    const QString text = _serviceDiscoveryAgent ? _serviceDiscoveryAgent->errorString()
                                                : tr("Service discovery error: %1").arg(int(error));
    qCWarning(BluetoothClassicWorkerLog) << text;
    emit errorOccurred(text);
    _discoveryEndedWithoutConnection();
}

void BluetoothClassicWorker::_discoveryEndedWithoutConnection()
{
    // A discovery that ends after the link came up must not tear it down.
    if (!_connected) {
        _connectionEnded(_reconnectSeriesRunning());
    }
}
