#include "OBKPositionManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(OBKPositionManagerLog, "PositionManager.OBKPositionManager")

OBKPositionManager::OBKPositionManager(QObject *parent)
    : QObject(parent)
{
}

OBKPositionManager *OBKPositionManager::instance()
{
    static QPointer<OBKPositionManager> manager;
    if (!manager) {
        manager = new OBKPositionManager(QCoreApplication::instance());
    }
    return manager;
}

void OBKPositionManager::init()
{
}
