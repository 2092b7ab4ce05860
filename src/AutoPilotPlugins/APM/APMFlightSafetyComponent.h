#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's flight-safety page: return to launch, geofence and arming checks, by vehicle type.
class APMFlightSafetyComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMFlightSafetyComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/SafetyComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;
    QString vehicleConfigJson() const override;
    bool allowSetupWhileArmed() const override { return true; }
    bool allowSetupWhileFlying() const override { return true; }

    // Which files a vehicle type gets: the usual pages, the submarine's, or none.
    enum class PageKind { Standard, Sub, NotSupported };
    static PageKind pageKind(int mavType);

private:
    const QString _name;
};
