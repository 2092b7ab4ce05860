/*
 * Turns a Bluetooth configuration into a running worker thread. The constructor settles the
 * permission question; a granted permission starts an LE or a classic worker, and anything else
 * records a refusal that _connect() consults later. Configuration errors and refusals pass through
 * _onErrorOccurred, which adds the names of link and device, while signal strength travels from
 * the worker into the configuration.
 */
#include "BluetoothLink.h"

#include "Comms/Bluetooth/BluetoothBleWorker.h"
#include "Comms/Bluetooth/BluetoothClassicWorker.h"
#include "Comms/Bluetooth/BluetoothConfiguration.h"

#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(BluetoothLinkLog, "Comms.Bluetooth.BluetoothLink")

BluetoothLink::BluetoothLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : ThreadedLink(config, parent), _bluetoothConfig(qobject_cast<BluetoothConfiguration *>(config.get()))
{
    // The object still exists after a failed cast, but without a worker: _connect() then returns
    // false. _startBluetoothWorker uses the pointer untested because it is reached only past this
    // check.
    if (!_bluetoothConfig) {
        qCCritical(BluetoothLinkLog) << "Invalid BluetoothConfiguration";
        return;
    }
    (void)connect(_bluetoothConfig, &BluetoothConfiguration::errorOccurred, this, &BluetoothLink::_onErrorOccurred);

    const BluetoothPermission::Status status = BluetoothPermission::check();
    if (status == BluetoothPermission::Status::Undetermined) {
        // The answer may arrive after the link has been deleted, so the callback holds a QPointer,
        // which reads null by then.
        BluetoothPermission::request([guard = QPointer<BluetoothLink>(this)](BluetoothPermission::Status answer) {
            if (guard) {
                guard->_handlePermissionStatus(answer);
            }
        });
    } else {
        _handlePermissionStatus(status);
    }
}

BluetoothLink::~BluetoothLink()
{
    if (!_stopWorker(stopWaitMs)) {
        // Never terminated: the thread finishes on its own and takes its worker with it.
        qCWarning(BluetoothLinkLog) << "Worker thread did not stop within timeout; leaving it to finish";
    }
}

void BluetoothLink::_handlePermissionStatus(BluetoothPermission::Status status)
{
    if (status != BluetoothPermission::Status::Granted) {
        qCWarning(BluetoothLinkLog) << "Bluetooth Permission Denied";
        _refuse(tr("Bluetooth Permission Denied"), true);
        return;
    }
    qCDebug(BluetoothLinkLog) << "Bluetooth Permission Granted";
    _startBluetoothWorker();
}

void BluetoothLink::_startBluetoothWorker()
{
    // The flag is set before the worker is made and stays set if the start fails, so a link makes
    // at most one attempt at a worker.
    if (_workerStarted) {
        return;
    }
    _workerStarted = true;
    qRegisterMetaType<QLowEnergyController::Error>();
    qRegisterMetaType<QLowEnergyService::ServiceState>();
    qRegisterMetaType<QLowEnergyService::ServiceError>();
    qRegisterMetaType<QBluetoothSocket::SocketError>();
    qRegisterMetaType<QBluetoothServiceInfo>();
    BluetoothWorker *worker = nullptr;
    QString threadName;
    if (_bluetoothConfig->mode() == BluetoothConfiguration::ModeLowEnergy) {
        // Made without a parent, since Qt does not move an object that has one to another thread.
        worker = new BluetoothBleWorker(_bluetoothConfig);
        threadName = QStringLiteral("BLE_%1").arg(_bluetoothConfig->name());
    } else {
        worker = new BluetoothClassicWorker(_bluetoothConfig);
        threadName = QStringLiteral("Bluetooth_%1").arg(_bluetoothConfig->name());
    }
    (void)connect(worker, &BluetoothWorker::rssiUpdated, this, &BluetoothLink::_onRssiUpdated, Qt::QueuedConnection);
    if (!_startWorker(worker, threadName)) {
        qCCritical(BluetoothLinkLog) << "Failed to start worker thread";
        _refuse(tr("Failed to start Bluetooth worker thread"), false);
    }
}

void BluetoothLink::_refuse(const QString &reason, bool announceDisconnect)
{
    // Stored at once, so that _connect() fails even before the queued report has run. The report
    // is queued because this can run inside the constructor, before anyone could connect to the
    // signals.
    _refusal = reason;
    (void)QMetaObject::invokeMethod(
        this,
        [this, reason, announceDisconnect] {
            _onErrorOccurred(reason);
            if (announceDisconnect) {
                emit disconnected();
            }
        },
        Qt::QueuedConnection);
}

bool BluetoothLink::_connect()
{
    if (!_bluetoothConfig) {
        return false;
    }
    if (!_refusal.isEmpty()) {
        // The link manager listens from just before it connects, and drops a link that does
        // not connect: this is where the operator hears why.
        _onErrorOccurred(_refusal);
        return false;
    }
    _bluetoothConfig->stopScan();
    return ThreadedLink::_connect();
}

void BluetoothLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(BluetoothLinkLog) << "Communication error:" << errorString;
    if (!_bluetoothConfig) {
        emit communicationError(tr("Bluetooth Link Error"), errorString);
        return;
    }
    const QString kind = _bluetoothConfig->mode() == BluetoothConfiguration::ModeLowEnergy ? tr("Bluetooth Low Energy") : tr("Bluetooth");
    // The three-argument arg() replaces all places in one pass, so a link name that itself
    // contains "%2" is not filled in again.
    emit communicationError(tr("%1 Link Error").arg(kind),
                            tr("Link %1: (Device: %2) %3").arg(_bluetoothConfig->name(), _bluetoothConfig->deviceName(), errorString));
}

void BluetoothLink::_onRssiUpdated(short rssi)
{
    if (_bluetoothConfig) {
        _bluetoothConfig->setConnectedRssi(rssi);
    }
}
