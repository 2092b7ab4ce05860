#include "ComplexMissionItem.h"

#include "QmlControls/QmlObjectListModel.h"

ComplexMissionItem::ComplexMissionItem(QObject *parent)
    : VisualMissionItem(parent)
    , _flightPathSegments(new QmlObjectListModel(this))
{
}

ComplexMissionItem::~ComplexMissionItem() = default;

void ComplexMissionItem::setComplexDistance(double distance)
{
    if (distance != _complexDistance) {
        _complexDistance = distance;
        emit complexDistanceChanged();
    }
}
