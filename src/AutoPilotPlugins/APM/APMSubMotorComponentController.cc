/*
 * Gathers the vehicle's text messages about motor detection into one string for QML. Each message
 * passes two filters, flight mode and then wording, before it is appended and the change signal is
 * sent.
 */
#include "APMSubMotorComponentController.h"

#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(APMSubMotorComponentControllerLog, "AutoPilotPlugins.APM.APMSubMotorComponentController")

namespace {
// The page shows the collected texts; a vehicle that keeps talking must not grow them without end.
constexpr int kMaxMessagesLength = 64 * 1024;
}

APMSubMotorComponentController::APMSubMotorComponentController(QObject *parent)
    : FactPanelController(parent)
{
    // Without a vehicle nothing is connected and the text stays empty.
    if (_vehicle) {
        connect(_vehicle, &Vehicle::textMessageReceived, this, &APMSubMotorComponentController::_handleNewMessages);
    }
}

void APMSubMotorComponentController::_handleNewMessages(int sysid, int componentid, int severity, const QString &text,
                                                        const QString &description)
{
    Q_UNUSED(sysid)
    Q_UNUSED(componentid)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    if (!_vehicle || _vehicle->flightMode() != _vehicle->motorDetectionFlightMode()) {
        return;
    }
    // Lower-casing lets "Thruster 1" and "MOTOR 1" both pass.
    const QString lower = text.toLower();
    if (!lower.contains(QLatin1String("thruster")) && !lower.contains(QLatin1String("motor"))) {
        return;
    }
    _messages += text + QLatin1Char('\n');
    if (_messages.size() > kMaxMessagesLength) {
        // Keeps the newest 65536 characters: at 65550, the first 14 go, even if that cuts a line
        // in two.
        _messages = _messages.right(kMaxMessagesLength);
    }
    emit motorDetectionMessagesChanged();
}

static void obkRegisterAPMSubMotorComponentControllerQmlTypes()
{
    qmlRegisterType<APMSubMotorComponentController>("OBK", 1, 0, "APMSubMotorComponentController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAPMSubMotorComponentControllerQmlTypes)
