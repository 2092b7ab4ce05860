/*
 * Opens, watches, reads and writes one serial port and tells the link about it through signals.
 * setup creates the port and the timer and must run before connectLink. A successful open leads to
 * _onPortConnected, which applies the line settings and starts the timer. Closing an open port
 * raises aboutToClose and so reaches _onPortDisconnected, which stops the timer and emits
 * disconnected; failed attempts call that slot directly. _errorEmitted keeps one failure from
 * being reported twice.
 */
#include "SerialWorker.h"

#include "Comms/OBKSerialPortInfo.h"
#include "Comms/SerialConfiguration.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QTimer>

SerialWorker::SerialWorker(const SerialConfiguration *config, QObject *parent) : LinkWorker(parent), _config(config)
{
}

SerialWorker::~SerialWorker()
{
    // The port has to close while this class's slots can still run; as a child object it would be
    // deleted only after this part of the worker is gone.
    disconnectLink();
}

bool SerialWorker::isConnected() const
{
    return _port && _port->isOpen();
}

void SerialWorker::setup()
{
    // Created here and not in the constructor, so that the port and the timer belong to the thread
    // that runs setup.
    if (_port == nullptr) {
        _port = new QSerialPort(this);
    }
    if (_availabilityTimer == nullptr) {
        _availabilityTimer = new QTimer(this);
    }
    (void)connect(_port, &QIODevice::aboutToClose, this, &SerialWorker::_onPortDisconnected);
    (void)connect(_port, &QIODevice::readyRead, this, &SerialWorker::_onPortReadyRead);
    (void)connect(_port, &QIODevice::bytesWritten, this, &SerialWorker::_onPortBytesWritten);
    (void)connect(_port, &QSerialPort::errorOccurred, this, &SerialWorker::_onPortErrorOccurred);
    (void)connect(_availabilityTimer, &QTimer::timeout, this, &SerialWorker::_checkPortAvailability);
}

void SerialWorker::connectLink()
{
    if (isConnected()) {
        qCWarning(SerialLinkLog) << "Already connected to" << _port->portName();
        return;
    }

    const QString location = _config->portName();
    _port->setPortName(location);
    // A port that is not in the list, such as a pseudo-terminal, passes this check and is still
    // tried.
    for (const OBKSerialPortInfo::PortData &port : OBKSerialPortInfo::availablePortData()) {
        if (port.systemLocation == location && OBKSerialPortInfo::isBootloaderPort(port)) {
            qCWarning(SerialLinkLog) << "Not connecting to bootloader" << _port->portName();
            emit errorOccurred(tr("Not connecting to a bootloader"));
            // The port was not opened, so aboutToClose will not fire; without this call the link
            // would not hear that the attempt ended.
            _onPortDisconnected();
            return;
        }
    }

    // Cleared before open, because open can raise an error from within the call, and
    // _onPortErrorOccurred then sets the flag.
    _errorEmitted = false;
    qCDebug(SerialLinkLog) << "Attempting to open port" << _port->portName();
    if (_port->open(QIODevice::ReadWrite)) {
        _onPortConnected();
        return;
    }

    qCWarning(SerialLinkLog) << "Opening port" << _port->portName() << "failed:" << _port->errorString();
    // Silent in two cases: the error slot has already reported this failure, or an auto-connecting
    // link was denied access, which in Qt includes a port held by another process. The link still
    // hears disconnected in both.
    if (!_errorEmitted && (!_config->autoConnect() || _port->error() != QSerialPort::PermissionError)) {
        emit errorOccurred(tr("Could not open port: %1").arg(_port->errorString()));
        _errorEmitted = true;
    }
    _onPortDisconnected();
}

void SerialWorker::_onPortConnected()
{
    qCDebug(SerialLinkLog) << "Port connected:" << _port->portName();
    // While this is set, an UnsupportedOperationError from the calls below is logged and not
    // reported. They come after open because DTR can only be set on an open port.
    _applyingLineSettings = true;
    (void)_port->setDataTerminalReady(!_config->dtrForceLow());
    (void)_port->setBaudRate(_config->baud());
    (void)_port->setDataBits(_config->dataBits());
    (void)_port->setFlowControl(_config->flowControl());
    (void)_port->setStopBits(_config->stopBits());
    (void)_port->setParity(_config->parity());
    _applyingLineSettings = false;
    // Taken at open, so a port unplugged before the first poll is still noticed on that poll.
    _portSeenListed = _portIsListed();
    _availabilityTimer->start(availabilityPollMs);
    // An error reported while applying the settings must not silence a later one.
    _errorEmitted = false;
    emit connected();
}

void SerialWorker::_onPortDisconnected()
{
    qCDebug(SerialLinkLog) << "Port disconnected:" << _port->portName();
    _availabilityTimer->stop();
    _errorEmitted = false;
    // When reached through aboutToClose, the port still counts as open, so a slot called directly
    // from this signal sees isConnected return true.
    emit disconnected();
}

void SerialWorker::_onPortReadyRead()
{
    // Takes whatever has arrived, which may be part of a message or several; receivers cannot rely
    // on message boundaries.
    const QByteArray data = _port->readAll();
    if (!data.isEmpty()) {
        emit dataReceived(data);
    }
}

void SerialWorker::_onPortErrorOccurred(QSerialPort::SerialPortError portError)
{
    // Cases that return are handled without telling the link of an error; those that break are
    // logged and reported below.
    switch (portError) {
    case QSerialPort::NoError:
        qCDebug(SerialLinkLog) << "About to open port" << _port->portName();
        return;
    case QSerialPort::PermissionError:
        if (_config->autoConnect()) {
            return;
        }
        break;
    case QSerialPort::UnsupportedOperationError:
        if (_applyingLineSettings) {
            // A port without modem lines (a pseudo-terminal) cannot set DTR, yet carries data.
            qCWarning(SerialLinkLog) << "Line setting not supported by" << _port->portName() << _port->errorString();
            return;
        }
        break;
    case QSerialPort::ResourceError:
        // Most likely the USB device was unplugged: close quietly, aboutToClose reports it.
        qCDebug(SerialLinkLog) << "Resource error (likely USB disconnect):" << _port->errorString();
        if (_port->isOpen()) {
            _port->close();
        }
        return;
    default:
        break;
    }
    qCWarning(SerialLinkLog) << "Port error:" << QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(portError)
                             << _port->errorString();
    if (!_errorEmitted) {
        emit errorOccurred(_port->errorString());
        _errorEmitted = true;
    }
}

bool SerialWorker::_portIsListed() const
{
    const QString location = _config->portName();
    const QList<OBKSerialPortInfo::PortData> ports = OBKSerialPortInfo::availablePortData();
    return std::any_of(ports.cbegin(), ports.cend(),
                       [&](const OBKSerialPortInfo::PortData &port) { return port.systemLocation == location; });
}

void SerialWorker::_checkPortAvailability()
{
    if (!isConnected()) {
        return;
    }
    // Compared by system location: the display name is empty for a port that was absent when
    // the configuration was made, and must not close a good link.
    if (_portIsListed()) {
        // Stays true until the next open. For a port that the polls find unlisted, listed, then
        // unlisted, the first poll does nothing, the second sets this flag and the third closes
        // the port.
        _portSeenListed = true;
    } else if (_portSeenListed) {
        _port->close();
    }
}

void SerialWorker::disconnectLink()
{
    // Also covers a call before setup, when _port is null, which is why the log line tests the
    // pointer.
    if (!isConnected()) {
        qCDebug(SerialLinkLog) << "Already disconnected from port:" << (_port ? _port->portName() : QString());
        return;
    }
    qCDebug(SerialLinkLog) << "Attempting to close port:" << _port->portName();
    _port->close();
}

void SerialWorker::writeData(const QByteArray &data)
{
    // The refusals here bypass _errorEmitted, so each rejected write is reported, not just the
    // first.
    if (data.isEmpty()) {
        emit errorOccurred(tr("Data to Send is Empty"));
        return;
    }
    if (!isConnected()) {
        emit errorOccurred(tr("Port is not Connected"));
        return;
    }
    if (!_port->isWritable()) {
        emit errorOccurred(tr("Port is not Writable"));
        return;
    }
    (void)_writeAll(_port, data);
}

void SerialWorker::_onPortBytesWritten(qint64 bytes)
{
    qCDebug(SerialLinkLog) << _port->portName() << "Wrote" << bytes << "bytes";
}
