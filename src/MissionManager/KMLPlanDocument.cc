/*
 * Builds the KML document for a plan: shared styles first, then the flight path with a placemark
 * per positioned item, then the drawings of the complex items. Altitudes are turned into absolute
 * ones on the way, using the home item at the front of the mission list as reference. The
 * constructor has to run first because later elements refer to its styles by name.
 */
#include "KMLPlanDocument.h"

#include "FactSystem/FactMetaData.h"
#include "MAVLink/OBKMAVLink.h"
#include "MissionManager/ComplexMissionItem.h"
#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "MissionManager/MissionItem.h"
#include "QmlControls/OBKPalette.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <QtCore/QCoreApplication>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

namespace {

constexpr const char *kmlBalloonStyleName = "BalloonStyle";

// Converts to the user's vertical unit with two decimals: 100 metres reads 328.08 and the unit's
// name when that unit is feet.
QString kmlAltitudeText(double meters)
{
    return QStringLiteral("%1 %2")
        .arg(FactMetaData::metersToVerticalDistanceUnits(meters).toDouble(), 0, 'f', 2)
        .arg(FactMetaData::verticalDistanceUnitsString());
}

} // namespace

KMLPlanDocument::KMLPlanDocument()
    : KMLDomDocument(QStringLiteral("%1 Plan KML").arg(QCoreApplication::applicationName()))
{
    // The colours are read once here, so a later palette change does not reach a document already
    // built.
    const OBKPalette palette;
    QDomElement lineStyle = appendStyle(QString::fromLatin1(missionLineStyleName));
    appendLineStyle(lineStyle, palette.mapMissionTrajectory(), 4, 1.0);

    QDomElement polygonStyle = appendStyle(QString::fromLatin1(surveyPolygonStyleName));
    QDomElement polyStyle = createElement(QStringLiteral("PolyStyle"));
    appendTextElement(polyStyle, QStringLiteral("color"), colorText(palette.surveyPolygonInterior(), 0.5));
    polygonStyle.appendChild(polyStyle);
    appendLineStyle(polygonStyle, palette.surveyPolygonInterior(), 1, 0.5);
}

void KMLPlanDocument::addMission(Vehicle *vehicle, QmlObjectListModel *visualItems,
                                 const QList<MissionItem *> &rgMissionItems)
{
    // _addFlightPath takes the first entry without checking, so an empty list must not get there.
    if (!rgMissionItems.isEmpty()) {
        _addFlightPath(vehicle, rgMissionItems);
    }
    if (visualItems) {
        for (int i = 0; i < visualItems->count(); i++) {
            // Complex items add their own shapes to this document; other visual items fail the
            // cast and are passed over, as their mission items already gave placemarks.
            if (auto *complex = qobject_cast<ComplexMissionItem *>(visualItems->get(i))) {
                complex->appendKmlVisuals(*this);
            }
        }
    }
}

void KMLPlanDocument::_addFlightPath(Vehicle *vehicle, const QList<MissionItem *> &rgMissionItems)
{
    // NaN in param5 or param6 means home has no position yet, which becomes an invalid coordinate.
    const MissionItem *homeItem = rgMissionItems.first();
    const QGeoCoordinate home = std::isnan(homeItem->param5()) || std::isnan(homeItem->param6())
                                    ? QGeoCoordinate()
                                    : QGeoCoordinate(homeItem->param5(), homeItem->param6(), homeItem->param7());

    QDomElement itemFolder = newFolder(QStringLiteral("Items"));
    QDomElement flightPath = createElement(QStringLiteral("Placemark"));
    // A QDomElement is a handle to a shared node, so the element can be attached now and still
    // receive its line after the loop.
    rootDocumentElement.appendChild(flightPath);
    appendTextElement(flightPath, QStringLiteral("styleUrl"), QStringLiteral("#%1").arg(missionLineStyleName));
    appendTextElement(flightPath, QStringLiteral("name"), QStringLiteral("Flight Path"));
    appendTextElement(flightPath, QStringLiteral("visibility"), QStringLiteral("1"));
    appendLookAt(flightPath, homeItem->coordinate());

    // Without a vehicle this is false, and a takeoff is drawn as a vertical climb.
    const bool fixedWing =
        vehicle && OBKMAVLink::vehicleClass(vehicle->vehicleType()) == OBKMAVLink::VehicleClassFixedWing;
    QList<QGeoCoordinate> path;
    for (const MissionItem *item : rgMissionItems) {
        const MissionCommandUIInfo *info =
            MissionCommandTree::instance()->getUIInfo(vehicle, OBKMAVLink::VehicleClassGeneric, item->command());
        // A command the tree does not know gives neither a placemark nor a point on the line.
        if (!info) {
            continue;
        }
        // Frames other than MAV_FRAME_GLOBAL count as relative to home. With home at 500, a
        // relative 50 becomes 550 and is reported as 50 relative; a global 560 stays 560 and is
        // reported as 60.
        const double offset = item->frame() == MAV_FRAME_GLOBAL ? 0 : home.altitude();
        // Adds a point straight above home at the takeoff altitude, so the line rises first and
        // then moves on to the takeoff position, if the command has one. A fixed wing gets no such
        // point because it climbs while moving forward.
        if (info->isTakeoffCommand() && !fixedWing) {
            QGeoCoordinate climb = home;
            climb.setAltitude(item->param7() + offset);
            path.append(climb);
        }
        if (!info->specifiesCoordinate()) {
            continue;
        }
        QGeoCoordinate coord = item->coordinate();
        coord.setAltitude(coord.altitude() + offset);
        // A standalone coordinate is a place the vehicle does not fly through, so it gets a
        // placemark but must not bend the line.
        if (!info->isStandaloneCoordinate()) {
            path.append(coord);
        }

        QDomElement placemark = createElement(QStringLiteral("Placemark"));
        // A waypoint is named by its number alone; other commands add their friendly name.
        appendTextElement(placemark, QStringLiteral("name"),
                          QStringLiteral("%1 %2").arg(item->sequenceNumber()).arg(
                              item->command() == MAV_CMD_NAV_WAYPOINT ? QString() : info->friendlyName()));
        appendTextElement(placemark, QStringLiteral("styleUrl"), QStringLiteral("#%1").arg(kmlBalloonStyleName));
        QString description;
        description += QStringLiteral("Index: %1\n").arg(item->sequenceNumber());
        description += info->friendlyName() + QLatin1Char('\n');
        description += QStringLiteral("Alt AMSL: %1\n").arg(kmlAltitudeText(coord.altitude()));
        description += QStringLiteral("Alt Rel: %1\n").arg(kmlAltitudeText(coord.altitude() - home.altitude()));
        description += QStringLiteral("Lat: %1\n").arg(coord.latitude(), 0, 'f', 7);
        description += QStringLiteral("Lon: %1\n").arg(coord.longitude(), 0, 'f', 7);
        QDomElement descriptionElement = createElement(QStringLiteral("description"));
        // CDATA keeps the line breaks and lets a name contain markup characters without escaping.
        descriptionElement.appendChild(createCDATASection(description));
        placemark.appendChild(descriptionElement);
        appendPoint(placemark, coord, QStringLiteral("absolute"));
        itemFolder.appendChild(placemark);
    }
    appendLineString(flightPath, path, QStringLiteral("absolute"));
}
