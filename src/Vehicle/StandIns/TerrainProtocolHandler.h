#pragma once

#include <QtCore/QObject>

typedef struct __mavlink_message mavlink_message_t;

class Vehicle;

// Thin stand-in for answers the vehicle's terrain requests, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class TerrainProtocolHandler : public QObject
{
    Q_OBJECT

public:
    explicit TerrainProtocolHandler(Vehicle *vehicle, QObject *parent = nullptr);

    void _handleTerrainRequest(const mavlink_message_t &message);
    void _handleTerrainReport(const mavlink_message_t &message);

private:
    Vehicle *_vehicle = nullptr;
};
