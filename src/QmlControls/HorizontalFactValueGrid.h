#pragma once

#include "QmlControls/FactValueGrid.h"

// The grid pages instantiate: the telemetry bar follows the active vehicle,
// a vehicle card shows its own vehicle. Each keeps its layouts in its own group.
class HorizontalFactValueGrid : public FactValueGrid
{
    Q_OBJECT
    Q_PROPERTY(QString telemetryBarSettingsGroup READ telemetryBarSettingsGroup CONSTANT)
    Q_PROPERTY(QString vehicleCardSettingsGroup READ vehicleCardSettingsGroup CONSTANT)

public:
    static constexpr const char *telemetryBarGroup = "TelemetryBarUserSettings";
    static constexpr const char *vehicleCardGroup = "VehicleCardUserSettings";

    HorizontalFactValueGrid(QQuickItem *parent = nullptr);
    ~HorizontalFactValueGrid() override;

    QString telemetryBarSettingsGroup() const { return QLatin1String(telemetryBarGroup); }
    QString vehicleCardSettingsGroup() const { return QLatin1String(vehicleCardGroup); }

    // The program's clock for the view's timing rules, so tests can drive it.
    Q_INVOKABLE qint64 clockMsecs() const;
};
