#pragma once

#include <QtCore/QObject>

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

signals:
    void progressPctChanged(double progressPercentPct);
    void error(int errorCode, const QString &errorMsg);
    void newMissionItemsAvailable(bool removeAllRequested);
    void sendComplete(bool error);
    void currentIndexChanged(int currentIndex);

private:
    Vehicle *_vehicle = nullptr;
};
