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
    void loadFromVehicle();
    void removeAll();

signals:
    void loadComplete();
    void inProgressChanged(bool inProgress);
    void error(int errorCode, const QString &errorMsg);
    void removeAllComplete(bool error);
    void sendComplete(bool error);

private slots:
    void _sendComplete(bool error);
    void _planManagerLoadComplete(bool removeAllRequested);

private:
    QList<QGeoCoordinate> _rgPoints;
    QList<QGeoCoordinate> _rgSendPoints;
};
