/*
 * Creates the manager on first use as a child of the application object. The QPointer turns null
 * when that parent deletes it, so no dangling pointer remains.
 */
#include "GPSManager.h"

#include "GPS/GPSRtk.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

OBK_LOGGING_CATEGORY(GPSManagerLog, "GPS.GPSManager")

GPSManager::GPSManager(QObject *parent) : QObject(parent), _gpsRtk(new GPSRtk(this))
{
}

GPSManager *GPSManager::instance()
{
    static QPointer<GPSManager> manager;
    if (!manager) {
        manager = new GPSManager(QCoreApplication::instance());
    }
    return manager;
}
