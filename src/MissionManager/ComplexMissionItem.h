#pragma once

#include "MissionManager/VisualMissionItem.h"

class QmlObjectListModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

// Thin stand-in until plan editing is built: an item flying a pattern of its
// own, with the inner legs it draws and the distance flown inside it.
class ComplexMissionItem : public VisualMissionItem
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *flightPathSegments READ flightPathSegments CONSTANT)
    Q_PROPERTY(double complexDistance READ complexDistance NOTIFY complexDistanceChanged)

public:
    explicit ComplexMissionItem(QObject *parent = nullptr);
    ~ComplexMissionItem() override;

    // The inner legs, start to end; the item owns the model.
    QmlObjectListModel *flightPathSegments() const { return _flightPathSegments; }
    double complexDistance() const { return _complexDistance; }
    void setComplexDistance(double distance);

signals:
    void complexDistanceChanged();

private:
    QmlObjectListModel *_flightPathSegments = nullptr;
    double _complexDistance = 0;
};
