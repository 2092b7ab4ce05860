#include "Vehicle.h"

#include "QmlControls/QmlObjectListModel.h"

Vehicle::Vehicle(QObject *parent)
    : FactGroup(0, QStringLiteral(":/json/Vehicle/VehicleFact.json"), parent)
    , _batteries(new QmlObjectListModel(this))
{
}

Vehicle::~Vehicle() = default;
