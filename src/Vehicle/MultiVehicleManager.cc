#include "MultiVehicleManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

OBK_LOGGING_CATEGORY(MultiVehicleManagerLog, "Vehicle.MultiVehicleManager")

MultiVehicleManager::MultiVehicleManager(QObject *parent)
    : QObject(parent)
    , _gcsHeartbeatTimer(new QTimer(this))
{
}

MultiVehicleManager *MultiVehicleManager::instance()
{
    static QPointer<MultiVehicleManager> manager;
    if (!manager) {
        manager = new MultiVehicleManager(QCoreApplication::instance());
    }
    return manager;
}

void MultiVehicleManager::init()
{
    if (_gcsHeartbeatTimer->isActive()) {
        return;
    }
    _gcsHeartbeatTimer->setInterval(1000);
    _gcsHeartbeatTimer->setSingleShot(false);
    _gcsHeartbeatTimer->start();
}
