#pragma once

#include "Utilities/Geo/KMLDomDocument.h"

#include <QtCore/QList>

class MissionItem;
class QmlObjectListModel;
class Vehicle;

// The KML export of a plan: the document with the plan's styles, the mission's flight path as one
// line, a placemark per positioned item, and what the pattern items draw of themselves.
class KMLPlanDocument : public KMLDomDocument
{
public:
    static constexpr const char *missionLineStyleName = "MissionLineStyle";
    static constexpr const char *surveyPolygonStyleName = "SurveyPolygonStyle";

    KMLPlanDocument();

    // `rgMissionItems` starts with the home item.
    void addMission(Vehicle *vehicle, QmlObjectListModel *visualItems, const QList<MissionItem *> &rgMissionItems);

private:
    void _addFlightPath(Vehicle *vehicle, const QList<MissionItem *> &rgMissionItems);
};
