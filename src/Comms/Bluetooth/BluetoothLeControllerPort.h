#pragma once

#include <QtBluetooth/QBluetoothUuid>
#include <QtBluetooth/QLowEnergyConnectionParameters>
#include <QtBluetooth/QLowEnergyController>
#include <QtCore/QList>
#include <QtCore/QObject>

class BluetoothLeServicePort;

// What the LE worker uses of a GATT central controller. The Qt implementation wraps
// QLowEnergyController; the worker tests drive a fake.
class BluetoothLeControllerPort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void connectToDevice() = 0;
    virtual void disconnectFromDevice() = 0;
    virtual void discoverServices() = 0;
    virtual QList<QBluetoothUuid> services() const = 0;
    // Null when the controller has no such service; the caller names the parent.
    virtual BluetoothLeServicePort *createServiceObject(const QBluetoothUuid &uuid, QObject *parent) = 0;
    virtual QLowEnergyController::ControllerState state() const = 0;
    virtual void setRemoteAddressType(QLowEnergyController::RemoteAddressType type) = 0;
    virtual void requestConnectionUpdate(const QLowEnergyConnectionParameters &parameters) = 0;
    virtual QString errorString() const = 0;

signals:
    void connected();
    void disconnected();
    void errorOccurred(QLowEnergyController::Error error);
    void serviceDiscovered(const QBluetoothUuid &uuid);
    void discoveryFinished();
    void stateChanged(QLowEnergyController::ControllerState state);
    void mtuChanged(int mtu);
    void connectionUpdated(const QLowEnergyConnectionParameters &parameters);
    void rssiRead(short rssi);
};
