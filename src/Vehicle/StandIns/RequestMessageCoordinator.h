#pragma once

#include <QtCore/QObject>

typedef struct __mavlink_message mavlink_message_t;

class Vehicle;

// Thin stand-in for one-message requests, one in flight per component, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class RequestMessageCoordinator : public QObject
{
    Q_OBJECT

public:
    explicit RequestMessageCoordinator(Vehicle *vehicle, QObject *parent = nullptr);

    void handleReceivedMessage(const mavlink_message_t &message);
    // Drops queued and active requests without calling their handlers.
    void stop();

private:
    Vehicle *_vehicle = nullptr;
};
