#pragma once

#include "Comms/ThreadedLink.h"
#include "Comms/Bluetooth/BluetoothPermission.h"

class BluetoothConfiguration;

// A live Bluetooth link: a BluetoothBleWorker (thread "BLE_<name>") or BluetoothClassicWorker
// (thread "Bluetooth_<name>") owns the radio objects; the link only relays, and copies the
// worker's signal strength into the configuration.
class BluetoothLink : public ThreadedLink
{
    Q_OBJECT

public:
    static constexpr int stopWaitMs = 5000;

    BluetoothLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~BluetoothLink() override;

protected:
    bool _connect() override;

protected slots:
    void _onErrorOccurred(const QString &errorString) override;

private slots:
    void _onRssiUpdated(short rssi);

private:
    void _handlePermissionStatus(BluetoothPermission::Status status);
    void _startBluetoothWorker();
    // The link will never run: remembers why and reports it from the event loop, so that
    // whoever made the link hears it; announceDisconnect adds one `disconnected`.
    void _refuse(const QString &reason, bool announceDisconnect);

    BluetoothConfiguration *_bluetoothConfig = nullptr;
    bool _workerStarted = false;
    // Why the link has no worker; empty while it may still get one.
    QString _refusal;
};
