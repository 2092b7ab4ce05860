/*
 * Holds the process-wide choice of Bluetooth backend and the Qt implementation that serves
 * whenever no other is installed.
 */
#include "BluetoothBackend.h"

#include "Comms/Bluetooth/BluetoothQtLeController.h"
#include "Comms/Bluetooth/BluetoothQtRfcommSocket.h"
#include "Comms/Bluetooth/BluetoothQtServiceDiscovery.h"

#include <atomic>

namespace {

class QtBackend final : public BluetoothBackend
{
public:
    BluetoothLeControllerPort *createLeController(const QBluetoothDeviceInfo &device, QObject *parent) override
    {
        QLowEnergyController *controller = QLowEnergyController::createCentral(device);
        return controller ? new BluetoothQtLeController(controller, parent) : nullptr;
    }
    BluetoothRfcommSocketPort *createRfcommSocket(QObject *parent) override { return new BluetoothQtRfcommSocket(parent); }
    BluetoothServiceDiscoveryPort *createServiceDiscovery(const QBluetoothAddress &remote, QObject *parent) override
    {
        return new BluetoothQtServiceDiscovery(remote, parent);
    }
};

QtBackend s_qtBackend;
// Null stands for s_qtBackend. Being atomic, it lets a worker thread read it while another thread
// installs a backend.
std::atomic<BluetoothBackend *> s_current{nullptr};

} // namespace

BluetoothBackend::~BluetoothBackend() = default;

BluetoothBackend *BluetoothBackend::current()
{
    BluetoothBackend *backend = s_current.load();
    return backend ? backend : &s_qtBackend;
}

BluetoothBackend *BluetoothBackend::install(BluetoothBackend *backend)
{
    // The swap is a single atomic step. The first call gives back &s_qtBackend and not null, so a
    // caller can pass the result to install() again to restore what was there.
    BluetoothBackend *previous = s_current.exchange(backend);
    return previous ? previous : &s_qtBackend;
}
