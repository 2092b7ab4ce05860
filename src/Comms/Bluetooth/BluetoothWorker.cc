/*
 * Runs the connection life cycle and leaves the radio work to the subclass hooks. connectLink()
 * calls onConnectLink(), and the subclass answers through _reportConnected, _connectionEnded or
 * _reportGaveUp. A retry starts the reconnect timer, whose time-out calls connectLink() again
 * until the attempts run out. The flag _disconnectRequested decides whether an ending leads to a
 * retry or to `disconnected`.
 */
#include "BluetoothWorker.h"

#include "Comms/Bluetooth/BluetoothConfiguration.h"
#include "Utilities/Time/OBKTimer.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(BluetoothWorkerLog, "Comms.Bluetooth.BluetoothWorker")

BluetoothWorker::BluetoothWorker(const BluetoothConfiguration *config, QObject *parent)
    : LinkWorker(parent),
      _reconnectTimer(new OBKTimer(this)),
      _serviceDiscoveryTimer(new OBKTimer(this))
{
    // Values are copied here and the configuration is not kept, so later edits to it do not reach
    // this worker. Without a configuration the device and UUIDs stay empty.
    if (config) {
        _device = config->device();
        _serviceUuid = config->serviceUuidValue();
        _readUuid = config->readUuidValue();
        _writeUuid = config->writeUuidValue();
    }
    _reconnectTimer->setSingleShot(true);
    _reconnectTimer->setInterval(reconnectBaseMs);
    (void)connect(_reconnectTimer, &OBKTimer::timeout, this, &BluetoothWorker::_reconnectTimeout);
    _serviceDiscoveryTimer->setSingleShot(true);
    _serviceDiscoveryTimer->setInterval(serviceDiscoveryTimeoutMs);
    (void)connect(_serviceDiscoveryTimer, &OBKTimer::timeout, this, &BluetoothWorker::_serviceDiscoveryTimeout);
}

BluetoothWorker::~BluetoothWorker()
{
    // Cuts this object's outgoing signals first, so that nobody hears from a half-destroyed
    // worker. That does not cut the timers' connections to it, hence the stops.
    _disconnectRequested = true;
    (void)QObject::disconnect(this, nullptr, nullptr, nullptr);
    if (_reconnectTimer) {
        _reconnectTimer->stop();
    }
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
}

void BluetoothWorker::connectLink()
{
    _disconnectRequested = false;
    if (_connected) {
        qCWarning(BluetoothWorkerLog) << "Already connected to" << _device.name();
        return;
    }
    onConnectLink();
}

void BluetoothWorker::disconnectLink()
{
    // Must be set before onDisconnectLink(): an ending reported from there would otherwise start
    // the reconnect timer.
    _disconnectRequested = true;
    if (_reconnectTimer) {
        _reconnectTimer->stop();
        _reconnectTimer->setInterval(reconnectBaseMs);
    }
    if (_serviceDiscoveryTimer) {
        _serviceDiscoveryTimer->stop();
    }
    _reconnectAttempts = 0;
    onDisconnectLink();
    // Retrying or never connected: no radio object will report the end, so say it here (the
    // link announces one loss once however often it hears of it).
    if (!_connected) {
        emit disconnected();
    }
}

void BluetoothWorker::writeData(const QByteArray &data)
{
    if (data.isEmpty()) {
        qCWarning(BluetoothWorkerLog) << "Write called with empty data";
        return;
    }
    if (!_connected) {
        emit errorOccurred(tr("Device is not connected"));
        return;
    }
    onWriteData(data);
}

void BluetoothWorker::_reportConnected()
{
    _connected = true;
    _reconnectAttempts = 0;
    _consecutiveFailures = 0;
    emit connected();
}

void BluetoothWorker::_connectionEnded(bool retry)
{
    _connected = false;
    if (!_disconnectRequested && retry && _reconnectTimer) {
        qCDebug(BluetoothWorkerLog) << "Starting reconnect timer";
        _reconnectTimer->start();
        return;
    }
    emit disconnected();
}

void BluetoothWorker::_reportGaveUp()
{
    _connected = false;
    emit disconnected();
}

void BluetoothWorker::_reconnectTimeout()
{
    if (_disconnectRequested) {
        return;
    }
    // With a limit of 10, attempts 1 to 10 run, and the time-out after the tenth gives up.
    if (_reconnectAttempts < maxReconnectAttempts) {
        // Counted before connectLink(), so _reconnectSeriesRunning() is already true while the
        // attempt runs.
        const int attempt = ++_reconnectAttempts;
        qCDebug(BluetoothWorkerLog) << "Attempting to reconnect (attempt" << attempt << "of" << maxReconnectAttempts << ")";
        if (_reconnectTimer) {
            // Sets the wait that follows this attempt: 5000 ms after attempt 1, then 10000, 20000
            // and 40000. Attempt 5 would give 80000 and is cut to 60000, as are later ones.
            _reconnectTimer->setInterval(std::min(reconnectBaseMs << std::min(attempt - 1, 4), reconnectMaxMs));
        }
        // The reset comes before the new attempt, so that this attempt already benefits from it.
        if (_consecutiveFailures >= failuresBeforeReset) {
            onResetAfterConsecutiveFailures();
            _consecutiveFailures = 0;
        }
        connectLink();
        return;
    }
    qCWarning(BluetoothWorkerLog) << "Max reconnection attempts (" << maxReconnectAttempts << ") reached. Giving up.";
    emit errorOccurred(tr("Max reconnection attempts reached"));
    _reportGaveUp();
}

void BluetoothWorker::_serviceDiscoveryTimeout()
{
    qCWarning(BluetoothWorkerLog) << "Service discovery timed out after" << serviceDiscoveryTimeoutMs << "ms";
    // Counted before the hook, which may itself end the attempt and schedule the next.
    ++_consecutiveFailures;
    onServiceDiscoveryTimeout();
    emit errorOccurred(tr("Service discovery timed out"));
}
