#pragma once

#include <QtBluetooth/QBluetoothServiceDiscoveryAgent>
#include <QtBluetooth/QBluetoothServiceInfo>
#include <QtCore/QObject>

// What the classic worker uses of a full service discovery on one remote device. The Qt
// implementation wraps QBluetoothServiceDiscoveryAgent; the worker tests drive a fake.
class BluetoothServiceDiscoveryPort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual QString errorString() const = 0;

signals:
    void serviceDiscovered(const QBluetoothServiceInfo &service);
    void finished();
    void canceled();
    void errorOccurred(QBluetoothServiceDiscoveryAgent::Error error);
};
