/*
 * Turns plain rally coordinates into mission items for an upload and downloaded items back into
 * coordinates, while PlanManager does the transfer itself. A list on its way to the vehicle is
 * held apart from the known points until _writeDone() tells how the write ended, so points() keeps
 * its former contents meanwhile.
 */
#include "RallyPointManager.h"

#include "MissionManager/MissionItem.h"

#include "MAVLinkLib.h"

OBK_LOGGING_CATEGORY(RallyPointManagerLog, "PlanManager.RallyPointManager")

RallyPointManager::RallyPointManager(Vehicle *vehicle)
    : PlanManager(vehicle, MAV_MISSION_TYPE_RALLY)
{
    (void) connect(this, &PlanManager::newMissionItemsAvailable, this, &RallyPointManager::_planManagerLoadComplete);
}

RallyPointManager::~RallyPointManager() = default;

void RallyPointManager::sendToVehicle(const QList<QGeoCoordinate> &rgPoints)
{
    // A refused write would leave the items with no owner, and the points of the running one
    // must stay those it sends.
    if (inProgress()) {
        qCDebug(RallyPointManagerLog) << "sendToVehicle called while transaction in progress";
        return;
    }
    _rgSendPoints = rgPoints;
    QList<MissionItem *> items;
    items.reserve(rgPoints.count());
    for (const QGeoCoordinate &point : rgPoints) {
        items.append(new MissionItem(0, MAV_CMD_NAV_RALLY_POINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, point.latitude(),
                                     point.longitude(), point.altitude(), false, false, this));
    }
    writeMissionItems(items);
}

void RallyPointManager::removeAll()
{
    // Emptied at once, before the vehicle is asked to do the same.
    _rgPoints.clear();
    PlanManager::removeAll();
}

// After a failed write points() is empty, not back at the former list.
void RallyPointManager::_writeDone(bool error)
{
    if (error) {
        _rgPoints.clear();
    } else {
        _rgPoints = _rgSendPoints;
    }
    _rgSendPoints.clear();
}

void RallyPointManager::_planManagerLoadComplete(bool removeAllRequested)
{
    Q_UNUSED(removeAllRequested)
    _rgPoints.clear();
    for (const MissionItem *item : missionItems()) {
        if (item->command() != MAV_CMD_NAV_RALLY_POINT) {
            qCDebug(RallyPointManagerLog) << QStringLiteral("RallyPointManager load: Unsupported command %1").arg(item->command());
            // Points read before the foreign command are kept, and loadComplete() still goes out.
            break;
        }
        _rgPoints.append(QGeoCoordinate(item->param5(), item->param6(), item->param7()));
    }
    emit loadComplete();
}
