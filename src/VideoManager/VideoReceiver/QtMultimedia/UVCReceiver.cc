#include "UVCReceiver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

bool UVCReceiver::enabled()
{
    return !getDeviceNameList().isEmpty();
}

QStringList UVCReceiver::getDeviceNameList()
{
    // One entry per capture node: /sys/class/video4linux/videoN/name, in node order.
    const QDir devices(QStringLiteral("/sys/class/video4linux"));
    QStringList names;
    for (const QString &node : devices.entryList({QStringLiteral("video*")}, QDir::Dirs | QDir::System, QDir::Name)) {
        QFile nameFile(devices.filePath(node + QStringLiteral("/name")));
        if (nameFile.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(nameFile.readAll()).trimmed();
            if (!name.isEmpty() && !names.contains(name)) {
                names.append(name);
            }
        }
    }
    return names;
}

bool UVCReceiver::deviceExists(const QString &name)
{
    return getDeviceNameList().contains(name);
}
