/*
 * Forwards the discovery port to an agent of its own, with signals connected straight through. The
 * remote address is set once in the constructor, so another device needs another object.
 */
#include "BluetoothQtServiceDiscovery.h"

BluetoothQtServiceDiscovery::BluetoothQtServiceDiscovery(const QBluetoothAddress &remote, QObject *parent)
    : BluetoothServiceDiscoveryPort(parent), _agent(new QBluetoothServiceDiscoveryAgent(this))
{
    (void)_agent->setRemoteAddress(remote);
    (void)connect(_agent, &QBluetoothServiceDiscoveryAgent::serviceDiscovered, this, &BluetoothServiceDiscoveryPort::serviceDiscovered);
    (void)connect(_agent, &QBluetoothServiceDiscoveryAgent::finished, this, &BluetoothServiceDiscoveryPort::finished);
    (void)connect(_agent, &QBluetoothServiceDiscoveryAgent::canceled, this, &BluetoothServiceDiscoveryPort::canceled);
    (void)connect(_agent, &QBluetoothServiceDiscoveryAgent::errorOccurred, this, &BluetoothServiceDiscoveryPort::errorOccurred);
}

void BluetoothQtServiceDiscovery::start()
{
    // Full discovery queries the device itself, where the minimal mode may settle for cached
    // records.
    _agent->start(QBluetoothServiceDiscoveryAgent::FullDiscovery);
}

void BluetoothQtServiceDiscovery::stop()
{
    // Stopping is asynchronous: the agent announces the end through canceled.
    _agent->stop();
}

bool BluetoothQtServiceDiscovery::isActive() const
{
    return _agent->isActive();
}

QString BluetoothQtServiceDiscovery::errorString() const
{
    return _agent->errorString();
}
