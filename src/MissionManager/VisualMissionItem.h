#pragma once

#include <QtCore/QObject>

class FlightPathSegment;

Q_MOC_INCLUDE("MissionManager/FlightPathSegment.h")

// Thin stand-in until plan editing is built: an item of the plan as the terrain
// profile walks it, with the leg from it to the next item.
class VisualMissionItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FlightPathSegment *nextLegSegment READ nextLegSegment NOTIFY nextLegSegmentChanged)

public:
    explicit VisualMissionItem(QObject *parent = nullptr);
    ~VisualMissionItem() override;

    // Null when no leg follows this item.
    FlightPathSegment *nextLegSegment() const { return _nextLegSegment; }
    void setNextLegSegment(FlightPathSegment *segment);

signals:
    void nextLegSegmentChanged();

private:
    FlightPathSegment *_nextLegSegment = nullptr;
};
