#include "SarvoService.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(SarvoServiceLog, "Sarvo")

SarvoService::SarvoService(QObject *parent)
    : QObject(parent)
{
}

SarvoService *SarvoService::instance()
{
    static QPointer<SarvoService> service;
    if (!service) {
        service = new SarvoService(QCoreApplication::instance());
    }
    return service;
}

void SarvoService::init()
{
}

void SarvoService::signOut()
{
    _state = LoggedOut;
}
