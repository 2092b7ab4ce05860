/*
 * Forwards the socket port to a QBluetoothSocket that it creates itself, with signals connected
 * straight through. The socket is a child made in the constructor, so the methods use it without a
 * null test.
 */
#include "BluetoothQtRfcommSocket.h"

BluetoothQtRfcommSocket::BluetoothQtRfcommSocket(QObject *parent)
    : BluetoothRfcommSocketPort(parent), _socket(new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this))
{
    (void)connect(_socket, &QBluetoothSocket::connected, this, &BluetoothRfcommSocketPort::connected);
    (void)connect(_socket, &QBluetoothSocket::disconnected, this, &BluetoothRfcommSocketPort::disconnected);
    (void)connect(_socket, &QBluetoothSocket::readyRead, this, &BluetoothRfcommSocketPort::readyRead);
    (void)connect(_socket, &QBluetoothSocket::bytesWritten, this, &BluetoothRfcommSocketPort::bytesWritten);
    (void)connect(_socket, &QBluetoothSocket::errorOccurred, this, &BluetoothRfcommSocketPort::errorOccurred);
    (void)connect(_socket, &QBluetoothSocket::stateChanged, this, &BluetoothRfcommSocketPort::stateChanged);
}

void BluetoothQtRfcommSocket::connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid)
{
    // Only an address and a UUID are known here, so finding the service is left to Qt; the other
    // overload starts from a service record already at hand.
    _socket->connectToService(address, uuid, QIODevice::ReadWrite);
}

void BluetoothQtRfcommSocket::connectToService(const QBluetoothServiceInfo &service)
{
    _socket->connectToService(service, QIODevice::ReadWrite);
}

void BluetoothQtRfcommSocket::disconnectFromService()
{
    _socket->disconnectFromService();
}

QBluetoothSocket::SocketState BluetoothQtRfcommSocket::state() const
{
    return _socket->state();
}

bool BluetoothQtRfcommSocket::isWritable() const
{
    return _socket->isWritable();
}

QByteArray BluetoothQtRfcommSocket::readAll()
{
    return _socket->readAll();
}

qint64 BluetoothQtRfcommSocket::write(const char *data, qint64 size)
{
    // Returns the number of bytes accepted, or -1 on error; bytesWritten reports later what has
    // actually gone out.
    return _socket->write(data, size);
}

QString BluetoothQtRfcommSocket::errorString() const
{
    return _socket->errorString();
}
