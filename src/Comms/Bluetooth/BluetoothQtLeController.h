/*
 * Declares the adapter through which port calls reach a real Qt controller, handed in ready-made
 * by the creator.
 */
#pragma once

#include "Comms/Bluetooth/BluetoothLeControllerPort.h"

#include <QtCore/QPointer>

// The LE controller port on Qt's QLowEnergyController (central role).
class BluetoothQtLeController : public BluetoothLeControllerPort
{
    Q_OBJECT

public:
    // Takes ownership of `controller`, which must not be null.
    BluetoothQtLeController(QLowEnergyController *controller, QObject *parent);

    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    QList<QBluetoothUuid> services() const override;
    BluetoothLeServicePort *createServiceObject(const QBluetoothUuid &uuid, QObject *parent) override;
    QLowEnergyController::ControllerState state() const override;
    void setRemoteAddressType(QLowEnergyController::RemoteAddressType type) override;
    void requestConnectionUpdate(const QLowEnergyConnectionParameters &parameters) override;
    QString errorString() const override;

private:
    // A child of this object; the QPointer turns null if it is destroyed earlier, which the
    // methods test before use.
    QPointer<QLowEnergyController> _controller;
};
