/*
 * Forwards the controller port to one QLowEnergyController. Its signals are connected straight to
 * the port's signals, so they pass on unchanged, and calls go the other way through a guarded
 * pointer. Once the Qt object is gone, commands do nothing and queries return neutral values.
 */
#include "BluetoothQtLeController.h"

#include "Comms/Bluetooth/BluetoothQtLeService.h"

BluetoothQtLeController::BluetoothQtLeController(QLowEnergyController *controller, QObject *parent)
    : BluetoothLeControllerPort(parent), _controller(controller)
{
    // Takes ownership, so the controller dies with this wrapper and must not be deleted elsewhere.
    // The pointer must not be null, as it is used here without a test.
    controller->setParent(this);
    (void)connect(controller, &QLowEnergyController::connected, this, &BluetoothLeControllerPort::connected);
    (void)connect(controller, &QLowEnergyController::disconnected, this, &BluetoothLeControllerPort::disconnected);
    (void)connect(controller, &QLowEnergyController::errorOccurred, this, &BluetoothLeControllerPort::errorOccurred);
    (void)connect(controller, &QLowEnergyController::serviceDiscovered, this, &BluetoothLeControllerPort::serviceDiscovered);
    (void)connect(controller, &QLowEnergyController::discoveryFinished, this, &BluetoothLeControllerPort::discoveryFinished);
    (void)connect(controller, &QLowEnergyController::stateChanged, this, &BluetoothLeControllerPort::stateChanged);
    (void)connect(controller, &QLowEnergyController::mtuChanged, this, &BluetoothLeControllerPort::mtuChanged);
    (void)connect(controller, &QLowEnergyController::connectionUpdated, this, &BluetoothLeControllerPort::connectionUpdated);
    // Qt 6.4 has no RSSI reading on a connected controller: rssiRead is never emitted.
}

void BluetoothQtLeController::connectToDevice()
{
    if (_controller) {
        _controller->connectToDevice();
    }
}

void BluetoothQtLeController::disconnectFromDevice()
{
    if (_controller) {
        _controller->disconnectFromDevice();
    }
}

void BluetoothQtLeController::discoverServices()
{
    if (_controller) {
        _controller->discoverServices();
    }
}

QList<QBluetoothUuid> BluetoothQtLeController::services() const
{
    return _controller ? _controller->services() : QList<QBluetoothUuid>();
}

// Null means that the controller is gone or that Qt made no service object for the UUID. Otherwise
// the wrapper belongs to `parent`, and the Qt service belongs to the wrapper.
BluetoothLeServicePort *BluetoothQtLeController::createServiceObject(const QBluetoothUuid &uuid, QObject *parent)
{
    if (!_controller) {
        return nullptr;
    }
    QLowEnergyService *service = _controller->createServiceObject(uuid);
    return service ? new BluetoothQtLeService(service, parent) : nullptr;
}

QLowEnergyController::ControllerState BluetoothQtLeController::state() const
{
    // A vanished controller counts as unconnected, so callers need no separate case for it.
    return _controller ? _controller->state() : QLowEnergyController::UnconnectedState;
}

void BluetoothQtLeController::setRemoteAddressType(QLowEnergyController::RemoteAddressType type)
{
    if (_controller) {
        _controller->setRemoteAddressType(type);
    }
}

void BluetoothQtLeController::requestConnectionUpdate(const QLowEnergyConnectionParameters &parameters)
{
    if (_controller) {
        _controller->requestConnectionUpdate(parameters);
    }
}

QString BluetoothQtLeController::errorString() const
{
    return _controller ? _controller->errorString() : QString();
}
