#pragma once

#include "MissionManager/PlanManager.h"

#include <QtPositioning/QGeoCoordinate>

OBK_DECLARE_LOGGING_CATEGORY(RallyPointManagerLog)

// The rally points' transfer engine (plan type 2): plain coordinates to and from
// MAV_CMD_NAV_RALLY_POINT items.
class RallyPointManager : public PlanManager
{
    Q_OBJECT

public:
    explicit RallyPointManager(Vehicle *vehicle);
    ~RallyPointManager() override;

    const QList<QGeoCoordinate> &points() const { return _rgPoints; }

    void sendToVehicle(const QList<QGeoCoordinate> &rgPoints);
    void removeAll();

signals:
    // The downloaded rally points are in points().
    void loadComplete();

private slots:
    void _planManagerLoadComplete(bool removeAllRequested);

private:
    void _writeDone(bool error) override;

    QList<QGeoCoordinate> _rgPoints;
    QList<QGeoCoordinate> _rgSendPoints;
};
