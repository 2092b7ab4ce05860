/*
 * Runs ESC calibration and UAVCAN actuator assignment by sending a command and then following the
 * vehicle's status texts. Both start methods connect the text handler first, and the handler turns
 * each recognised "[cal] " line into a signal. Warnings gather in one list, which is handed over
 * on success. A success or failure line ends the listening, as does stopBusConfigureActuators().
 */
#include "PowerComponentController.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(PowerComponentControllerLog, "AutoPilotPlugins.PowerComponentController")

namespace {
// Bounds what a chatty vehicle can pile up during one calibration.
constexpr int kMaxCalibrationWarnings = 100;
}

PowerComponentController::PowerComponentController(QObject *parent)
    : FactPanelController(parent)
{
}

void PowerComponentController::_startListening()
{
    // Drops the warnings of an earlier run, so that calibrationSuccess reports only those of this
    // one.
    _warningMessages.clear();
    // A second start without a stop must not connect the slot twice, or each line would be
    // handled, and each warning stored, twice.
    if (vehicle()) {
        (void)connect(vehicle(), &Vehicle::textMessageReceived, this, &PowerComponentController::_handleVehicleTextMessage,
                      Qt::UniqueConnection);
    }
}

void PowerComponentController::_stopListening()
{
    if (vehicle()) {
        (void)disconnect(vehicle(), &Vehicle::textMessageReceived, this, &PowerComponentController::_handleVehicleTextMessage);
    }
}

void PowerComponentController::calibrateEsc()
{
    // Listening starts before the command goes out, so that the vehicle's first answer is not
    // missed.
    _startListening();
    if (vehicle()) {
        vehicle()->startCalibration(OBKMAVLink::CalibrationEsc);
    }
}

void PowerComponentController::startBusConfigureActuators()
{
    _startListening();
    if (vehicle() && vehicle()->mavCommandQueue()) {
        vehicle()->mavCommandQueue()->sendCommand(vehicle()->defaultComponentId(), MAV_CMD_PREFLIGHT_UAVCAN, true, 1.0f);
    }
}

void PowerComponentController::stopBusConfigureActuators()
{
    // Lines that arrive after the user has stopped the assignment no longer raise signals.
    _stopListening();
    if (vehicle() && vehicle()->mavCommandQueue()) {
        vehicle()->mavCommandQueue()->sendCommand(vehicle()->defaultComponentId(), MAV_CMD_PREFLIGHT_UAVCAN, true, 0.0f);
    }
}

void PowerComponentController::_handleVehicleTextMessage(int vehicleId, int compId, int severity, const QString &text,
                                                         const QString &description)
{
    Q_UNUSED(compId)
    Q_UNUSED(severity)
    Q_UNUSED(description)
    if (!vehicle() || vehicleId != vehicle()->id()) {
        return;
    }
    static const QString calPrefix = QStringLiteral("[cal] ");
    if (!text.startsWith(calPrefix)) {
        return;
    }
    QString line = text.mid(calPrefix.size());

    static const QString startedPrefix = QStringLiteral("calibration started: ");
    if (line.startsWith(startedPrefix)) {
        line = line.mid(startedPrefix.size());
        // What follows the prefix must be exactly two words, such as "2 esc"; one or three words
        // are reported as a firmware mismatch.
        if (line.split(QLatin1Char(' ')).size() != 2) {
            emit incorrectFirmwareRevReporting();
            return;
        }
    }
    if (line == QLatin1String("Connect battery now")) {
        emit connectBattery();
        return;
    }
    if (line == QLatin1String("Battery connected")) {
        emit batteryConnected();
        return;
    }
    static const QString failedPrefix = QStringLiteral("calibration failed: ");
    if (line.startsWith(failedPrefix)) {
        const QString rest = line.mid(failedPrefix.size());
        // Stopping comes before the signals, so a handler that starts a new calibration at once
        // keeps its fresh connection.
        _stopListening();
        if (rest.startsWith(QLatin1String("Disconnect battery"))) {
            emit disconnectBattery();
        } else {
            emit calibrationFailed(rest);
        }
        return;
    }
    if (line.startsWith(QLatin1String("calibration done:"))) {
        _stopListening();
        emit calibrationSuccess(_warningMessages);
        return;
    }
    static const QString warningPrefix = QStringLiteral("config warning: ");
    // Once 100 warnings are stored, further ones are dropped without a signal; bus warnings below
    // count towards the same limit.
    if (line.startsWith(warningPrefix) && _warningMessages.size() < kMaxCalibrationWarnings) {
        _warningMessages << line.mid(warningPrefix.size());
    }
    static const QString busFailPrefix = QStringLiteral("bus conf fail:");
    if (line.startsWith(busFailPrefix)) {
        _stopListening();
        emit calibrationFailed(line.mid(busFailPrefix.size()));
        return;
    }
    static const QString busWarnPrefix = QStringLiteral("bus conf warn: ");
    if (line.startsWith(busWarnPrefix) && _warningMessages.size() < kMaxCalibrationWarnings) {
        _warningMessages << line.mid(busWarnPrefix.size());
    }
}

static void obkRegisterPowerComponentControllerQmlType()
{
    qmlRegisterType<PowerComponentController>("OBK", 1, 0, "PowerComponentController");
}
// Runs the registration when the QCoreApplication is created, so the type is known before QML that
// imports OBK 1.0 is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterPowerComponentControllerQmlType)
