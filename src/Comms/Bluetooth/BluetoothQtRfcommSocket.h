/*
 * Declares the adapter that puts a Qt socket of its own behind the RFCOMM port.
 */
#pragma once

#include "Comms/Bluetooth/BluetoothRfcommSocketPort.h"

// The RFCOMM socket port on Qt's QBluetoothSocket.
class BluetoothQtRfcommSocket : public BluetoothRfcommSocketPort
{
    Q_OBJECT

public:
    explicit BluetoothQtRfcommSocket(QObject *parent);

    void connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid) override;
    // For a service that a discovery has already reported.
    void connectToService(const QBluetoothServiceInfo &service) override;
    void disconnectFromService() override;
    QBluetoothSocket::SocketState state() const override;
    bool isWritable() const override;
    QByteArray readAll() override;
    qint64 write(const char *data, qint64 size) override;
    QString errorString() const override;

private:
    // Created in the constructor as a child of this object, so it is never deleted by hand.
    QBluetoothSocket *_socket = nullptr;
};
