#include "LinkManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(LinkManagerLog, "Comms.LinkManager")

LinkManager::LinkManager(QObject *parent)
    : QObject(parent)
{
}

LinkManager *LinkManager::instance()
{
    static QPointer<LinkManager> manager;
    if (!manager) {
        manager = new LinkManager(QCoreApplication::instance());
    }
    return manager;
}

void LinkManager::init()
{
}

void LinkManager::loadLinkConfigurationList()
{
}

void LinkManager::startAutoConnectedLinks()
{
}
