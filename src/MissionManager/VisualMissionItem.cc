#include "VisualMissionItem.h"

#include "MissionManager/FlightPathSegment.h"

VisualMissionItem::VisualMissionItem(QObject *parent)
    : QObject(parent)
{
}

VisualMissionItem::~VisualMissionItem() = default;

void VisualMissionItem::setNextLegSegment(FlightPathSegment *segment)
{
    if (segment != _nextLegSegment) {
        _nextLegSegment = segment;
        emit nextLegSegmentChanged();
    }
}
