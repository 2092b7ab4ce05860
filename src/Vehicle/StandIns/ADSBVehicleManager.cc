/*
 * Hands out one shared manager owned by the application object, and ignores the messages passed to
 * it.
 */
#include "ADSBVehicleManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

ADSBVehicleManager::ADSBVehicleManager(QObject *parent)
    : QObject(parent)
{
}

ADSBVehicleManager *ADSBVehicleManager::instance()
{
    static QPointer<ADSBVehicleManager> manager;
    // QPointer becomes null when the manager is destroyed, so a later call creates another.
    if (!manager) {
        manager = new ADSBVehicleManager(QCoreApplication::instance());
    }
    return manager;
}

void ADSBVehicleManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    Q_UNUSED(message)
}
