#pragma once

#include <QtBluetooth/QBluetoothAddress>
#include <QtBluetooth/QBluetoothDeviceInfo>

class BluetoothLeControllerPort;
class BluetoothRfcommSocketPort;
class BluetoothServiceDiscoveryPort;
class QObject;

// Makes the Bluetooth objects that the link workers drive. The current backend is Qt's unless
// a test installs another; workers ask for it when they create their objects.
class BluetoothBackend
{
public:
    virtual ~BluetoothBackend();

    // Null when no controller can be made for the device.
    virtual BluetoothLeControllerPort *createLeController(const QBluetoothDeviceInfo &device, QObject *parent) = 0;
    virtual BluetoothRfcommSocketPort *createRfcommSocket(QObject *parent) = 0;
    virtual BluetoothServiceDiscoveryPort *createServiceDiscovery(const QBluetoothAddress &remote, QObject *parent) = 0;

    static BluetoothBackend *current();
    // Makes `backend` current (nullptr: Qt's) and returns the previous one; the caller keeps
    // ownership. Install before the workers start.
    static BluetoothBackend *install(BluetoothBackend *backend);

protected:
    BluetoothBackend() = default;
};
