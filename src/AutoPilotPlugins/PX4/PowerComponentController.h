#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QStringList>

// The PX4 power page's controller: starts ESC calibration or the UAVCAN ESC assignment and turns
// the vehicle's "[cal] " status lines into the steps the calibration dialog shows.
class PowerComponentController : public FactPanelController
{
    Q_OBJECT

public:
    explicit PowerComponentController(QObject *parent = nullptr);

    Q_INVOKABLE void calibrateEsc();
    Q_INVOKABLE void startBusConfigureActuators();
    Q_INVOKABLE void stopBusConfigureActuators();

signals:
    void connectBattery();
    void disconnectBattery();
    void batteryConnected();
    void incorrectFirmwareRevReporting();
    void calibrationFailed(const QString &errorMessage);
    void calibrationSuccess(const QStringList &warningMessages);

public slots:
    void _handleVehicleTextMessage(int vehicleId, int compId, int severity, const QString &text, const QString &description);

private:
    void _startListening();
    void _stopListening();

    QStringList _warningMessages;
};
