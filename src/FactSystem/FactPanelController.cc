#include "FactPanelController.h"

#include "Fact.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(FactPanelControllerLog, "FactSystem.FactPanelController")

namespace {
FactPanelController::VehicleSide &factPanelVehicleSide()
{
    static FactPanelController::VehicleSide instance;
    return instance;
}
} // namespace

void FactPanelController::setVehicleSide(VehicleSide newSide)
{
    factPanelVehicleSide() = std::move(newSide);
}

const FactPanelController::VehicleSide &FactPanelController::vehicleSide()
{
    return factPanelVehicleSide();
}

FactPanelController::FactPanelController(QObject *parent)
    : QObject(parent)
    , _missingParametersTimer(std::make_unique<OBKTimer>())
{
    if (factPanelVehicleSide().currentVehicle) {
        _vehicle = factPanelVehicleSide().currentVehicle();
    }
    _missingParametersTimer->setInterval(500);
    _missingParametersTimer->setSingleShot(true);
    (void)connect(_missingParametersTimer.get(), &OBKTimer::timeout, this,
                  &FactPanelController::_checkForMissingParameters);
}

FactPanelController::~FactPanelController() = default;

QObject *FactPanelController::vehicleObject() const
{
    return _vehicle && factPanelVehicleSide().asObject ? factPanelVehicleSide().asObject(_vehicle) : nullptr;
}

Fact *FactPanelController::getParameterFact(int componentId, const QString &name, bool reportMissing)
{
    if (parameterExists(componentId, name)) {
        Fact *fact = factPanelVehicleSide().parameter(_vehicle, componentId, name);
        if (fact) {
            QQmlEngine::setObjectOwnership(fact, QQmlEngine::CppOwnership);
        }
        return fact;
    }
    if (reportMissing) {
        _reportMissingParameter(componentId, name);
    }
    return nullptr;
}

bool FactPanelController::parameterExists(int componentId, const QString &name) const
{
    return _vehicle && factPanelVehicleSide().parameterExists && factPanelVehicleSide().parameterExists(_vehicle, componentId, name);
}

void FactPanelController::getMissingParameters(const QStringList &rgNames)
{
    for (const QString &name : rgNames) {
        _missingParameterWaitList.append(name);
        if (_vehicle && factPanelVehicleSide().refreshParameter) {
            factPanelVehicleSide().refreshParameter(_vehicle, 1, name);
        }
    }
    _missingParametersTimer->start();
}

void FactPanelController::_checkForMissingParameters()
{
    const QStringList waiting = _missingParameterWaitList;
    for (const QString &name : waiting) {
        if (parameterExists(1, name)) {
            (void)_missingParameterWaitList.removeOne(name);
        }
    }
    if (_missingParameterWaitList.isEmpty()) {
        emit missingParametersAvailable();
    } else {
        _missingParametersTimer->start();
    }
}

void FactPanelController::_reportMissingParameter(int componentId, const QString &name) const
{
    if (componentId == -1 && _vehicle && factPanelVehicleSide().defaultComponentId) {
        componentId = factPanelVehicleSide().defaultComponentId(_vehicle);
    }
    if (factPanelVehicleSide().noteMissingParameter) {
        factPanelVehicleSide().noteMissingParameter(componentId, name);
    }
    qCWarning(FactPanelControllerLog) << "Missing parameter:" << componentId << name;
}

static void obkRegisterFactPanelControllerQmlType()
{
    qmlRegisterType<FactPanelController>("OBK", 1, 0, "FactPanelController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterFactPanelControllerQmlType)
