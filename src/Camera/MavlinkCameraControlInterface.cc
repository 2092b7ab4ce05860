/*
 * Supplies the shared base part of a camera control: it sets up the fact group, owns the record
 * timer, and turns a mode number into text for the log.
 */
#include "MavlinkCameraControlInterface.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

OBK_LOGGING_CATEGORY(MavlinkCameraControlInterfaceLog, "Camera.MavlinkCameraControlInterface")
OBK_LOGGING_CATEGORY(MavlinkCameraControlInterfaceVerboseLog, "Camera.MavlinkCameraControlInterface:verbose")

MavlinkCameraControlInterface::MavlinkCameraControlInterface(Vehicle *vehicle, QObject *parent)
    : FactGroup(0, QString(), parent)
    , _vehicle(vehicle)
    , _recordTimer(new OBKTimer(this))
{
    // Camera parameter names such as CAM_EV are looked up as the camera spells them.
    _setExactNames(true);
    qCDebug(MavlinkCameraControlInterfaceLog) << this;
}

MavlinkCameraControlInterface::~MavlinkCameraControlInterface()
{
    qCDebug(MavlinkCameraControlInterfaceLog) << this;
    delete _recordTimer;
    // The timer is also a QObject child; deleting it here takes it off the parent's list, so the
    // base destructor does not delete it again.
    _recordTimer = nullptr;
}

// Takes an int so that numbers outside the enum can be logged: -1 gives "CAM_MODE_UNDEFINED", 7
// gives "Unknown".
QString cameraModeName(int mode)
{
    switch (mode) {
    case MavlinkCameraControlInterface::CAM_MODE_UNDEFINED:
        return QStringLiteral("CAM_MODE_UNDEFINED");
    case MavlinkCameraControlInterface::CAM_MODE_PHOTO:
        return QStringLiteral("CAM_MODE_PHOTO");
    case MavlinkCameraControlInterface::CAM_MODE_VIDEO:
        return QStringLiteral("CAM_MODE_VIDEO");
    case MavlinkCameraControlInterface::CAM_MODE_SURVEY:
        return QStringLiteral("CAM_MODE_SURVEY");
    default:
        return QStringLiteral("Unknown");
    }
}
