#pragma once

#include <QtCore/QObject>

class QGeoCoordinate;

class Vehicle;

// Thin stand-in for the vehicle's mission transfer, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class MissionManager : public QObject
{
    Q_OBJECT

public:
    explicit MissionManager(Vehicle *vehicle, QObject *parent = nullptr);

    // Ends at once, from the event loop, with nothing loaded, until the transfer is built.
    void loadFromVehicle();
    // ArduPilot's guided go-to: one MISSION_ITEM (seq 0, current 2, or 3 to change the altitude
    // only) on the primary link. The stand-in does not wait for the vehicle's acknowledgement.
    void writeArduPilotGuidedMissionItem(const QGeoCoordinate &coordinate, bool altChangeOnly);

signals:
    void progressPctChanged(double progressPercentPct);
    void error(int errorCode, const QString &errorMsg);
    void newMissionItemsAvailable(bool removeAllRequested);
    void sendComplete(bool error);
    void currentIndexChanged(int currentIndex);

private:
    Vehicle *_vehicle = nullptr;
};
