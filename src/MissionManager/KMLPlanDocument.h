#pragma once

#include "Utilities/Geo/KMLDomDocument.h"

#include <QtCore/QList>

class MissionItem;
class QmlObjectListModel;
class Vehicle;

// The KML export of a plan: the document with the plan's styles, and the mission drawn as one
// line. Pattern items add their own visuals.
class KMLPlanDocument : public KMLDomDocument
{
public:
    static constexpr const char *missionLineStyleName = "MissionLineStyle";
    static constexpr const char *surveyPolygonStyleName = "SurveyPolygonStyle";

    KMLPlanDocument();

    // A thin form until the patterns are built: the path through the items' coordinates.
    void addMission(Vehicle *vehicle, QmlObjectListModel *visualItems, const QList<MissionItem *> &rgMissionItems);
};
