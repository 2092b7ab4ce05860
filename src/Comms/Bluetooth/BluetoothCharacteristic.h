#pragma once

#include <QtBluetooth/QBluetoothUuid>
#include <QtBluetooth/QLowEnergyCharacteristic>

// A GATT characteristic as the LE worker sees it: its UUID, its properties and whether it has
// a client characteristic configuration descriptor. Invalid while the UUID is null.
struct BluetoothCharacteristic
{
    QBluetoothUuid uuid;
    QLowEnergyCharacteristic::PropertyTypes properties;
    bool hasClientConfiguration = false;

    bool isValid() const { return !uuid.isNull(); }
};
