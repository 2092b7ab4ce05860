#pragma once

#include <QtCore/QObject>

typedef struct __mavlink_message mavlink_message_t;

class Vehicle;

// Thin stand-in for events and arming checks, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class MAVLinkEventManager : public QObject
{
    Q_OBJECT

public:
    explicit MAVLinkEventManager(Vehicle *vehicle, QObject *parent = nullptr);

    // EVENT, CURRENT_EVENT_SEQUENCE and RESPONSE_EVENT_ERROR of any component.
    void handleEventMessage(const mavlink_message_t &message);

private:
    Vehicle *_vehicle = nullptr;
};
