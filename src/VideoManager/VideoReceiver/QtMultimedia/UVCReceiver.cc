#include "UVCReceiver.h"

#include <QtMultimedia/QCameraDevice>
#include <QtMultimedia/QMediaDevices>

bool UVCReceiver::enabled()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QStringList UVCReceiver::getDeviceNameList()
{
    QStringList names;
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        names.append(device.description());
    }
    return names;
}

QCameraDevice UVCReceiver::findCameraDevice(const QString &name)
{
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        if (device.description() == name) {
            return device;
        }
    }
    return QCameraDevice();
}

bool UVCReceiver::deviceExists(const QString &name)
{
    return !findCameraDevice(name).isNull();
}
