#include "RemoteIDManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle.h"

OBK_LOGGING_CATEGORY(RemoteIDManagerLog, "Vehicle.RemoteIDManager")

RemoteIDManager::RemoteIDManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
}

void RemoteIDManager::setEmergency(bool declare)
{
    _emergencyDeclared = declare;
    // Announced even when unchanged, so a second press still reaches every view.
    emit emergencyDeclaredChanged(declare);
    _enforceSendingSelfID = true;
    qCDebug(RemoteIDManagerLog) << (declare ? "Emergency declared." : "Emergency cleared.");
}
