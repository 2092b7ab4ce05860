/*
 * Receives correction datagrams on a UDP port and passes their bytes on through rtcmDataReceived.
 * start() binds the socket, and each readyRead then drains it in _readDatagrams(), which drops
 * datagrams from senders that are not allowed before it looks at their content. With validation
 * on, the bytes go through the frame parser and what it returns as valid is emitted; with
 * validation off the datagram goes out as it came. _running and _socket change together, in
 * start() and _closeSocket().
 */
#include "RTCMUdpInput.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

OBK_LOGGING_CATEGORY(RTCMUdpInputLog, "GPS.RTCMUdpInput")

RTCMUdpInput::RTCMUdpInput(quint16 port, QObject *parent)
    : QObject(parent)
    , _port(port)
{
}

RTCMUdpInput::~RTCMUdpInput()
{
    stop();
}

quint16 RTCMUdpInput::localPort() const
{
    return _socket ? _socket->localPort() : 0;
}

void RTCMUdpInput::_closeSocket()
{
    _socket->close();
    // Deleted later, not at once: a receiver of rtcmDataReceived may call stop() while
    // _readDatagrams() is still working with this socket.
    _socket->deleteLater();
    _socket = nullptr;
    _running = false;
    emit runningChanged();
    qCDebug(RTCMUdpInputLog) << "Stopped listening on UDP port" << _port;
}

bool RTCMUdpInput::start()
{
    // Starting again while listening is a restart. If the new bind then fails, the input stays
    // stopped.
    if (_running) {
        _closeSocket();
    }
    // Bytes the parser may still hold from an earlier session must not be joined to the new
    // stream.
    _parser.reset();
    _socket = new QUdpSocket(this);
    if (!_socket->bind(QHostAddress::AnyIPv4, _port)) {
        qCWarning(RTCMUdpInputLog) << "Failed to bind UDP socket on port" << _port << ":" << _socket->errorString();
        _socket->deleteLater();
        _socket = nullptr;
        return false;
    }
    (void) connect(_socket, &QUdpSocket::readyRead, this, &RTCMUdpInput::_readDatagrams);
    _running = true;
    emit runningChanged();
    qCDebug(RTCMUdpInputLog) << "Listening for RTCM data on UDP port" << _port;
    return true;
}

void RTCMUdpInput::stop()
{
    if (_running) {
        _closeSocket();
    }
}

void RTCMUdpInput::setPort(quint16 port)
{
    if (port == _port) {
        return;
    }
    _port = port;
    emit portChanged();
    // The port of a bound socket cannot change, so a running input is restarted; a stopped one
    // uses the port at its next start().
    if (_running) {
        (void) start();
    }
}

void RTCMUdpInput::setAllowedSender(const QString &address)
{
    const QString trimmed = address.trimmed();
    _anySender = trimmed.isEmpty();
    _allowedSender = _anySender ? QHostAddress() : QHostAddress(trimmed);
    if (!_anySender && _allowedSender.isNull()) {
        // An address that does not parse lets nobody in rather than everybody.
        qCWarning(RTCMUdpInputLog) << "Allowed RTCM sender is not an address:" << trimmed;
    }
    // Forgotten so that a sender refused under the new setting is logged again.
    _lastRefused.clear();
}

bool RTCMUdpInput::_senderAllowed(const QHostAddress &sender) const
{
    return _anySender || (!_allowedSender.isNull() && sender.isEqual(_allowedSender, QHostAddress::TolerantConversion));
}

void RTCMUdpInput::_readDatagrams()
{
    // _socket is tested on every pass because a slot connected to rtcmDataReceived may have
    // stopped the input, which sets it to null.
    while (_socket && _socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket->receiveDatagram();
        const QByteArray data = datagram.data();
        if (data.isEmpty()) {
            continue;
        }
        if (!_senderAllowed(datagram.senderAddress())) {
            ++_foreignTotal;
            // Once per sender in a row: a flood from one address is one line.
            if (datagram.senderAddress() != _lastRefused) {
                _lastRefused = datagram.senderAddress();
                qCWarning(RTCMUdpInputLog) << "Ignoring RTCM datagrams from" << _lastRefused.toString()
                                           << "(not the allowed sender)";
            }
            continue;
        }
        if (!_validate) {
            qCDebug(RTCMUdpInputLog) << "Received RTCM datagram:" << data.size() << "bytes";
            emit rtcmDataReceived(data);
            continue;
        }
        int valid = 0;
        int invalid = 0;
        const QByteArray frames = _parser.extractValidFrames(data, &valid, &invalid);
        _validTotal += quint64(valid);
        _invalidTotal += quint64(invalid);
        if (invalid > 0) {
            qCWarning(RTCMUdpInputLog) << "Dropped" << invalid << "RTCM frame(s) - CRC mismatch";
        }
        qCDebug(RTCMUdpInputLog) << "Datagram" << data.size() << "bytes -" << "framesFound:" << valid
                                 << "framesDropped:" << invalid << "validData:" << frames.size() << "bytes";
        if (!frames.isEmpty()) {
            emit rtcmDataReceived(frames);
        }
        // Guards the division below. With 97 valid and 3 invalid frames the line reports 3.0%
        // dropped.
        if (_validTotal + _invalidTotal > 0) {
            qCDebug(RTCMUdpInputLog) << QStringLiteral("RTCM frame stats: %1 valid, %2 invalid, %3% dropped")
                                            .arg(_validTotal)
                                            .arg(_invalidTotal)
                                            .arg(double(_invalidTotal) * 100.0 / double(_validTotal + _invalidTotal), 0,
                                                 'f', 1);
        }
    }
}
