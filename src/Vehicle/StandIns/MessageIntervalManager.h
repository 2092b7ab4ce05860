#pragma once

#include <QtCore/QObject>

typedef struct __mavlink_message mavlink_message_t;

class Vehicle;

// Thin stand-in for message rates asked of the vehicle, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class MessageIntervalManager : public QObject
{
    Q_OBJECT

public:
    explicit MessageIntervalManager(Vehicle *vehicle, QObject *parent = nullptr);

    void processMessageInterval(const mavlink_message_t &message);

signals:
    void mavlinkMsgIntervalsChanged(uint8_t compid, uint16_t msgId, int32_t rate);

private:
    Vehicle *_vehicle = nullptr;
};
