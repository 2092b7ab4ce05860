#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class QGeoCoordinate;

class MissionItem;

class Vehicle;

typedef struct __mavlink_message mavlink_message_t;

// Thin stand-in for the vehicle's mission transfer, until it is built: it keeps the mission last
// sent, follows the vehicle's current item (MISSION_CURRENT) and takes the calls the vehicle
// makes, without a transfer protocol behind them.
class MissionManager : public QObject
{
    Q_OBJECT

public:
    explicit MissionManager(Vehicle *vehicle, QObject *parent = nullptr);
    ~MissionManager() override;

    // Ends at once, from the event loop, with nothing loaded, until the transfer is built.
    void loadFromVehicle();
    // Takes the items over and keeps them as the vehicle's mission (the previous ones are
    // deleted); the upload completes from the event loop.
    void writeMissionItems(const QList<MissionItem *> &items);
    // ArduPilot's guided go-to: one MISSION_ITEM (seq 0, current 2, or 3 to change the altitude
    // only) on the primary link. The stand-in does not wait for the vehicle's acknowledgement.
    void writeArduPilotGuidedMissionItem(const QGeoCoordinate &coordinate, bool altChangeOnly);

    // -1 until the vehicle reports a current item.
    int currentIndex() const { return _currentIndex; }
    const QList<MissionItem *> &missionItems() const { return _missionItems; }

signals:
    void progressPctChanged(double progressPercentPct);
    void error(int errorCode, const QString &errorMsg);
    void newMissionItemsAvailable(bool removeAllRequested);
    void sendComplete(bool error);
    void currentIndexChanged(int currentIndex);

private:
    void _mavlinkMessageReceived(const mavlink_message_t &message);

    Vehicle *_vehicle = nullptr;
    int _currentIndex = -1;
    QList<MissionItem *> _missionItems;
};
