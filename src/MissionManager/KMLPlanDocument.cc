#include "KMLPlanDocument.h"

#include "MissionManager/MissionItem.h"
#include "QmlControls/OBKPalette.h"

#include <QtCore/QCoreApplication>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

KMLPlanDocument::KMLPlanDocument()
    : KMLDomDocument(QStringLiteral("%1 Plan KML").arg(QCoreApplication::applicationName()))
{
    const OBKPalette palette;
    QDomElement lineStyle = appendStyle(QString::fromLatin1(missionLineStyleName));
    appendLineStyle(lineStyle, palette.mapMissionTrajectory(), 4, 1.0);

    QDomElement polygonStyle = appendStyle(QString::fromLatin1(surveyPolygonStyleName));
    QDomElement polyStyle = createElement(QStringLiteral("PolyStyle"));
    appendTextElement(polyStyle, QStringLiteral("color"), colorText(palette.surveyPolygonInterior(), 0.5));
    polygonStyle.appendChild(polyStyle);
    appendLineStyle(polygonStyle, palette.surveyPolygonInterior(), 1, 0.5);
}

void KMLPlanDocument::addMission(Vehicle *, QmlObjectListModel *, const QList<MissionItem *> &rgMissionItems)
{
    QList<QGeoCoordinate> path;
    for (const MissionItem *item : rgMissionItems) {
        if (!std::isnan(item->param5()) && !std::isnan(item->param6())
            && !(item->param5() == 0 && item->param6() == 0)) {
            path.append(QGeoCoordinate(item->param5(), item->param6(), item->param7()));
        }
    }
    if (path.isEmpty()) {
        return;
    }
    QDomElement placemark = newPlacemark(QStringLiteral("Mission"));
    appendTextElement(placemark, QStringLiteral("styleUrl"), QStringLiteral("#%1").arg(missionLineStyleName));
    appendLineString(placemark, path, QStringLiteral("absolute"));
}
