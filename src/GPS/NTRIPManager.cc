#include "NTRIPManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(NTRIPManagerLog, "GPS.NTRIPManager")

NTRIPManager::NTRIPManager(QObject *parent)
    : QObject(parent)
{
}

NTRIPManager *NTRIPManager::instance()
{
    static QPointer<NTRIPManager> manager;
    if (!manager) {
        manager = new NTRIPManager(QCoreApplication::instance());
    }
    return manager;
}

void NTRIPManager::init()
{
    if (_initialized) {
        qCWarning(NTRIPManagerLog) << "NTRIPManager::init() called more than once";
        return;
    }
    _initialized = true;
}
