#pragma once

#include <QtCore/QObject>

class Vehicle;
typedef struct __mavlink_message mavlink_message_t;

// Messages the vehicle only hands on, as its own signals: onboard log listings and data,
// serial control, and streamed onboard logging (whose acknowledged blocks are acked here).
// Counts and lengths beyond the message's buffer are refused with a warning.
class VehiclePassedOnMessages : public QObject
{
    Q_OBJECT

public:
    explicit VehiclePassedOnMessages(Vehicle *vehicle);

    void handleLogEntry(const mavlink_message_t &message);
    void handleLogData(const mavlink_message_t &message);
    void handleSerialControl(const mavlink_message_t &message);
    void handleLoggingData(const mavlink_message_t &message);
    void handleLoggingDataAcked(const mavlink_message_t &message);

private:
    void _ackLoggingData(uint16_t sequence);

    Vehicle *const _vehicle;
};
