#include "GPSRtk.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(GPSRtkLog, "GPS.GPSRtk")

GPSRtk::GPSRtk(QObject *parent) : QObject(parent)
{
}

GPSRtk::~GPSRtk() = default;

void GPSRtk::connectGPS(const QString &device, QStringView gpsType)
{
    qCDebug(GPSRtkLog) << "connectGPS" << device << gpsType;
    _device = device;
    _gpsType = gpsType.toString();
    _running = true;
}

void GPSRtk::disconnectGPS()
{
    qCDebug(GPSRtkLog) << "disconnectGPS" << _device;
    _running = false;
}
