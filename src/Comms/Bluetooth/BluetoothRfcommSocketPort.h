/*
 * Declares socket calls and signals with the shapes of QBluetoothSocket's own, which lets an
 * implementation connect signal to signal. Connecting and disconnecting return nothing, so their
 * outcome arrives through the signals.
 */
#pragma once

#include <QtBluetooth/QBluetoothAddress>
#include <QtBluetooth/QBluetoothServiceInfo>
#include <QtBluetooth/QBluetoothSocket>
#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QObject>

// What the classic worker uses of an RFCOMM socket. The Qt implementation wraps
// QBluetoothSocket; the worker tests drive a fake.
class BluetoothRfcommSocketPort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void connectToService(const QBluetoothAddress &address, const QBluetoothUuid &uuid) = 0;
    virtual void connectToService(const QBluetoothServiceInfo &service) = 0;
    virtual void disconnectFromService() = 0;
    virtual QBluetoothSocket::SocketState state() const = 0;
    virtual bool isWritable() const = 0;
    // Takes what has arrived so far; readyRead announces new data.
    virtual QByteArray readAll() = 0;
    // May accept fewer bytes than `size`, so check the result; Qt's socket returns -1 on error.
    virtual qint64 write(const char *data, qint64 size) = 0;
    virtual QString errorString() const = 0;

signals:
    void connected();
    void disconnected();
    void readyRead();
    void bytesWritten(qint64 bytes);
    void errorOccurred(QBluetoothSocket::SocketError error);
    void stateChanged(QBluetoothSocket::SocketState state);
};
