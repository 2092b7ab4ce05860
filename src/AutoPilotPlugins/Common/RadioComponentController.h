#pragma once

#include "Vehicle/VehicleSetup/RemoteControlCalibrationController.h"

#include <QtQml/qqmlregistration.h>

// The stick calibration applied to the vehicle's RC receiver: samples are the vehicle's clamped RC
// channels, the result goes into its RC parameters. Creating it puts the autopilot into radio
// calibration; destroying it takes it out.
class RadioComponentController : public RemoteControlCalibrationController
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum BindModes {
        DSM2 = 0,
        DSMX7,
        DSMX8,
    };
    Q_ENUM(BindModes)

    explicit RadioComponentController(QObject *parent = nullptr);
    ~RadioComponentController() override;

    Q_INVOKABLE void start() override;
    Q_INVOKABLE void spektrumBindMode(int mode);
    Q_INVOKABLE void crsfBindMode();

signals:
    void throttleReversedCalFailure();

protected:
    void _saveStoredCalibrationValues() override;
    void _readStoredCalibrationValues() override;

private:
    bool _px4() const;
    QString _stickFunctionToParamName(StickFunction function) const;
    // A parameter of the default component, or null after the missing-parameter report.
    Fact *_param(const QString &name);

    QString _revParamFormat;
    bool _revParamIsBool = false;
    bool _channelsConnected = false;
};
