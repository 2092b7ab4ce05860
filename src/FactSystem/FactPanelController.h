#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class Fact;
class OBKTimer;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(FactPanelControllerLog)

// Base of the controllers a QML page creates to show and edit a vehicle's parameters: binds the
// page to one vehicle, hands out its parameter facts and waits for parameters asked for again.
class FactPanelController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Vehicle/Vehicle.h")
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Vehicle *vehicle READ vehicle CONSTANT)

public:
    // What the controllers need of the vehicle layer, installed by it at start-up.
    struct VehicleSide
    {
        // The active vehicle, else the offline-editing one.
        std::function<Vehicle *()> currentVehicle;
        std::function<QObject *(Vehicle *)> asObject;
        std::function<bool(Vehicle *, int componentId, const QString &name)> parameterExists;
        std::function<Fact *(Vehicle *, int componentId, const QString &name)> parameter;
        std::function<void(Vehicle *, int componentId, const QString &name)> refreshParameter;
        std::function<int(Vehicle *)> defaultComponentId;
        // Collects missing parameters and tells the operator once.
        std::function<void(int componentId, const QString &name)> noteMissingParameter;
    };
    static void setVehicleSide(VehicleSide side);
    static const VehicleSide &vehicleSide();

    explicit FactPanelController(QObject *parent = nullptr);
    ~FactPanelController() override;

    Vehicle *vehicle() const { return _vehicle; }
    // The vehicle as a QObject, for connecting to its signals from this layer.
    QObject *vehicleObject() const;

    Q_INVOKABLE Fact *getParameterFact(int componentId, const QString &name, bool reportMissing = true);
    Q_INVOKABLE bool parameterExists(int componentId, const QString &name) const;
    Q_INVOKABLE void getMissingParameters(const QStringList &rgNames);

signals:
    void missingParametersAvailable();

protected slots:
    void _checkForMissingParameters();

protected:
    void _reportMissingParameter(int componentId, const QString &name) const;

    Vehicle *_vehicle = nullptr;

private:
    QStringList _missingParameterWaitList;
    std::unique_ptr<OBKTimer> _missingParametersTimer;
};
