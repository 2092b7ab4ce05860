/*
 * Sends byte blocks as UDP datagrams while a target is set: configure checks the target and
 * creates the socket, forward sends, and stop brings back the unconfigured state.
 */
#include "UdpForwarder.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtNetwork/QUdpSocket>

OBK_LOGGING_CATEGORY(UdpForwarderLog, "GPS.UdpForwarder")

UdpForwarder::UdpForwarder(QObject *parent)
    : QObject(parent)
{
}

UdpForwarder::~UdpForwarder()
{
    stop();
}

bool UdpForwarder::configure(const QString &host, quint16 port)
{
    // Stop first so that a rejected configuration leaves forwarding off.
    stop();

    // Only numeric addresses: a name lookup would block the caller's thread.
    QHostAddress address;
    if (host.isEmpty() || !address.setAddress(host) || port == 0) {
        qCWarning(UdpForwarderLog) << "Invalid UDP forward config:" << host << port;
        return false;
    }

    _address = address;
    _port = port;
    _socket = new QUdpSocket(this);
    _enabled = true;
    qCDebug(UdpForwarderLog) << "UDP forwarding configured:" << host << ":" << port;
    return true;
}

void UdpForwarder::stop()
{
    if (_socket) {
        _socket->close();
        // deleteLater destroys the socket only once control is back in the event loop, so the
        // pointer is cleared at once to keep forward away from it.
        _socket->deleteLater();
        _socket = nullptr;
    }
    _enabled = false;
    _port = 0;
    _address.clear();
}

void UdpForwarder::forward(const QByteArray &data)
{
    if (!_enabled || !_socket || _port == 0) {
        return;
    }
    // A failed send is logged and leaves forwarding enabled, so the next block is tried again.
    if (_socket->writeDatagram(data, _address, _port) < 0) {
        qCWarning(UdpForwarderLog) << "UDP forward failed:" << _socket->errorString();
    }
}
