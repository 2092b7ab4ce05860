#include "RemoteIDManager.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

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

// QML binds to it but never creates it.
static void obkRegisterRemoteIDManagerQmlType()
{
    qmlRegisterUncreatableType<RemoteIDManager>("OBK", 1, 0, "RemoteIDManager", QStringLiteral("Each vehicle makes its own"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterRemoteIDManagerQmlType)
