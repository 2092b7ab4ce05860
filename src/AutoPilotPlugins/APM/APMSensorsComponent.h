#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's sensors page: done once every used compass and the accelerometers carry offsets.
class APMSensorsComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMSensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SensorsComponentIcon.svg"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList setupCompleteTriggerParams() const override;

    // A used compass (device id and use flag not 0) has an offset of exactly 0.
    bool compassSetupNeeded() const;
    // All three accelerometer offsets are exactly 0.
    bool accelSetupNeeded() const;

private:
    // A missing parameter reads as `missing`.
    double _value(const QString &name, double missing = 0.0) const;

    const QString _name;
};
