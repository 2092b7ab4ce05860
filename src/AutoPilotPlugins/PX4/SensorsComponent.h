#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// PX4's sensor calibration page: finished once gyroscope, accelerometer, the compass (when the
// vehicle has one) and, on winged vehicles that use one, the airspeed sensor are calibrated.
class SensorsComponent : public VehicleComponent
{
    Q_OBJECT
    Q_PROPERTY(bool airspeedCalSupported READ airspeedCalSupported CONSTANT)
    Q_PROPERTY(bool airspeedCalRequired READ airspeedCalRequired CONSTANT)

public:
    SensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SensorsComponentIcon.svg"); }
    bool requiresSetup() const override { return true; }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QStringList sections() const override;
    bool showFirstSectionOnRootClick() const override { return true; }
    bool sectionSetupComplete(const QString &section) const override;
    QStringList setupCompleteTriggerParams() const override;

    bool airspeedCalSupported() const;
    bool airspeedCalRequired() const;

private:
    bool _winged() const;
    // PX4 from 1.14 on counts its airspeed sensors; before, a mode and a circuit breaker said it.
    bool _countsAirspeedSensors() const;
    bool _exists(const QString &name) const;
    QVariant _value(const QString &name) const;
    bool _magEnabled() const;

    const QString _name;
    QStringList _deviceIds;
    QStringList _airspeedTriggers;
};
