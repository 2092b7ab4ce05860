#pragma once

#include "Comms/Bluetooth/BluetoothServiceDiscoveryPort.h"

#include <QtBluetooth/QBluetoothAddress>

// The service discovery port on Qt's QBluetoothServiceDiscoveryAgent, on the default local
// adapter and limited to one remote device.
class BluetoothQtServiceDiscovery : public BluetoothServiceDiscoveryPort
{
    Q_OBJECT

public:
    BluetoothQtServiceDiscovery(const QBluetoothAddress &remote, QObject *parent);

    void start() override;
    void stop() override;
    bool isActive() const override;
    QString errorString() const override;

private:
    QBluetoothServiceDiscoveryAgent *_agent = nullptr;
};
